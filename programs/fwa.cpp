/*
 * FwaModule under the fwa profile: arguments, ../inputs/ prefix, long report.
 */
#include "algorithms/fwa.h"

int main(int argc, char** argv) {
    apsp::FwaModule module;
    return apsp::run_benchmark(apsp::profiles::fwa, module, argc, argv);
}

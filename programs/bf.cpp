/*
 * BfModule under the bf profile: arguments, ../inputs/ prefix, short report.
 */
#include "algorithms/bf.h"

int main(int argc, char** argv) {
    apsp::BfModule module;
    return apsp::run_benchmark(apsp::profiles::bf, module, argc, argv);
}

/*
 * FwaModule under fwa_batch: arguments, ./inputs/ prefix, short report.
 */
#include "algorithms/fwa.h"

int main(int argc, char** argv) {
    apsp::FwaModule module;
    return apsp::run_benchmark(apsp::profiles::fwa_batch, module, argc, argv);
}

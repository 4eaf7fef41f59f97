/*
 * Benchmarks the spdial_trace profile on the trace-variant module, which writes to standard
 * output.
 */
#include <iostream>

#include "algorithms/spdial.h"

int main(int argc, char** argv) {
    apsp::SpdialModule module(apsp::SpdialVariant::trace, std::cout);
    return apsp::run_benchmark(apsp::profiles::spdial_trace, module, argc, argv);
}

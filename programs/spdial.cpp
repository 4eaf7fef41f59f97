/*
 * Benchmarks the spdial profile on the root-variant module, which writes to standard output.
 */
#include "algorithms/spdial.h"

#include <iostream>

int main(int argc, char** argv) {
    apsp::SpdialModule module(apsp::SpdialVariant::root, std::cout);
    return apsp::run_benchmark(apsp::profiles::spdial, module, argc, argv);
}

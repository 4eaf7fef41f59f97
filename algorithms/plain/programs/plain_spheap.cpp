/*
 * Runs the benchmark harness with the plain profile on the binary-heap search module.
 */
#include "algorithms/plain/plain_modules.h"

int main(int argc, char** argv) {
    apsp::plain::SpheapModule module;
    return apsp::run_benchmark(apsp::plain::profile, module, argc, argv);
}

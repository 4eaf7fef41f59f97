/*
 * Runs the spheap profile's benchmark on a spheap module and returns its exit status.
 */
#include "algorithms/spheap.h"

int main(int argc, char** argv) {
    apsp::SpheapModule module;
    return apsp::run_benchmark(apsp::profiles::spheap, module, argc, argv);
}

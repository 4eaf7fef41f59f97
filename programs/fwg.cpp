/*
 * FwgModule under the fwg profile: prompted input, ../inputs/ prefix, long report.
 */
#include "algorithms/fwg.h"

int main(int argc, char** argv) {
    apsp::FwgModule module;
    return apsp::run_benchmark(apsp::profiles::fwg, module, argc, argv);
}

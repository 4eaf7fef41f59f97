#include "algorithms/plain/plain_modules.h"

// The largest-weight bucket range of spdial_trace, without its console lines.
int main(int argc, char** argv) {
    apsp::plain::SpdialModule module(apsp::SpdialVariant::trace);
    return apsp::run_benchmark(apsp::plain::profile, module, argc, argv);
}

// One baseline program: the build names the algorithm (APSP_BASELINE_ALGORITHM) and links
// the library's baselines.
#include <iostream>

#include "bench/baselines/baseline.h"

int main(int argc, char** argv) {
    const auto module = apsp::baselines::make_baseline(APSP_BASELINE_ALGORITHM);
    if (!module) {
        std::cerr << "this library has no baseline '" << APSP_BASELINE_ALGORITHM << "'\n";
        return apsp::exit_usage;
    }
    return apsp::run_benchmark(apsp::baselines::profile, *module, argc, argv);
}

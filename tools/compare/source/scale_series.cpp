#include "tools/compare/source/scale_series.h"

#include <algorithm>
#include <cmath>

namespace apsp::compare {

bool power_of_two(std::int64_t x) {
    return x > 0 && (x & (x - 1)) == 0;
}

std::int64_t scale_nodes(const std::string& family, std::int64_t size) {
    return family == "grid" ? size * size : size;
}

std::vector<std::int32_t> study_sizes(const std::string& family, std::int32_t min_n,
                                      std::int32_t max_n, std::int32_t steps) {
    std::vector<std::int32_t> sizes;
    if (steps < 1 || min_n < 2 || max_n < min_n) {
        return sizes;
    }
    const bool grid = family == "grid";
    const double low = grid ? std::sqrt(static_cast<double>(min_n)) : min_n;
    const double high = grid ? std::sqrt(static_cast<double>(max_n)) : max_n;
    for (std::int32_t i = 0; i < steps; ++i) {
        const double t = steps == 1 ? 1.0 : static_cast<double>(i) / (steps - 1);
        auto size = static_cast<std::int32_t>(std::lround(low * std::pow(high / low, t)));
        size = std::max(size, 2);
        while (power_of_two(scale_nodes(family, size)) ||
               power_of_two(scale_nodes(family, size) + 1)) {
            ++size;
        }
        if (sizes.empty() || size > sizes.back()) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

std::vector<std::int32_t> scale_sizes(const ScaleSettings& scale) {
    return scale.sizes.empty() ? study_sizes(scale.family, scale.min_n, scale.max_n, scale.steps)
                               : scale.sizes;
}

std::vector<std::string> scale_gen_args(const ScaleSettings& scale, std::int32_t size) {
    std::vector<std::string> args = {scale.family};
    if (scale.family == "grid") {
        args.insert(args.end(), {"--rows", std::to_string(size), "--cols", std::to_string(size)});
    } else {
        args.insert(args.end(), {"--nodes", std::to_string(size)});
    }
    if (scale.family == "random") {
        const std::int64_t arcs = std::min<std::int64_t>(std::int64_t{scale.degree} * size,
                                                         std::int64_t{size} * (size - 1));
        args.insert(args.end(), {"--arcs", std::to_string(arcs), "--connected"});
    }
    args.insert(args.end(), {"--max-weight", std::to_string(scale.max_weight), "--seed",
                             std::to_string(scale.seed)});
    return args;
}

}  // namespace apsp::compare

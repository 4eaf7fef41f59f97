/*
 * Picks the sizes of a scaling study and turns each into apsp-gen arguments. study_sizes spaces
 * the requested number of sizes geometrically between min_n and max_n, as sides for a grid. It
 * then moves each size off node counts where n or n + 1 is a power of two. scale_sizes prefers
 * explicitly given sizes, and scale_gen_args writes one size's family, size, arc, weight and seed
 * options.
 */
#include "tools/compare/source/scale_series.h"

#include <algorithm>
#include <cmath>

namespace apsp::compare {

bool power_of_two(std::int64_t x) {
    // x & (x - 1) clears the lowest set bit and leaves zero only when x has a single set bit: 64
    // gives 0, 96 gives 64.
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
    // For a grid the node bounds become side bounds: min_n 40 and max_n 400 give sides from about
    // 6.3 to 20.
    const double low = grid ? std::sqrt(static_cast<double>(min_n)) : min_n;
    const double high = grid ? std::sqrt(static_cast<double>(max_n)) : max_n;
    // Sizes whose n lies on a power of two (or one below) move up, or down where up would
    // pass --max-n; the arithmetic is 64-bit, so that --max-n 2147483647 neither overflows
    // nor loses its top size.
    const std::int64_t top = grid ? static_cast<std::int64_t>(std::floor(high)) : max_n;
    const auto on_power = [&](std::int64_t size) {
        return power_of_two(scale_nodes(family, size)) ||
               power_of_two(scale_nodes(family, size) + 1);
    };
    for (std::int32_t i = 0; i < steps; ++i) {
        // t goes from 0 to 1 in equal steps, and the size is low * (high / low)^t, so a single
        // step gives just the top size. Example: random with 40..400 in 6 steps rounds to 40, 63,
        // 100, 159, 252, 400 before any nudging.
        const double t = steps == 1 ? 1.0 : static_cast<double>(i) / (steps - 1);
        std::int64_t size = std::clamp<std::int64_t>(std::llround(low * std::pow(high / low, t)), 2,
                                                     std::max<std::int64_t>(top, 2));
        std::int64_t up = size;
        // The upward nudge runs first, no further than `top`. Only if it finds no free size does
        // the size walk down toward 2. Example: 63 has n + 1 = 64, so it moves to 64, which is
        // itself a power, and then to 65.
        while (on_power(up) && up < top) {
            ++up;
        }
        if (!on_power(up)) {
            size = up;
        } else {
            while (on_power(size) && size > 2) {
                --size;
            }
        }
        // A size still on a power after both walks is dropped.
        if (on_power(size)) {
            continue;
        }
        // Sizes must grow strictly. A size that repeats or undercuts the previous one after
        // rounding and nudging is dropped, so fewer than `steps` sizes may come back.
        if (sizes.empty() || size > sizes.back()) {
            sizes.push_back(static_cast<std::int32_t>(size));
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
        // The arc count is degree times size, capped at size * (size - 1), the arcs between
        // distinct nodes; both are computed in 64 bits. Example: degree 4 with size 3 gives
        // min(12, 6) = 6.
        const std::int64_t arcs = std::min<std::int64_t>(std::int64_t{scale.degree} * size,
                                                         std::int64_t{size} * (size - 1));
        args.insert(args.end(), {"--arcs", std::to_string(arcs), "--connected"});
    }
    args.insert(args.end(), {"--max-weight", std::to_string(scale.max_weight), "--seed",
                             std::to_string(scale.seed)});
    return args;
}

}  // namespace apsp::compare

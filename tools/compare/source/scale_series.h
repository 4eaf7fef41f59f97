// The networks of a scaling study: one family at growing sizes, each an apsp-gen command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apsp::compare {

struct ScaleSettings {
    std::string family = "random";    // random, grid or complete
    std::vector<std::int32_t> sizes;  // n (random, complete) or the side of a square grid
    std::int32_t min_n = 40;
    std::int32_t max_n = 400;
    std::int32_t steps = 6;
    std::int32_t degree = 4;  // random: arcs per node
    std::int32_t max_weight = 1000;
    std::uint64_t seed = 1;
    std::string gen;  // the apsp-gen executable
};

// `steps` sizes from `min_n` to `max_n`, spaced evenly on a log scale, each moved off powers
// of two: neither n nor the table's row length n + 1 is a power of two. Grid sizes are sides.
std::vector<std::int32_t> study_sizes(const std::string& family, std::int32_t min_n,
                                      std::int32_t max_n, std::int32_t steps);

// The sizes of the study: the explicit ones, or those of min_n, max_n and steps.
std::vector<std::int32_t> scale_sizes(const ScaleSettings& scale);
// The nodes of a network of `size`: size, or size squared for a grid.
std::int64_t scale_nodes(const std::string& family, std::int64_t size);
bool power_of_two(std::int64_t x);
// apsp-gen's arguments (without -o) for the network of `size`.
std::vector<std::string> scale_gen_args(const ScaleSettings& scale, std::int32_t size);

}  // namespace apsp::compare

// What the comparison needs to know about a network before running programs on it: its size,
// the memory its tables take, and the features on which the programs' sums are known to
// differ or on which a program refuses the network.
#pragma once

#include <cstdint>
#include <string>

namespace apsp::compare {

struct NetworkFacts {
    std::int32_t n = 0;
    std::int32_t m = 0;
    std::int64_t arc_lines = 0;
    std::int32_t largest_weight = 0;  // over arcs whose tail is 1..n; 0 when there is none
    // Pairs tail != head (both 1..n) with several arc lines whose last line is not the
    // lightest: Floyd-Warshall keeps the last line, the searches use the lightest.
    std::int64_t heavier_last_parallel = 0;
    bool heavy_weight = false;       // some weight >= 9999999
    bool zero_weight_cycle = false;  // a cycle of zero-weight arcs, self-loops included
    bool node0_transit = false;      // arcs into and out of node 0: paths can pass through it
    bool node_out_of_range = false;  // a tail or head above n
    // Some shortest path may weigh 9999999 or more (n - 1 times the largest weight reaches
    // it), where the programs count a pair as having no path.
    bool may_reach_inf = false;
    // When it may: from a 64-bit reference search (-1 when the network was too large to
    // search), the pairs whose true distance is 9999999 or more, and the sum of all finite
    // distances between nodes 1..n.
    std::int64_t pairs_beyond_inf = -1;
    std::int64_t true_sum = -1;
};

// Reads the file with the suite's own reader. Throws InputError when the file cannot be read
// or a line does not convert.
NetworkFacts read_network_facts(const std::string& path);

}  // namespace apsp::compare

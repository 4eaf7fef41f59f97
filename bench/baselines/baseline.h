// The library baselines: the suite's all-pairs computation run by a widely used graph
// library, for a time to set beside the suite's programs.
//
// Every baseline is a program `NAME FILE COUNT` (FILE used as given) with the short report,
// driven by run_benchmark like the suite's programs: the suite's reader fills the module
// outside the clock, prepare_run builds the library's graph outside the clock, and each
// iteration gets a fresh table, runs the library from every source 1..n (or its all-pairs
// routine) into it and sums it as the programs' tables are summed.
//
// What every baseline computes: the shortest distances over the whole network, nodes 0..n
// (node 0 is an ordinary node that paths may pass through), with the lightest of parallel
// arcs, from the sources 1..n; a distance of INF or more is no path and leaves INF. These are
// the searches' distances, so a baseline's sum equals the search programs' sum on every
// network, the Floyd-Warshall baselines included. Where the Floyd-Warshall programs differ
// from the searches (the last of parallel arcs, weights at or above INF, paths through
// node 0), they differ from the baselines in the same way.
//
// The libraries keep no work counter; the report's counter line names the library instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "harness/run_benchmark.h"

namespace apsp::baselines {

// The front end and report every baseline uses.
inline constexpr RunProfile profile{FrontEnd::arguments, "", ReportForm::short_form};

// An arc of weight INF or more lies on no path shorter than INF, so lowering it to INF changes
// no distance below INF; it keeps every sum a library forms in 32 bits below 2 * INF.
inline std::int32_t capped_weight(std::int32_t weight) {
    return std::min(weight, INF);
}

// What every baseline module keeps from the reader: n and the arcs in file order.
struct BaselineModule : AlgorithmModule {
    std::int32_t n = 0;
    std::vector<Arc> arcs;

    void begin_network(std::int32_t nodes, std::int32_t) override { n = nodes; }
    void take_arc(const Arc& arc) override { arcs.push_back(arc); }
};

// The baseline of one library's algorithm ("dijkstra", "dijkstra-bucket", "bellman-ford",
// "floyd-warshall"), or nullptr when the library has no such baseline. Each library's source
// file defines it; a baseline program links exactly one of them.
std::unique_ptr<BaselineModule> make_baseline(std::string_view algorithm);

}  // namespace apsp::baselines

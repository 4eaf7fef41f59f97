// Dial's bucket search from every source.
//
// A node labelled d waits in bucket d; buckets are scanned in increasing index order and
// first in, first out within a bucket. Every search creates n*C + 1 buckets and steps its
// index through them until no bucket holds a node. C comes from the largest arc weight among
// tails 1..n (0 when they have no arcs): its integer square root in the `root` variant, the weight
// itself in the `trace` variant, which also echoes every weight while reading and prints "C = "
// twice.
//
// An arc passes when label(v) >= label(u) + w (equal offers included); the first label a
// node gets is not counted, every other passing arc is. A candidate of INF or more never
// passes. A label beyond the last bucket grows the array, so distances are right even where
// labels reach n*C. A cycle of zero-weight arcs would make
// the search run forever and is rejected before the clock starts, as is n*C + 1 above
// 2147483647.
#pragma once

#include <cstdint>
#include <ostream>

#include "algorithms/bf.h"
#include "harness/run_benchmark.h"

namespace apsp {

enum class SpdialVariant { root, trace };

// Largest weight among the arcs of tails 1..n (0 when there is none), reduced to its
// integer square root for the root variant.
std::int32_t bucket_range(const AdjacencyLists& store, SpdialVariant variant);

// A node on a cycle of zero-weight arcs (self-loops included), or -1 when there is none.
std::int32_t zero_weight_cycle_node(const AdjacencyLists& store);

// Fills row s of `table` with distances from s.
void dial_search(const ArcArray& graph, std::int32_t c, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter);

// Runs dial_search from s = 1..n.
void spdial_pass(const ArcArray& graph, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter);

struct SpdialModule final : AlgorithmModule {
    SpdialVariant variant;
    std::ostream* trace;  // weight echo and "C = " lines; used by the trace variant only
    AdjacencyLists store;
    ArcArray graph;  // built by prepare_run
    std::int32_t c = 0;

    SpdialModule(SpdialVariant v, std::ostream& out) : variant(v), trace(&out) {}

    void begin_network(std::int32_t n, std::int32_t) override { store = make_adjacency_lists(n); }
    void take_arc(const Arc& arc) override;
    void prepare_run() override;
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        spdial_pass(graph, c, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

}  // namespace apsp

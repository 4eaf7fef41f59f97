// FIFO label-correcting search (queue-based Bellman-Ford) from every source.
//
// A node whose label improved waits in a first-in first-out queue to have its arcs
// examined; one bit per node (bit 31 of its label while the search runs) keeps it from
// standing in the queue twice at once. The work counter gains 1 per strict label
// improvement. A node whose label is INF is skipped; for any other, label(u) + w is a
// 32-bit unsigned sum, exact because label(u) is below INF and w at most 2147483647, and it
// is compared unsigned with label(v), at most INF: a candidate of INF or more never
// improves anything, and nodes at distance INF or more keep INF.
//
// Also defines AdjacencyLists, the graph store shared with the LIFO and bucket searches, and
// ArcArray, the contiguous copy of it that their passes read.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/run_benchmark.h"

namespace apsp {

// Parallel head and weight lists per tail node 0..n, arcs in file order.
struct AdjacencyLists {
    std::int32_t n = 0;
    std::vector<std::vector<std::int32_t>> heads;
    std::vector<std::vector<std::int32_t>> weights;
};

AdjacencyLists make_adjacency_lists(std::int32_t n);

void add_arc(AdjacencyLists& store, std::int32_t tail, std::int32_t head, std::int32_t weight);

struct ArcRecord {
    std::int32_t head;
    std::int32_t weight;
};

// The arcs of an AdjacencyLists in one contiguous array, built once before the clock starts:
// the arcs of tail t are arcs[first[t]] .. arcs[first[t + 1] - 1], in file order. A search
// then reaches a node's arcs through one offset instead of two list headers, and its heads
// and weights share cache lines.
struct ArcArray {
    std::int32_t n = 0;
    std::vector<std::size_t> first;  // n + 2 offsets
    std::vector<ArcRecord> arcs;
};

ArcArray make_arc_array(const AdjacencyLists& store);

// Fills row s of `table` with distances from s.
void fifo_search(const ArcArray& graph, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter);

// Runs fifo_search from s = 1..n.
void bf_pass(const ArcArray& graph, DistanceTable& table, std::uint32_t& work_counter);

struct BfModule final : AlgorithmModule {
    AdjacencyLists store;
    ArcArray graph;

    void begin_network(std::int32_t n, std::int32_t) override { store = make_adjacency_lists(n); }
    void take_arc(const Arc& arc) override { add_arc(store, arc.tail, arc.head, arc.weight); }
    void prepare_run() override { graph = make_arc_array(store); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        bf_pass(graph, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

}  // namespace apsp

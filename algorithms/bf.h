// FIFO label-correcting search (queue-based Bellman-Ford) from every source.
//
// A node whose label improved waits in a first-in first-out queue to have its arcs
// examined; one bit per node keeps it from standing in the queue twice at once. The work
// counter gains 1 per strict label improvement. A node whose label is INF is skipped; for
// any other, label(u) + w is a 32-bit unsigned sum, exact because label(u) is below INF and
// w at most 2147483647, and it is compared unsigned with label(v), at most INF: a candidate
// of INF or more never improves anything, and nodes at distance INF or more keep INF.
//
// Also defines AdjacencyLists, the graph store shared with the LIFO and bucket searches.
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

// Fills row s of `table` with distances from s.
void fifo_search(const AdjacencyLists& store, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter);

// Runs fifo_search from s = 1..n.
void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter);

struct BfModule final : AlgorithmModule {
    AdjacencyLists store;

    void begin_network(std::int32_t n, std::int32_t) override { store = make_adjacency_lists(n); }
    void take_arc(const Arc& arc) override { add_arc(store, arc.tail, arc.head, arc.weight); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        bf_pass(store, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

}  // namespace apsp

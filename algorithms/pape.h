// LIFO label-correcting search from every source.
//
// Nodes to examine wait on a last-in first-out stack; a node is pushed at every improvement
// of its label, even when it is already on the stack, and is examined with its label at the
// moment it is popped. The work counter gains 1 per strict label improvement. A node whose
// label is INF is skipped; for any other, label(u) + w is a 32-bit unsigned sum, exact
// because label(u) is below INF and w at most 2147483647, and it is compared unsigned with
// label(v), at most INF: a candidate of INF or more never improves anything.
#pragma once

#include <cstdint>

#include "algorithms/bf.h"
#include "harness/run_benchmark.h"

namespace apsp {

// Fills row s of `table` with distances from s.
void lifo_search(const ArcArray& graph, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter);

// Runs lifo_search from s = 1..n.
void pape_pass(const ArcArray& graph, DistanceTable& table, std::uint32_t& work_counter);

struct PapeModule final : AlgorithmModule {
    AdjacencyLists store;
    ArcArray graph;

    void begin_network(std::int32_t n, std::int32_t) override { store = make_adjacency_lists(n); }
    void take_arc(const Arc& arc) override { add_arc(store, arc.tail, arc.head, arc.weight); }
    void prepare_run() override { graph = make_arc_array(store); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        pape_pass(graph, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

}  // namespace apsp

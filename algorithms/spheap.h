// Dijkstra's label-setting search from every source, with a binary-heap priority queue and
// lazy deletion: every label improvement pushes a new entry, and an entry whose distance no
// longer matches its node's label is dropped when it reaches the top.
//
// Labels live in the table row of the source. The work counter gains 1 per strict label
// improvement. Weights are non-negative. label(u) + w is a 32-bit unsigned sum, exact
// because label(u) is below INF and w at most 2147483647, and it is compared unsigned with
// label(v), at most INF: a candidate of INF or more never improves anything, and nodes
// whose distance is INF or more keep INF.
//
// The heap's push and pop follow one fixed hole-based procedure (below), so entries of
// equal distance leave in the same order on every standard library: four equal entries
// pushed as a, b, c, d leave as a, c, b, d. The counter depends on that order. After every
// push and pop the heap's entries stand in the order std::push_heap and std::pop_heap leave
// in a vector (slot i + 1 here is element i there).
#pragma once

#include <cstdint>
#include <vector>

#include "harness/run_benchmark.h"

namespace apsp {

struct Edge {
    std::int32_t head;
    std::int32_t weight;
};

// One list of edges per tail node 0..n, in file order.
using EdgeLists = std::vector<std::vector<Edge>>;

struct HeapNode {
    std::int32_t node;
    std::int32_t distance;
};

// Reversed on distance: the greatest entry is the one of smallest distance.
inline bool operator<(const HeapNode& a, const HeapNode& b) {
    return a.distance > b.distance;
}

void add_edge(EdgeLists& lists, std::int32_t tail, std::int32_t head, std::int32_t weight);

// The edges of an EdgeLists in one contiguous array, built once before the clock starts:
// the edges of tail t are edges[first[t]] .. edges[first[t + 1] - 1], in file order.
struct EdgeArray {
    std::int32_t n = 0;
    std::vector<std::size_t> first;  // n + 2 offsets
    std::vector<Edge> edges;
};

EdgeArray make_edge_array(const EdgeLists& lists);

// The search's binary heap, kept for a whole pass. Its entries are slots[1..size], the
// children of slot i are slots 2i and 2i + 1 (a pair that shares a cache line, as do the four
// grandchildren), and slots[0] is a sentinel of distance -1 at which every climb stops. The
// slot after the last entry receives every offered entry, whether or not it joins.
struct Heap {
    std::vector<HeapNode> slots;
    std::size_t size = 0;
};

// A heap for at most `most_entries` entries at a time.
Heap make_heap(std::size_t most_entries);

// Push: place x after the last entry, then move the hole up past every parent of strictly
// greater distance.
void heap_push(Heap& heap, HeapNode x);

// x is written after the last entry either way and pushed only when `joins`; otherwise the
// heap is unchanged. Lets the search push without a branch on whether an arc improves.
void heap_offer(Heap& heap, HeapNode x, bool joins);

// Pop the top (slots[1]): the hole descends along the child of smaller distance (the right
// one on ties), the former last entry fills the bottom and climbs back up.
void heap_pop(Heap& heap);

// Fills row s of `table` with distances from s; `heap` must hold room for one entry per arc
// and one more, and is empty again on return.
void heap_search(const EdgeArray& graph, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter, Heap& heap);

// Runs heap_search from s = 1..n.
void spheap_pass(const EdgeArray& graph, DistanceTable& table, std::uint32_t& work_counter);

struct SpheapModule final : AlgorithmModule {
    EdgeLists lists;
    EdgeArray graph;

    void begin_network(std::int32_t n, std::int32_t) override {
        lists.assign(n + std::size_t{1}, {});
    }
    void take_arc(const Arc& arc) override { add_edge(lists, arc.tail, arc.head, arc.weight); }
    void prepare_run() override { graph = make_edge_array(lists); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        spheap_pass(graph, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

}  // namespace apsp

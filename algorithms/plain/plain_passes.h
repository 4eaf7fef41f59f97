// The plain ports: each all-pairs pass of the suite as a competent programmer writes it
// without tuning, as the yardstick for how much the tuned passes add: one function per pass,
// the labels in the table row and the counter in a local, the obvious standard containers,
// made once per pass. Every plain pass leaves the same table and adds the same amount to the
// work counter as the suite's pass of the same name, on every network the suite accepts; the
// tests hold the two side by side.
//
// The searches read the network as compressed rows (Csr: offsets, heads and weights in three
// arrays), made once before the clock starts by the plain-* programs; the entry points that
// take the suite's list stores make the rows first.
//
// - spheap_pass: std::push_heap and std::pop_heap on a std::vector of (distance, node)
//   entries ordered on the distance alone (the standard heap procedures are the hole-based
//   procedure of spheap.h, which fixes the order of equal distances).
// - bf_pass: a ring of n + 1 nodes and a byte of in-queue flag per node.
// - pape_pass: a std::vector used as a stack.
// - spdial_pass: one doubly linked list of nodes per distance, threaded through two arrays
//   of links per node (plain_spdial.cpp).
// - fwa_loop, fwg_loop: the k-i-j triple loop on an (n+1) x (n+1) table.
//
// The searches form candidates in 64 bits; the triple loops add two entries of at most
// 2147483647 as 32-bit unsigned values, which is exact. No sum wraps.
#pragma once

#include <cstdint>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/fwa.h"
#include "algorithms/spheap.h"
#include "harness/distance_table.h"

namespace apsp::plain {

// The arcs of tail t are head[start[t]] .. head[start[t + 1] - 1] (and the same weights), in
// file order.
struct Csr {
    std::int32_t n = 0;
    std::vector<std::int32_t> start;  // n + 2 offsets
    std::vector<std::int32_t> head;
    std::vector<std::int32_t> weight;
};

Csr make_csr(const EdgeLists& lists);
Csr make_csr(const AdjacencyLists& store);

void spheap_pass(const Csr& graph, DistanceTable& table, std::uint32_t& work_counter);
void bf_pass(const Csr& graph, DistanceTable& table, std::uint32_t& work_counter);
void pape_pass(const Csr& graph, DistanceTable& table, std::uint32_t& work_counter);
void spdial_pass(const Csr& graph, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter);

void spheap_pass(const EdgeLists& lists, DistanceTable& table, std::uint32_t& work_counter);
void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter);
void pape_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter);
void spdial_pass(const AdjacencyLists& store, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter);

// The triple loops over rows and columns 1..n of a row-major table of stride n+1; each
// returns its count modulo 2^32. fwa's rule lowers and counts D[i][j] when neither leg is
// INF and D[i][k] + D[k][j] < D[i][j]; fwg's counts when neither leg is INF and the sum is
// below C[i][j] or C[i][j] is INF, and lowers whenever the sum is below C[i][j].
std::uint32_t fwa_loop(std::int32_t* d, std::int32_t n);
std::uint32_t fwg_loop(std::int32_t* c, std::int32_t n);

// fwa's pass: the arc records into the all-INF table (the last record of a pair wins), the
// diagonal 0, then fwa_loop.
void fwa_pass(const fwa::ArcList& list, DistanceTable& table, std::uint32_t& work_counter);

// fwg's pass: a copy of the base table, then fwg_loop.
void fwg_pass(const DistanceTable& base_table, DistanceTable& table, std::uint32_t& work_counter);

}  // namespace apsp::plain

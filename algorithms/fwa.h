// Floyd-Warshall over a table rebuilt in every iteration.
//
// The arcs are kept in `edges`, exactly m records, filled in file order. Each pass places
// the records into an all-INF table (the last record for a pair wins, no minimum is taken),
// sets the diagonal to 0, and runs the k-i-j triple loop. A triple lowers D[i][j] when
// D[i][k] + D[k][j] < D[i][j] and neither leg is INF; the work counter gains 1 per lowered
// entry. The sum is formed without wrap-around, so a sum above 2147483647 lowers nothing.
// More arc lines than m are rejected before the clock starts.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/run_benchmark.h"

namespace apsp::fwa {

struct Edge {
    std::int32_t tail = 0;
    std::int32_t head = 0;
    std::int32_t weight = 0;
};

struct ArcList {
    std::vector<Edge> edges;  // exactly m records; unfilled ones stay (0, 0, 0)
    std::int32_t fill_index = 0;
};

ArcList make_arc_list(std::int32_t m);

// Stores the arc in the next record; throws InputError when all m records are filled.
void record_edge(ArcList& list, std::int32_t tail, std::int32_t head, std::int32_t weight);

// Places the arcs, sets the diagonal and runs the triple loop on `table` (all INF on entry).
void fwa_pass(const ArcList& list, DistanceTable& table, std::uint32_t& work_counter);

}  // namespace apsp::fwa

namespace apsp {

struct FwaModule final : AlgorithmModule {
    fwa::ArcList list;

    void begin_network(std::int32_t, std::int32_t m) override { list = fwa::make_arc_list(m); }
    void take_arc(const Arc& arc) override {
        fwa::record_edge(list, arc.tail, arc.head, arc.weight);
    }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        fwa::fwa_pass(list, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::all_inf; }
};

}  // namespace apsp

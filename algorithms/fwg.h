// Floyd-Warshall over a copied table.
//
// The arcs go straight into `base_table` as they are read (the last line for a pair wins);
// its diagonal is set to 0 once before the clock starts. Each pass copies the whole base
// table and runs the k-i-j triple loop on the copy. Counting and relaxation are separate
// decisions: a triple counts when neither leg is INF and either the sum is below C[i][j] or
// C[i][j] is INF; it relaxes whenever the sum is below C[i][j]. Sums are formed without
// wrap-around, so a sum above 2147483647 neither counts as below nor relaxes.
#pragma once

#include <cstdint>

#include "harness/run_benchmark.h"

namespace apsp {

void set_base_arc(DistanceTable& base_table, std::int32_t tail, std::int32_t head,
                  std::int32_t weight);
void set_base_diagonal(DistanceTable& base_table);

// Makes `table` a copy of `base_table` and runs the triple loop on it.
void fwg_pass(const DistanceTable& base_table, DistanceTable& table, std::uint32_t& work_counter);

struct FwgModule final : AlgorithmModule {
    DistanceTable base_table;

    void begin_network(std::int32_t n, std::int32_t) override { base_table = make_inf_table(n); }
    void take_arc(const Arc& arc) override {
        set_base_arc(base_table, arc.tail, arc.head, arc.weight);
    }
    void prepare_run() override { set_base_diagonal(base_table); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        fwg_pass(base_table, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::none; }
};

}  // namespace apsp

// Small networks and a way to run a module's passes on them directly, without files.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "harness/run_benchmark.h"

namespace apsp::testing {

inline const std::vector<Arc> chain4_arcs = {{1, 2, 1}, {1, 3, 5}, {2, 3, 1}, {3, 4, 1}};

struct PassResult {
    std::uint32_t counter = 0;
    std::uint32_t sum = 0;
    std::vector<std::vector<std::int32_t>> rows;  // rows and columns 1..n of the last table
};

// A fresh table for one pass, as the driver supplies it to `module`.
inline DistanceTable supplied_table(const AlgorithmModule& module, std::int32_t n) {
    if (module.table_supply() == TableSupply::none) {
        return DistanceTable{n, {}};
    }
    DistanceTable table = make_inf_table(n);
    if (module.table_supply() == TableSupply::inf_zero_diagonal) {
        for (std::int32_t v = 1; v <= n; ++v) {
            table.row(v)[v] = 0;
        }
    }
    return table;
}

// Feeds the arcs to the module as the driver does and runs `iterations` passes, each on a
// table supplied as the module asks.
inline PassResult run_passes(AlgorithmModule& module, std::int32_t n, const std::vector<Arc>& arcs,
                             int iterations, std::int32_t m = -1) {
    module.begin_network(n, m < 0 ? static_cast<std::int32_t>(arcs.size()) : m);
    for (const Arc& arc : arcs) {
        module.take_arc(arc);
    }
    module.prepare_run();
    PassResult result;
    DistanceTable table;
    for (int i = 0; i < iterations; ++i) {
        table = supplied_table(module, n);
        module.run_pass(table, result.counter);
        result.sum = sum_finite(table);
    }
    for (std::int32_t s = 1; s <= n && !table.entries.empty(); ++s) {
        result.rows.emplace_back(table.row(s) + 1, table.row(s) + n + 1);
    }
    return result;
}

// A seeded random network on nodes 1..n with m arcs and weights in [min_w, max_w], without
// parallel arcs or self-loops unless asked for.
inline std::vector<Arc> random_arcs(std::uint32_t seed, std::int32_t n, std::int32_t m,
                                    std::int32_t min_w, std::int32_t max_w,
                                    bool allow_parallel = false) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> node(1, n);
    std::uniform_int_distribution<std::int32_t> weight(min_w, max_w);
    std::set<std::pair<std::int32_t, std::int32_t>> used;
    std::vector<Arc> arcs;
    for (int attempts = 0; static_cast<std::int32_t>(arcs.size()) < m && attempts < 50 * m;
         ++attempts) {
        const std::int32_t t = node(rng);
        const std::int32_t h = node(rng);
        if (!allow_parallel && (t == h || !used.insert({t, h}).second)) {
            continue;
        }
        arcs.push_back({t, h, weight(rng)});
    }
    return arcs;
}

}  // namespace apsp::testing

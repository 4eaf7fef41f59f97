// What the micro-benchmarks share: a network file read as its arcs in file order and the
// same arcs in compressed rows (the arcs of tail t at start[t] .. start[t + 1] - 1, in file
// order), the table a pass expects, and the timing of whole passes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "harness/distance_table.h"
#include "harness/reader.h"
#include "harness/run_benchmark.h"

namespace bench {

struct Csr {
    std::int32_t n = 0;
    std::vector<std::int32_t> start;  // n + 2 offsets
    std::vector<std::int32_t> head;
    std::vector<std::int32_t> weight;
};

inline Csr make_csr(std::int32_t n, const std::vector<apsp::Arc>& arcs) {
    Csr g;
    g.n = n;
    g.start.assign(static_cast<std::size_t>(n) + 2, 0);
    for (const apsp::Arc& a : arcs) {
        ++g.start[static_cast<std::size_t>(a.tail) + 1];
    }
    for (std::size_t v = 1; v < g.start.size(); ++v) {
        g.start[v] += g.start[v - 1];
    }
    std::vector<std::int32_t> next(g.start.begin(), g.start.end() - 1);
    g.head.resize(arcs.size());
    g.weight.resize(arcs.size());
    for (const apsp::Arc& a : arcs) {
        const std::int32_t slot = next[static_cast<std::size_t>(a.tail)]++;
        g.head[slot] = a.head;
        g.weight[slot] = a.weight;
    }
    return g;
}

struct Network {
    std::string name;
    std::int32_t n = 0;
    std::vector<apsp::Arc> arcs;
    Csr csr;
};

inline Network read_network(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw apsp::InputError(path + ": cannot be opened");
    }
    apsp::NetworkSource source{in, path};
    Network net;
    net.name = path.substr(path.find_last_of('/') + 1);
    net.n = apsp::read_problem_line(source).n;
    apsp::read_arc_lines(source, [&](const apsp::Arc& a) { net.arcs.push_back(a); });
    net.csr = make_csr(net.n, net.arcs);
    return net;
}

// The table a pass expects, as the driver makes it.
inline apsp::DistanceTable supply(std::int32_t n, apsp::TableSupply kind) {
    apsp::DistanceTable table = apsp::make_inf_table(n);
    if (kind == apsp::TableSupply::inf_zero_diagonal) {
        for (std::int32_t v = 1; v <= n; ++v) {
            table.row(v)[v] = 0;
        }
    }
    return table;
}

// Times one pass per iteration, with a fresh table made outside the timing.
template <typename Pass>
void time_pass(benchmark::State& state, std::int32_t n, apsp::TableSupply kind, const Pass& pass) {
    for (auto _ : state) {
        state.PauseTiming();
        apsp::DistanceTable table = supply(n, kind);
        state.ResumeTiming();
        benchmark::DoNotOptimize(pass(table));
        benchmark::ClobberMemory();
    }
}

}  // namespace bench

// The Floyd-Warshall triple loops in ns per (k, i, j) triple, on fixed random tables: every
// instruction-set version this processor runs and the plain k-i-j loop they replaced.
//
//   fw_loops_bench --benchmark_filter=fwa --benchmark_repetitions=3
//
// Each table is a strongly connected random network of n nodes with 8 arcs per node and
// weights 1..100 (a cycle through a shuffled order plus 7n random arcs, seed n), so every
// entry ends finite. Copying the start table into the working table is not timed. The
// counter ns_per_triple is the loop's processor time (std::clock, as the programs and
// the peer programs measure) divided by n^3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "algorithms/fw_loops.h"
#include "algorithms/plain/plain_passes.h"

namespace {

constexpr std::int32_t kInf = 9999999;

std::vector<std::int32_t> random_table(std::int32_t n) {
    const std::size_t s = static_cast<std::size_t>(n) + 1;
    std::vector<std::int32_t> t(s * s, kInf);
    std::mt19937 rng(static_cast<std::uint32_t>(n));
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), rng);
    std::uniform_int_distribution<std::int32_t> node(1, n);
    std::uniform_int_distribution<std::int32_t> weight(1, 100);
    for (std::int32_t v = 0; v < n; ++v) {
        t[order[v] * s + order[(v + 1) % n]] = weight(rng);
    }
    for (std::int64_t a = 0; a < 7 * std::int64_t{n}; ++a) {
        t[node(rng) * s + node(rng)] = weight(rng);
    }
    for (std::int32_t v = 1; v <= n; ++v) {
        t[v * s + v] = 0;
    }
    return t;
}

enum class Version { plain, baseline, avx2, avx512 };

void run_loop(benchmark::State& state, bool fwg, Version version) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    const apsp::FwCode code = version == Version::avx512 ? apsp::FwCode::avx512
                              : version == Version::avx2 ? apsp::FwCode::avx2
                                                         : apsp::FwCode::baseline;
    if (version != Version::plain && !apsp::fw_code_available(code)) {
        state.SkipWithError("this processor does not run that version");
        return;
    }
    const std::vector<std::int32_t> start = random_table(n);
    std::vector<std::int32_t> table;
    double loop_seconds = 0;
    std::uint32_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table = start;
        state.ResumeTiming();
        const std::clock_t t0 = std::clock();
        if (version == Version::plain) {
            count = fwg ? apsp::plain::fwg_loop(table.data(), n)
                        : apsp::plain::fwa_loop(table.data(), n);
        } else {
            count = fwg ? apsp::fwg_triple_loop_with(code, table.data(), n)
                        : apsp::fwa_triple_loop_with(code, table.data(), n);
        }
        loop_seconds += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(count);
    }
    const double triples = static_cast<double>(n) * n * n * static_cast<double>(state.iterations());
    state.counters["ns_per_triple"] = loop_seconds * 1e9 / triples;
    state.counters["count"] = count;
}

void register_all() {
    const struct {
        const char* name;
        Version version;
    } versions[] = {{"plain", Version::plain},
                    {"baseline", Version::baseline},
                    {"avx2", Version::avx2},
                    {"avx512", Version::avx512}};
    for (const bool fwg : {false, true}) {
        for (const auto& v : versions) {
            const std::string name = std::string(fwg ? "fwg/" : "fwa/") + v.name;
            const Version version = v.version;
            benchmark::RegisterBenchmark(
                name.c_str(),
                [fwg, version](benchmark::State& state) { run_loop(state, fwg, version); })
                ->Arg(500)
                ->Arg(1000)
                ->Arg(2000)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What every iteration of every program pays besides its algorithm: make a fresh table of
// INF entries, sum its finite entries, release it. Reported as GB/s of table traffic (the
// table's bytes written once and read once), next to the plain streaming write and read of a
// buffer of the same size that is allocated once, which is what the memory system gives.
//
//   table_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// The table is written with INF only, which makes every entry skipped by the sum; the
// diagonal the searches set is n entries and does not change the traffic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "harness/distance_table.h"

namespace {

double table_bytes(std::int32_t n) {
    return static_cast<double>(apsp::table_entries(n)) * sizeof(std::int32_t);
}

void set_bandwidth(benchmark::State& state, double bytes_per_iteration) {
    state.counters["GB/s"] = benchmark::Counter(bytes_per_iteration / 1e9,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = bytes_per_iteration / 1e6;
}

// make_inf_table + sum_finite + release, as the run driver does it per iteration.
void fill_and_sum(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        apsp::DistanceTable table = apsp::make_inf_table(n);
        benchmark::DoNotOptimize(table.entries.data());
        const std::uint32_t sum = apsp::sum_finite(table);
        benchmark::DoNotOptimize(sum);
    }
    set_bandwidth(state, 2 * table_bytes(n));
}

// The write alone: make_inf_table + release.
void fill_only(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        apsp::DistanceTable table = apsp::make_inf_table(n);
        benchmark::DoNotOptimize(table.entries.data());
        benchmark::ClobberMemory();
    }
    set_bandwidth(state, table_bytes(n));
}

// The read alone, on a table made once.
void sum_only(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const apsp::DistanceTable table = apsp::make_inf_table(n);
    for (auto _ : state) {
        const std::uint32_t sum = apsp::sum_finite(table);
        benchmark::DoNotOptimize(sum);
    }
    set_bandwidth(state, table_bytes(n));
}

// Reference: std::fill into a buffer allocated once, then a plain sum over it.
void stream_write_read(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<std::int32_t> buffer(apsp::table_entries(n));
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), 9999999);
        benchmark::ClobberMemory();
        const std::int64_t total = std::accumulate(buffer.begin(), buffer.end(), std::int64_t{0});
        benchmark::DoNotOptimize(total);
    }
    set_bandwidth(state, 2 * table_bytes(n));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(500)->Arg(1000)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(fill_and_sum)->Apply(sizes);
BENCHMARK(fill_only)->Apply(sizes);
BENCHMARK(sum_only)->Apply(sizes);
BENCHMARK(stream_write_read)->Apply(sizes);

BENCHMARK_MAIN();

// The plain ports against a second, independently written straightforward port of each
// algorithm, on network files named on the command line:
//
//   yardsticks_bench [benchmark flags] FILE...
//
// The plain ports (algorithms/plain) read compressed rows and keep their working arrays for
// the whole pass. The second ports keep their containers for the whole pass too, but read
// the suite's list stores (one std::vector per node) and use other containers: the
// binary-heap search a std::priority_queue, the FIFO search a std::queue and a
// std::vector<bool>, the LIFO search a std::stack; the bucket search one std::vector per
// distance with lazy deletion; fwa a branch where the plain loop selects, fwg a select where
// the plain loop branches. Where a second port measured faster, its form became the plain
// port (the heap, FIFO, bucket and fwa forms did).
//
// Before a pair's benchmarks run, the second port is run once beside its plain port: the
// tables' sums and the work counters must be equal, or both benchmarks end with an error.
// Each benchmark times one whole pass (every source) per iteration, as the programs do,
// with a fresh table made outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <queue>
#include <stack>
#include <string>
#include <vector>

#include "algorithms/plain/plain_modules.h"
#include "bench/bench_support.h"
#include "harness/distance_table.h"

namespace {

using apsp::DistanceTable;
using apsp::INF;
using bench::Csr;
using bench::Network;
using bench::read_network;
using bench::supply;
using bench::time_pass;

// ---- the second ports --------------------------------------------------------------------

// The binary-heap search on one list of edges per node, with a std::priority_queue.
std::uint32_t second_spheap(const apsp::EdgeLists& lists, DistanceTable& table) {
    std::uint32_t count = 0;
    std::priority_queue<apsp::HeapNode> queue;
    for (std::int32_t s = 1; s <= table.n; ++s) {
        std::int32_t* dist = table.row(s);
        queue.push(apsp::HeapNode{s, 0});
        while (!queue.empty()) {
            const apsp::HeapNode top = queue.top();
            queue.pop();
            const std::int32_t du = dist[top.node];
            if (top.distance > du) {
                continue;
            }
            for (const apsp::Edge& e : lists[top.node]) {
                const std::int64_t nd = std::int64_t{du} + e.weight;
                if (nd < dist[e.head]) {
                    ++count;
                    dist[e.head] = static_cast<std::int32_t>(nd);
                    queue.push(apsp::HeapNode{e.head, static_cast<std::int32_t>(nd)});
                }
            }
        }
    }
    return count;
}

// The FIFO search on parallel head and weight lists, with a std::queue and a
// std::vector<bool>.
std::uint32_t second_bf(const apsp::AdjacencyLists& store, DistanceTable& table) {
    std::uint32_t count = 0;
    std::queue<std::int32_t> queue;
    std::vector<bool> in_queue(static_cast<std::size_t>(store.n) + 1, false);
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* dist = table.row(s);
        queue.push(s);
        in_queue[s] = true;
        while (!queue.empty()) {
            const std::int32_t u = queue.front();
            queue.pop();
            in_queue[u] = false;
            const std::int32_t du = dist[u];
            if (du == INF) {
                continue;
            }
            const auto& heads = store.heads[u];
            const auto& weights = store.weights[u];
            for (std::size_t i = 0; i < heads.size(); ++i) {
                const std::int32_t v = heads[i];
                const std::int64_t nd = std::int64_t{du} + weights[i];
                if (nd < dist[v]) {
                    ++count;
                    dist[v] = static_cast<std::int32_t>(nd);
                    if (!in_queue[v]) {
                        queue.push(v);
                        in_queue[v] = true;
                    }
                }
            }
        }
    }
    return count;
}

// The LIFO search on parallel head and weight lists, with a std::stack.
std::uint32_t second_pape(const apsp::AdjacencyLists& store, DistanceTable& table) {
    std::uint32_t count = 0;
    std::stack<std::int32_t, std::vector<std::int32_t>> stack;
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* dist = table.row(s);
        stack.push(s);
        while (!stack.empty()) {
            const std::int32_t u = stack.top();
            stack.pop();
            const std::int32_t du = dist[u];
            if (du == INF) {
                continue;
            }
            const auto& heads = store.heads[u];
            const auto& weights = store.weights[u];
            for (std::size_t i = 0; i < heads.size(); ++i) {
                const std::int32_t v = heads[i];
                const std::int64_t nd = std::int64_t{du} + weights[i];
                if (nd < dist[v]) {
                    ++count;
                    dist[v] = static_cast<std::int32_t>(nd);
                    stack.push(v);
                }
            }
        }
    }
    return count;
}

// The bucket search on parallel head and weight lists: one std::vector of nodes per
// distance, kept for the pass. A node that moves to another bucket leaves its old entry
// behind, passed over when its bucket is reached (lazy deletion): an entry of v in bucket k
// is v's live entry when label(v) = k and no later entry of v waits in that bucket (copies[v]
// counts the entries of v waiting in the bucket of its label).
std::uint32_t second_spdial(const apsp::AdjacencyLists& store, std::int32_t c,
                            DistanceTable& table) {
    std::uint32_t passes = 0;
    std::vector<std::vector<std::int32_t>> buckets(
        static_cast<std::size_t>(store.n) * static_cast<std::size_t>(c) + 1);
    std::vector<std::int32_t> copies(static_cast<std::size_t>(store.n) + 1, 0);
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* const label = table.row(s);
        buckets[0].push_back(s);
        copies[s] = 1;
        std::size_t waiting = 1;  // entries in all buckets, stale ones included
        for (std::size_t k = 0; waiting > 0; ++k) {
            // Entries may join bucket k while it is read (arcs of weight 0), and a push may
            // move the bucket or the array: everything is reached by index.
            for (std::size_t i = 0; i < buckets[k].size(); ++i) {
                const std::int32_t u = buckets[k][i];
                --waiting;
                if (static_cast<std::size_t>(label[u]) != k || --copies[u] > 0) {
                    continue;  // u has moved, or a later entry of u waits in this bucket
                }
                const std::int64_t du = label[u];
                const std::vector<std::int32_t>& heads = store.heads[u];
                const std::vector<std::int32_t>& weights = store.weights[u];
                for (std::size_t j = 0; j < heads.size(); ++j) {
                    const std::int32_t v = heads[j];
                    const std::int64_t candidate = du + weights[j];
                    if (candidate >= INF || label[v] < candidate) {
                        continue;
                    }
                    // The arc passes: v's first label is not counted.
                    if (label[v] != INF) {
                        ++passes;
                    }
                    copies[v] = candidate == label[v] ? copies[v] + 1 : 1;
                    const auto b = static_cast<std::size_t>(candidate);
                    if (b >= buckets.size()) {
                        buckets.resize(b + 1);
                    }
                    buckets[b].push_back(v);
                    ++waiting;
                    label[v] = static_cast<std::int32_t>(candidate);
                }
            }
            buckets[k].clear();
        }
    }
    return passes;
}

constexpr std::uint32_t kUnsignedInf = INF;

// A branch on every lowering, the row skipped when D[i][k] is INF.
std::uint32_t second_fwa(DistanceTable& table) {
    const std::size_t size = table.stride();
    auto* t = reinterpret_cast<std::uint32_t*>(table.entries.data());
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < size; ++k) {
        const std::uint32_t* dk = t + k * size;
        for (std::size_t i = 1; i < size; ++i) {
            std::uint32_t* di = t + i * size;
            const std::uint32_t dik = di[k];
            if (dik == kUnsignedInf) {
                continue;
            }
            for (std::size_t j = 1; j < size; ++j) {
                if (dk[j] != kUnsignedInf && dik + dk[j] < di[j]) {
                    ++count;
                    di[j] = dik + dk[j];
                }
            }
        }
    }
    return count;
}

// A select and std::min instead of branches.
std::uint32_t second_fwg(DistanceTable& table) {
    const std::size_t size = table.stride();
    auto* t = reinterpret_cast<std::uint32_t*>(table.entries.data());
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < size; ++k) {
        const std::uint32_t* ck = t + k * size;
        for (std::size_t i = 1; i < size; ++i) {
            std::uint32_t* ci = t + i * size;
            const std::uint32_t cik = ci[k];
            const bool leg = cik != kUnsignedInf;
            for (std::size_t j = 1; j < size; ++j) {
                const std::uint32_t through = cik + ck[j];
                const std::uint32_t cij = ci[j];
                count += leg && ck[j] != kUnsignedInf && (through < cij || cij == kUnsignedInf);
                ci[j] = std::min(through, cij);
            }
        }
    }
    return count;
}

// ---- the networks and the pairs --------------------------------------------------------

// One pass as the driver runs it: the table the pass expects, then the pass.
struct Outcome {
    std::uint32_t sum = 0;
    std::uint32_t count = 0;
};

using Pass = std::function<std::uint32_t(DistanceTable&)>;

Outcome run_once(std::int32_t n, apsp::TableSupply kind, const Pass& pass) {
    DistanceTable table = supply(n, kind);
    const std::uint32_t count = pass(table);
    return {apsp::sum_finite(table), count};
}

// The plain port as its module runs it, the module fed from the network's arcs.
Pass plain_pass(const std::shared_ptr<apsp::AlgorithmModule>& module, const Network& net) {
    module->begin_network(net.n, static_cast<std::int32_t>(net.arcs.size()));
    for (const apsp::Arc& a : net.arcs) {
        module->take_arc(a);
    }
    module->prepare_run();
    return [module](DistanceTable& table) {
        std::uint32_t count = 0;
        module->run_pass(table, count);
        return count;
    };
}

// The check runs once, the first time either benchmark of the pair runs, so a filter that
// leaves a pair out (the LIFO search takes a minute a pass on the larger networks) skips it.
void register_pair(const Network& net, const std::string& algorithm, apsp::TableSupply kind,
                   const Pass& plain, const Pass& second) {
    auto verdict = std::make_shared<int>(-1);  // -1 not checked, 0 differs, 1 the same
    const auto check = [n = net.n, kind, plain, second, verdict,
                        what = algorithm + " on " + net.name]() {
        if (*verdict < 0) {
            const Outcome a = run_once(n, kind, plain);
            const Outcome b = run_once(n, kind, second);
            *verdict = a.sum == b.sum && a.count == b.count ? 1 : 0;
            std::fprintf(stderr, "%s: plain sum %u count %u, second sum %u count %u%s\n",
                         what.c_str(), a.sum, a.count, b.sum, b.count, *verdict ? "" : " DIFFER");
        }
        return *verdict == 1;
    };
    const std::int32_t n = net.n;
    for (const auto& [label, pass] : {std::pair{"plain", plain}, std::pair{"second", second}}) {
        benchmark::RegisterBenchmark(
            (algorithm + "/" + label + "/" + net.name).c_str(),
            [n, kind, pass = pass, check](benchmark::State& state) {
                if (!check()) {
                    state.SkipWithError("the second port's sum or counter differs");
                    return;
                }
                time_pass(state, n, kind, pass);
            })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
}

void register_network(const Network& net) {
    using apsp::TableSupply;
    using namespace apsp::plain;
    auto spheap = std::make_shared<SpheapModule>();
    register_pair(net, "spheap", TableSupply::inf_zero_diagonal, plain_pass(spheap, net),
                  [spheap](DistanceTable& t) { return second_spheap(spheap->lists, t); });
    auto bf = std::make_shared<BfModule>();
    register_pair(net, "bf", TableSupply::inf_zero_diagonal, plain_pass(bf, net),
                  [bf](DistanceTable& t) { return second_bf(bf->store, t); });
    auto pape = std::make_shared<PapeModule>();
    register_pair(net, "pape", TableSupply::inf_zero_diagonal, plain_pass(pape, net),
                  [pape](DistanceTable& t) { return second_pape(pape->store, t); });
    for (const auto variant : {apsp::SpdialVariant::root, apsp::SpdialVariant::trace}) {
        auto module = std::make_shared<apsp::plain::SpdialModule>(variant);
        const Pass plain = plain_pass(module, net);
        const std::int32_t c = module->checks.c;
        register_pair(net, variant == apsp::SpdialVariant::root ? "spdial" : "spdial_trace",
                      TableSupply::inf_zero_diagonal, plain, [module, c](DistanceTable& t) {
                          return second_spdial(module->checks.store, c, t);
                      });
    }
    register_pair(net, "fwa", TableSupply::all_inf, plain_pass(std::make_shared<FwaModule>(), net),
                  [&net](DistanceTable& t) {
                      for (const apsp::Arc& a : net.arcs) {
                          t.row(a.tail)[a.head] = a.weight;
                      }
                      for (std::int32_t v = 1; v <= t.n; ++v) {
                          t.row(v)[v] = 0;
                      }
                      return second_fwa(t);
                  });
    auto fwg = std::make_shared<FwgModule>();
    register_pair(net, "fwg", TableSupply::none, plain_pass(fwg, net), [fwg](DistanceTable& t) {
        t = fwg->base_table;
        return second_fwg(t);
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: yardsticks_bench [benchmark flags] FILE...\n");
        return 1;
    }
    static std::vector<Network> networks;  // the benchmarks refer to them until the end
    networks.reserve(static_cast<std::size_t>(argc) - 1);
    try {
        for (int i = 1; i < argc; ++i) {
            networks.push_back(read_network(argv[i]));
        }
    } catch (const apsp::InputError& e) {
        std::fprintf(stderr, "yardsticks_bench: %s\n", e.what());
        return 2;
    }
    for (const Network& net : networks) {
        register_network(net);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

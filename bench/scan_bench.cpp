// What the searches' own order costs: each search beside a replay of its arc scans alone.
//
//   scan_bench [benchmark flags] FILE...
//
// A search's counter fixes which nodes it scans and in which order (the heap's pops, the
// FIFO queue, the LIFO stack, the buckets); any implementation that keeps the counter scans
// the same nodes in the same order and makes the same label decisions. The nodes a search
// scans are recorded once, then timed three ways over the same sources:
//   suite  the suite's search (heap_search, fifo_search, lifo_search, dial_search);
//   plain  its plain port (whole passes only, so not for the LIFO search, whose sources
//          here are the first 40: a whole pass takes a minute);
//   floor  the recorded nodes' arc scans alone, read from the suite's arc arrays into the
//          table's rows, with no heap, queue, stack or bucket: what is left when the order
//          costs nothing. A search cannot run below its floor without scanning arcs faster.
// Before the timings, the suite's search, the plain port and the replay must make the same
// number of improvements (passes for the bucket search) and the same distances.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/pape.h"
#include "algorithms/plain/plain_modules.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "bench/bench_support.h"

namespace {

using apsp::DistanceTable;
using apsp::INF;

// The nodes a search scans for sources 1..sources, in its order: those of source s are
// nodes[end[s - 1]] .. nodes[end[s] - 1].
struct Scans {
    std::int32_t sources = 0;
    std::vector<std::int32_t> nodes;
    std::vector<std::size_t> end{0};
    std::uint32_t count = 0;  // improvements, or passes for the bucket search
};

enum class Order { heap, fifo, lifo, buckets };

// The recording searches: straightforward, on compressed rows, each keeping its counter as
// the suite's search does (checked against it before any timing).
Scans record(const bench::Csr& g, Order order, std::int32_t sources) {
    Scans scans;
    scans.sources = sources;
    const auto size = static_cast<std::size_t>(g.n) + 1;
    std::vector<std::int32_t> label(size);
    for (std::int32_t s = 1; s <= sources; ++s) {
        std::fill(label.begin(), label.end(), INF);
        label[s] = 0;
        // Improves label(v) from u's arcs as every search but the bucket search does; calls
        // `wait(v, d)` for each improvement.
        const auto scan = [&](std::int32_t u, const auto& wait) {
            scans.nodes.push_back(u);
            for (std::int32_t a = g.start[u]; a < g.start[u + 1]; ++a) {
                const std::int64_t candidate = std::int64_t{label[u]} + g.weight[a];
                if (candidate < label[g.head[a]]) {
                    label[g.head[a]] = static_cast<std::int32_t>(candidate);
                    ++scans.count;
                    wait(g.head[a], static_cast<std::int32_t>(candidate));
                }
            }
        };
        if (order == Order::heap) {
            apsp::Heap heap = apsp::make_heap(g.head.size() + 1);
            apsp::heap_push(heap, {s, 0});
            while (heap.size != 0) {
                const apsp::HeapNode top = heap.slots[1];
                apsp::heap_pop(heap);
                if (top.distance <= label[top.node]) {
                    scan(top.node, [&](std::int32_t v, std::int32_t d) {
                        apsp::heap_push(heap, {v, d});
                    });
                }
            }
        } else if (order == Order::fifo) {
            std::vector<std::int32_t> queue{s};
            std::vector<char> queued(size, 0);
            queued[s] = 1;
            for (std::size_t front = 0; front < queue.size(); ++front) {
                const std::int32_t u = queue[front];
                queued[u] = 0;
                scan(u, [&](std::int32_t v, std::int32_t) {
                    if (!queued[v]) {
                        queued[v] = 1;
                        queue.push_back(v);
                    }
                });
            }
        } else if (order == Order::lifo) {
            std::vector<std::int32_t> stack{s};
            while (!stack.empty()) {
                const std::int32_t u = stack.back();
                stack.pop_back();
                scan(u, [&](std::int32_t v, std::int32_t) { stack.push_back(v); });
            }
        } else {
            // One vector per distance with lazy deletion: an entry of u in bucket k is live
            // when label(u) = k and no later entry of u waits there (copies).
            std::vector<std::vector<std::int32_t>> buckets(1, {s});
            std::vector<std::int32_t> copies(size, 0);
            copies[s] = 1;
            std::size_t waiting = 1;
            for (std::size_t k = 0; waiting > 0; ++k) {
                for (std::size_t i = 0; i < buckets[k].size(); ++i) {
                    const std::int32_t u = buckets[k][i];
                    --waiting;
                    if (static_cast<std::size_t>(label[u]) != k || --copies[u] > 0) {
                        continue;
                    }
                    scans.nodes.push_back(u);
                    for (std::int32_t a = g.start[u]; a < g.start[u + 1]; ++a) {
                        const std::int32_t v = g.head[a];
                        const std::int64_t candidate = std::int64_t{label[u]} + g.weight[a];
                        if (candidate >= INF || label[v] < candidate) {
                            continue;
                        }
                        scans.count += label[v] != INF ? 1 : 0;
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
            }
        }
        scans.end.push_back(scans.nodes.size());
    }
    return scans;
}

// The recorded scans alone, on the suite's arc array (`first` offsets, records with `head`
// and `weight`), into the table's rows.
template <bool bucket_rule, typename Record>
std::uint32_t replay(const Scans& scans, const std::size_t* first, const Record* arcs,
                     DistanceTable& table) {
    std::uint32_t count = 0;
    for (std::int32_t s = 1; s <= scans.sources; ++s) {
        std::int32_t* const label = table.row(s);
        const std::int32_t* const stop = scans.nodes.data() + scans.end[s];
        for (const std::int32_t* u = scans.nodes.data() + scans.end[s - 1]; u != stop; ++u) {
            const auto du = static_cast<std::uint32_t>(label[*u]);
            const Record* const end = arcs + first[*u + 1];
            for (const Record* a = arcs + first[*u]; a != end; ++a) {
                const std::uint32_t candidate = du + static_cast<std::uint32_t>(a->weight);
                const auto old = static_cast<std::uint32_t>(label[a->head]);
                if constexpr (bucket_rule) {
                    if (candidate < static_cast<std::uint32_t>(INF) && candidate <= old) {
                        count += old != static_cast<std::uint32_t>(INF) ? 1 : 0;
                        label[a->head] = static_cast<std::int32_t>(candidate);
                    }
                } else if (candidate < old) {
                    ++count;
                    label[a->head] = static_cast<std::int32_t>(candidate);
                }
            }
        }
    }
    return count;
}

using Pass = std::function<std::uint32_t(DistanceTable&)>;

// Feeds a module the network and prepares it, as the driver does.
template <typename Module>
std::shared_ptr<Module> fed(std::shared_ptr<Module> module, const bench::Network& net) {
    module->begin_network(net.n, static_cast<std::int32_t>(net.arcs.size()));
    for (const apsp::Arc& a : net.arcs) {
        module->take_arc(a);
    }
    module->prepare_run();
    return module;
}

// The searches' time over the sources the scans cover, from their first-source function.
template <typename Search>
Pass sources_of(const Scans& scans, Search search) {
    return [&scans, search](DistanceTable& table) {
        std::uint32_t count = 0;
        for (std::int32_t s = 1; s <= scans.sources; ++s) {
            search(s, table, count);
        }
        return count;
    };
}

Pass whole_pass(const std::shared_ptr<apsp::AlgorithmModule>& module) {
    return [module](DistanceTable& table) {
        std::uint32_t count = 0;
        module->run_pass(table, count);
        return count;
    };
}

// Count and a sum of the distances of rows 1..sources.
std::pair<std::uint32_t, std::uint64_t> outcome(const Pass& pass, std::int32_t n,
                                                std::int32_t sources) {
    DistanceTable table = bench::supply(n, apsp::TableSupply::inf_zero_diagonal);
    const std::uint32_t count = pass(table);
    std::uint64_t sum = 0;
    for (std::int32_t s = 1; s <= sources; ++s) {
        for (std::int32_t v = 0; v <= n; ++v) {
            sum += table.row(s)[v] < INF ? static_cast<std::uint64_t>(table.row(s)[v]) : 0;
        }
    }
    return {count, sum};
}

std::vector<Scans> recorded;       // reserved once, so the benchmarks' references hold
std::vector<bench::Network> nets;  // likewise

void register_search(const bench::Network& net, const std::string& name, const Scans& scans,
                     const std::vector<std::pair<std::string, Pass>>& passes) {
    std::size_t arcs = 0;
    for (const std::int32_t u : scans.nodes) {
        arcs += static_cast<std::size_t>(net.csr.start[u + 1] - net.csr.start[u]);
    }
    const auto first = outcome(passes.front().second, net.n, scans.sources);
    bool same = first.first == scans.count;
    for (const auto& [label, pass] : passes) {
        same = same && outcome(pass, net.n, scans.sources) == first;
    }
    std::fprintf(stderr, "%s on %s: %d sources, %zu scans, %.1f arcs a scan, count %u%s\n",
                 name.c_str(), net.name.c_str(), scans.sources, scans.nodes.size(),
                 static_cast<double>(arcs) / static_cast<double>(scans.nodes.size()), scans.count,
                 same ? "" : "; the counts or distances DIFFER");
    if (!same) {
        std::exit(1);
    }
    for (const auto& [label, pass] : passes) {
        benchmark::RegisterBenchmark(
            ("scan/" + name + "/" + label + "/" + net.name).c_str(),
            [n = net.n, pass = pass, &scans](benchmark::State& state) {
                bench::time_pass(state, n, apsp::TableSupply::inf_zero_diagonal, pass);
                state.counters["per_scan"] =
                    benchmark::Counter(static_cast<double>(scans.nodes.size()) *
                                           static_cast<double>(state.iterations()),
                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
            })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
}

void register_network(const bench::Network& net) {
    using apsp::ArcRecord;
    static std::ostringstream unused_trace;
    const std::int32_t few = std::min(net.n, 40);

    auto heap = fed(std::make_shared<apsp::SpheapModule>(), net);
    const Scans& heap_scans = recorded.emplace_back(record(net.csr, Order::heap, net.n));
    register_search(
        net, "spheap", heap_scans,
        {{"suite", sources_of(heap_scans,
                              [heap, slots = std::make_shared<apsp::Heap>(
                                         apsp::make_heap(heap->graph.edges.size() + 1))](
                                  std::int32_t s, DistanceTable& t, std::uint32_t& c) {
                                  apsp::heap_search(heap->graph, s, t, c, *slots);
                              })},
         {"plain", whole_pass(fed(std::make_shared<apsp::plain::SpheapModule>(), net))},
         {"floor", [heap, &heap_scans](DistanceTable& t) {
              return replay<false>(heap_scans, heap->graph.first.data(), heap->graph.edges.data(),
                                   t);
          }}});

    auto fifo = fed(std::make_shared<apsp::BfModule>(), net);
    const Scans& fifo_scans = recorded.emplace_back(record(net.csr, Order::fifo, net.n));
    register_search(
        net, "bf", fifo_scans,
        {{"suite", sources_of(fifo_scans,
                              [fifo](std::int32_t s, DistanceTable& t, std::uint32_t& c) {
                                  apsp::fifo_search(fifo->graph, s, t, c);
                              })},
         {"plain", whole_pass(fed(std::make_shared<apsp::plain::BfModule>(), net))},
         {"floor", [fifo, &fifo_scans](DistanceTable& t) {
              return replay<false>(fifo_scans, fifo->graph.first.data(), fifo->graph.arcs.data(),
                                   t);
          }}});

    const Scans& lifo_scans = recorded.emplace_back(record(net.csr, Order::lifo, few));
    register_search(
        net, "pape", lifo_scans,
        {{"suite", sources_of(lifo_scans,
                              [fifo](std::int32_t s, DistanceTable& t, std::uint32_t& c) {
                                  apsp::lifo_search(fifo->graph, s, t, c);
                              })},
         {"floor", [fifo, &lifo_scans](DistanceTable& t) {
              return replay<false>(lifo_scans, fifo->graph.first.data(), fifo->graph.arcs.data(),
                                   t);
          }}});

    auto dial =
        fed(std::make_shared<apsp::SpdialModule>(apsp::SpdialVariant::root, unused_trace), net);
    const Scans& dial_scans = recorded.emplace_back(record(net.csr, Order::buckets, net.n));
    register_search(
        net, "spdial", dial_scans,
        {{"suite", sources_of(dial_scans,
                              [dial](std::int32_t s, DistanceTable& t, std::uint32_t& c) {
                                  apsp::dial_search(dial->graph, dial->c, s, t, c);
                              })},
         {"plain",
          whole_pass(
              fed(std::make_shared<apsp::plain::SpdialModule>(apsp::SpdialVariant::root), net))},
         {"floor", [dial, &dial_scans](DistanceTable& t) {
              return replay<true>(dial_scans, dial->graph.first.data(), dial->graph.arcs.data(), t);
          }}});
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench [benchmark flags] FILE...\n");
        return 1;
    }
    nets.reserve(static_cast<std::size_t>(argc) - 1);
    recorded.reserve(4 * (static_cast<std::size_t>(argc) - 1));
    try {
        for (int i = 1; i < argc; ++i) {
            nets.push_back(bench::read_network(argv[i]));
        }
    } catch (const apsp::InputError& e) {
        std::fprintf(stderr, "scan_bench: %s\n", e.what());
        return 2;
    }
    for (const bench::Network& net : nets) {
        register_network(net);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

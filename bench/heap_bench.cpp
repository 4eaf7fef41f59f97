// The binary-heap search's heap alone: the pushes and pops one run of the search makes on a
// network, recorded once and replayed through several heaps, in ns per pop.
//
//   heap_bench [benchmark flags] FILE...
//
// The trace is the search from the first 200 sources (every source on a smaller network):
// each push with its entry, each pop, in the search's order; the heap is empty between
// sources. Replayed through
//   suite      apsp::heap_push and apsp::heap_pop, the search's own heap (slots from 1, two
//              levels a step, the smaller child chosen without a branch);
//   std        std::push_heap and std::pop_heap, the plain port's heap: the same hole-based
//              procedure, so the same entries leave in the same order;
//   textbook   the same procedure written one level a step with an if for the child;
//   quaternary a four-way heap: the same distances leave in the same order (any correct
//              heap does that), entries of equal distance in another, so it could not stand
//              in for the search's heap; it shows what a free choice of heap would cost;
//   floor      no heap, a stack: the cost of walking the trace itself, to be taken off the
//              others' times.
// Before the timings, every replay is checked: the pops of suite, std and textbook must
// return the same entries, those of quaternary the same distances.
//
// A pop here is what the search's pop is; the search also scans the arcs of the nodes that
// leave. The search's whole time per pop (its running time over n plus its counter per
// pass) less the heap's time per pop is the arc scan's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "algorithms/spheap.h"
#include "bench/bench_support.h"

namespace {

using apsp::HeapNode;

struct Trace {
    std::string name;
    std::vector<HeapNode> ops;  // a push of the entry, or a pop where node is -1
    std::size_t pops = 0;
    std::size_t largest = 0;  // entries in the heap at its largest
    double mean_at_pop = 0;   // entries in the heap at a pop, on average
};

constexpr std::int32_t pop_mark = -1;

Trace record(const bench::Network& net, std::int32_t sources) {
    const bench::Csr& g = net.csr;
    Trace trace;
    trace.name = net.name;
    std::vector<std::int32_t> label(static_cast<std::size_t>(g.n) + 1);
    apsp::Heap heap = apsp::make_heap(g.head.size() + 1);
    double size_sum = 0;
    for (std::int32_t s = 1; s <= sources; ++s) {
        std::fill(label.begin(), label.end(), apsp::INF);
        label[s] = 0;
        apsp::heap_push(heap, HeapNode{s, 0});
        trace.ops.push_back(HeapNode{s, 0});
        while (heap.size != 0) {
            trace.largest = std::max(trace.largest, heap.size);
            size_sum += static_cast<double>(heap.size);
            const HeapNode top = heap.slots[1];
            apsp::heap_pop(heap);
            trace.ops.push_back(HeapNode{pop_mark, 0});
            ++trace.pops;
            if (top.distance > label[top.node]) {
                continue;
            }
            for (std::int32_t a = g.start[top.node]; a < g.start[top.node + 1]; ++a) {
                const std::int64_t candidate = std::int64_t{top.distance} + g.weight[a];
                if (candidate < label[g.head[a]]) {
                    label[g.head[a]] = static_cast<std::int32_t>(candidate);
                    const HeapNode entry{g.head[a], static_cast<std::int32_t>(candidate)};
                    apsp::heap_push(heap, entry);
                    trace.ops.push_back(entry);
                }
            }
        }
    }
    trace.mean_at_pop = size_sum / static_cast<double>(trace.pops);
    return trace;
}

// ---- the heaps ----------------------------------------------------------------------------

struct SuiteHeap {
    apsp::Heap h;
    explicit SuiteHeap(std::size_t largest) : h(apsp::make_heap(largest)) {}
    void push(HeapNode x) { apsp::heap_push(h, x); }
    HeapNode pop() {
        const HeapNode top = h.slots[1];
        apsp::heap_pop(h);
        return top;
    }
};

struct StdHeap {
    std::vector<HeapNode> h;
    explicit StdHeap(std::size_t largest) { h.reserve(largest); }
    void push(HeapNode x) {
        h.push_back(x);
        std::push_heap(h.begin(), h.end());
    }
    HeapNode pop() {
        std::pop_heap(h.begin(), h.end());
        const HeapNode top = h.back();
        h.pop_back();
        return top;
    }
};

struct TextbookHeap {
    std::vector<HeapNode> h;
    explicit TextbookHeap(std::size_t largest) { h.reserve(largest); }
    void push(HeapNode x) {
        h.push_back(x);
        climb(h.size() - 1, x);
    }
    HeapNode pop() {
        const HeapNode top = h.front();
        const HeapNode last = h.back();
        h.pop_back();
        const std::size_t len = h.size();
        if (len == 0) {
            return top;
        }
        std::size_t hole = 0;
        while (2 * hole + 2 < len) {
            std::size_t child = 2 * hole + 2;
            if (h[child].distance > h[child - 1].distance) {
                --child;
            }
            h[hole] = h[child];
            hole = child;
        }
        if (2 * hole + 2 == len) {
            h[hole] = h[2 * hole + 1];
            hole = 2 * hole + 1;
        }
        climb(hole, last);
        return top;
    }
    void climb(std::size_t hole, HeapNode x) {
        while (hole > 0 && h[(hole - 1) / 2].distance > x.distance) {
            h[hole] = h[(hole - 1) / 2];
            hole = (hole - 1) / 2;
        }
        h[hole] = x;
    }
};

struct QuaternaryHeap {
    std::vector<HeapNode> h;
    explicit QuaternaryHeap(std::size_t largest) { h.reserve(largest); }
    void push(HeapNode x) {
        h.push_back(x);
        std::size_t hole = h.size() - 1;
        while (hole > 0 && h[(hole - 1) / 4].distance > x.distance) {
            h[hole] = h[(hole - 1) / 4];
            hole = (hole - 1) / 4;
        }
        h[hole] = x;
    }
    HeapNode pop() {
        const HeapNode top = h.front();
        const HeapNode last = h.back();
        h.pop_back();
        const std::size_t len = h.size();
        if (len == 0) {
            return top;
        }
        std::size_t hole = 0;
        for (;;) {
            const std::size_t first = 4 * hole + 1;
            if (first >= len) {
                break;
            }
            std::size_t best = first;
            const std::size_t end = std::min(first + 4, len);
            for (std::size_t c = first + 1; c < end; ++c) {
                best = h[c].distance < h[best].distance ? c : best;
            }
            if (h[best].distance >= last.distance) {
                break;
            }
            h[hole] = h[best];
            hole = best;
        }
        h[hole] = last;
        return top;
    }
};

struct Floor {
    std::vector<HeapNode> h;
    explicit Floor(std::size_t largest) { h.reserve(largest); }
    void push(HeapNode x) { h.push_back(x); }
    HeapNode pop() {
        const HeapNode top = h.back();
        h.pop_back();
        return top;
    }
};

// Replays the trace; returns a digest of what the pops returned (the entries, or only their
// distances).
template <typename Heap>
std::uint64_t replay(const Trace& trace, bool distances_only) {
    Heap heap(trace.largest);
    std::uint64_t digest = 0;
    for (const HeapNode& op : trace.ops) {
        if (op.node != pop_mark) {
            heap.push(op);
            continue;
        }
        const HeapNode top = heap.pop();
        const std::uint64_t node = distances_only ? 0 : static_cast<std::uint32_t>(top.node);
        digest = digest * 1000003 + (node << 32 | static_cast<std::uint32_t>(top.distance));
    }
    return digest;
}

template <typename Heap>
void time_replay(benchmark::State& state, const Trace& trace) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(replay<Heap>(trace, false));
    }
    state.counters["per_pop"] = benchmark::Counter(
        static_cast<double>(trace.pops) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool check(const Trace& trace) {
    const std::uint64_t entries = replay<SuiteHeap>(trace, false);
    const std::uint64_t distances = replay<SuiteHeap>(trace, true);
    const bool same = replay<StdHeap>(trace, false) == entries &&
                      replay<TextbookHeap>(trace, false) == entries &&
                      replay<QuaternaryHeap>(trace, true) == distances;
    std::fprintf(stderr, "%s: %zu pops, heap at most %zu entries, %.0f on average at a pop%s\n",
                 trace.name.c_str(), trace.pops, trace.largest, trace.mean_at_pop,
                 same ? "" : "; the replays DIFFER");
    return same;
}

template <typename Heap>
void register_replay(const std::string& heap, const Trace& trace) {
    benchmark::RegisterBenchmark(
        ("heap/" + heap + "/" + trace.name).c_str(),
        [&trace](benchmark::State& state) { time_replay<Heap>(state, trace); })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: heap_bench [benchmark flags] FILE...\n");
        return 1;
    }
    static std::vector<Trace> traces;  // the benchmarks refer to them until the end
    traces.reserve(static_cast<std::size_t>(argc) - 1);
    try {
        for (int i = 1; i < argc; ++i) {
            const bench::Network net = bench::read_network(argv[i]);
            traces.push_back(record(net, std::min(net.n, 200)));
        }
    } catch (const apsp::InputError& e) {
        std::fprintf(stderr, "heap_bench: %s\n", e.what());
        return 2;
    }
    for (const Trace& trace : traces) {
        if (!check(trace)) {
            return 1;
        }
        register_replay<SuiteHeap>("suite", trace);
        register_replay<StdHeap>("std", trace);
        register_replay<TextbookHeap>("textbook", trace);
        register_replay<QuaternaryHeap>("quaternary", trace);
        register_replay<Floor>("floor", trace);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

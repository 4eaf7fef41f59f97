// LEMON baselines: Dijkstra with the library's binary heap and with its bucket heap, and
// Bellman-Ford, on a StaticDigraph, the library's graph type for a network that does not
// change. One algorithm object serves every source, as the library intends for repeated runs.
//
// The distance map of each run is the table row of the source, seen as a node map. Dijkstra
// writes a node's distance when the node leaves the heap, so a node it never reaches keeps
// INF. No predecessor map is kept (the library's NullMap): the baselines need distances only.
// Sums saturate at INF, so a path of INF or more reads INF and no sum overflows.
#include <lemon/bellman_ford.h>
#include <lemon/bucket_heap.h>
#include <lemon/dijkstra.h>
#include <lemon/maps.h>
#include <lemon/static_graph.h>

#include <utility>

#include "bench/baselines/baseline.h"

namespace apsp::baselines {

namespace {

using Digraph = lemon::StaticDigraph;
using Lengths = Digraph::ArcMap<std::int32_t>;

// A table row as a node map: node v's value is row[v].
struct RowMap {
    using Key = Digraph::Node;
    using Value = std::int32_t;
    std::int32_t* row = nullptr;

    Value operator[](Key v) const { return row[Digraph::index(v)]; }
    void set(Key v, Value d) { row[Digraph::index(v)] = d; }
};

// The operations both algorithms use, with a sum that stops at INF. Both operands are at
// most INF (capped lengths, labels never above INF), so a + b cannot overflow.
struct SaturatingSum {
    using Value = std::int32_t;
    static Value zero() { return 0; }
    static Value infinity() { return INF; }
    static Value plus(Value a, Value b) { return std::min(a + b, INF); }
    static bool less(Value a, Value b) { return a < b; }
};

using NoPredecessors = lemon::NullMap<Digraph::Node, Digraph::Arc>;

using BinaryHeapDijkstra = lemon::Dijkstra<Digraph, Lengths>::SetDistMap<
    RowMap>::Create::SetPredMap<NoPredecessors>::Create::SetOperationTraits<SaturatingSum>::Create;
using BucketHeapDijkstra =
    BinaryHeapDijkstra::SetStandardHeap<lemon::BucketHeap<Digraph::NodeMap<int>>>::Create;
using BellmanFord = lemon::BellmanFord<Digraph, Lengths>::SetDistMap<RowMap>::Create::SetPredMap<
    NoPredecessors>::Create::SetOperationTraits<SaturatingSum>::Create;

// The graph and the lengths; Algorithm is one of the three above.
template <typename Algorithm>
struct LemonModule final : BaselineModule {
    Digraph graph;
    std::unique_ptr<Lengths> lengths;
    std::unique_ptr<Algorithm> algorithm;
    NoPredecessors no_predecessors;  // the algorithm needs the map given, even an empty one

    void prepare_run() override {
        // StaticDigraph takes its arcs ordered by tail; within a tail they stay in file order.
        std::vector<Arc> sorted = arcs;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Arc& a, const Arc& b) { return a.tail < b.tail; });
        std::vector<std::pair<int, int>> ends;
        ends.reserve(sorted.size());
        for (const Arc& arc : sorted) {
            ends.emplace_back(arc.tail, arc.head);
        }
        graph.build(n + 1, ends.begin(), ends.end());
        lengths = std::make_unique<Lengths>(graph);
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            (*lengths)[Digraph::arc(static_cast<int>(k))] = capped_weight(sorted[k].weight);
        }
        algorithm = std::make_unique<Algorithm>(graph, *lengths);
        algorithm->predMap(no_predecessors);
    }
    void run_pass(DistanceTable& table, std::uint32_t&) override {
        RowMap distances;
        for (std::int32_t s = 1; s <= n; ++s) {
            distances.row = table.row(s);
            algorithm->distMap(distances);
            algorithm->run(Digraph::node(s));
        }
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
    std::string_view counter_note() const override { return "not counted by LEMON"; }
};

}  // namespace

std::unique_ptr<BaselineModule> make_baseline(std::string_view algorithm) {
    if (algorithm == "dijkstra") {
        return std::make_unique<LemonModule<BinaryHeapDijkstra>>();
    }
    if (algorithm == "dijkstra-bucket") {
        return std::make_unique<LemonModule<BucketHeapDijkstra>>();
    }
    if (algorithm == "bellman-ford") {
        return std::make_unique<LemonModule<BellmanFord>>();
    }
    return nullptr;
}

}  // namespace apsp::baselines

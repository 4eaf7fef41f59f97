// Boost.Graph baselines: Dijkstra, Bellman-Ford and Floyd-Warshall on a compressed sparse
// row graph, the library's graph type for a network that does not change.
//
// The distance map of each call is the table row of the source itself. Dijkstra is the
// library's variant without a colour map (dijkstra_shortest_paths_no_color_map, its 4-ary
// heap, no visitor and no predecessor map), the one its documentation offers for speed; its
// distance infinity is INF, so a node no path below INF reaches is never labelled. The file
// is compiled with BOOST_DISABLE_ASSERTS besides the Release build's -O3 -DNDEBUG. Bellman-Ford
// starts from the labels the row already holds (INF, 0 at the source), as the library expects of a
// call without a root vertex, and combines with closed_plus at INF. Floyd-Warshall fills the
// whole table, rows and columns 0..n, with INF as its infinity.
#include <boost/graph/bellman_ford_shortest_paths.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths_no_color_map.hpp>
#include <boost/graph/floyd_warshall_shortest.hpp>
#include <utility>

#include "bench/baselines/baseline.h"

namespace apsp::baselines {

namespace {

struct ArcWeight {
    std::int32_t weight = 0;
};

using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, ArcWeight>;

struct BoostModule : BaselineModule {
    Graph graph;

    void prepare_run() override {
        std::vector<std::pair<std::size_t, std::size_t>> ends;
        std::vector<ArcWeight> weights;
        ends.reserve(arcs.size());
        weights.reserve(arcs.size());
        for (const Arc& arc : arcs) {
            ends.emplace_back(arc.tail, arc.head);
            weights.push_back(ArcWeight{capped_weight(arc.weight)});
        }
        graph = Graph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(),
                      weights.begin(), static_cast<std::size_t>(n) + 1);
    }
    std::string_view counter_note() const override { return "not counted by Boost.Graph"; }
};

struct DijkstraModule final : BoostModule {
    void run_pass(DistanceTable& table, std::uint32_t&) override {
        const auto weight = boost::get(&ArcWeight::weight, graph);
        const auto index = boost::get(boost::vertex_index, graph);
        for (std::int32_t s = 1; s <= n; ++s) {
            boost::dijkstra_shortest_paths_no_color_map(
                graph, static_cast<std::size_t>(s),
                boost::weight_map(weight)
                    .distance_map(boost::make_iterator_property_map(table.row(s), index))
                    .distance_inf(INF));
        }
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

struct BellmanFordModule final : BoostModule {
    void run_pass(DistanceTable& table, std::uint32_t&) override {
        const auto weight = boost::get(&ArcWeight::weight, graph);
        const auto index = boost::get(boost::vertex_index, graph);
        const std::size_t rounds = boost::num_vertices(graph);
        for (std::int32_t s = 1; s <= n; ++s) {
            boost::bellman_ford_shortest_paths(
                graph, rounds,
                boost::weight_map(weight)
                    .distance_map(boost::make_iterator_property_map(table.row(s), index))
                    .distance_combine(boost::closed_plus<std::int32_t>(INF)));
        }
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

// The table as the matrix Floyd-Warshall indexes: rows[u][v].
struct TableRows {
    DistanceTable* table;
    std::int32_t* operator[](std::size_t u) const {
        return table->row(static_cast<std::int32_t>(u));
    }
};

struct FloydWarshallModule final : BoostModule {
    void run_pass(DistanceTable& table, std::uint32_t&) override {
        TableRows rows{&table};
        boost::floyd_warshall_all_pairs_shortest_paths(
            graph, rows,
            boost::weight_map(boost::get(&ArcWeight::weight, graph)).distance_inf(INF));
    }
    TableSupply table_supply() const override { return TableSupply::all_inf; }
};

}  // namespace

std::unique_ptr<BaselineModule> make_baseline(std::string_view algorithm) {
    if (algorithm == "dijkstra") {
        return std::make_unique<DijkstraModule>();
    }
    if (algorithm == "bellman-ford") {
        return std::make_unique<BellmanFordModule>();
    }
    if (algorithm == "floyd-warshall") {
        return std::make_unique<FloydWarshallModule>();
    }
    return nullptr;
}

}  // namespace apsp::baselines

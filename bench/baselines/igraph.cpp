// igraph baselines: Dijkstra, Bellman-Ford and Floyd-Warshall through the library's distance
// routines, which compute a whole matrix in one call: Dijkstra and Bellman-Ford from the
// sources 1..n to every node, Floyd-Warshall between all nodes 0..n.
//
// igraph's weights and distances are doubles and its matrices are stored column by column,
// so each pass copies the finite distances below INF into the table (the one copy the
// library's interface needs); an unreachable node (igraph's infinity) or a distance of INF
// or more leaves INF. The result matrix is created once and reused by every pass.
// The library's error handler would abort the process; errors come back as return codes
// instead and end the run with one line.
#include <igraph.h>

#include <new>
#include <string>

#include "bench/baselines/baseline.h"

namespace apsp::baselines {

namespace {

void check(igraph_error_t code) {
    if (code == IGRAPH_SUCCESS) {
        return;
    }
    if (code == IGRAPH_ENOMEM) {
        throw std::bad_alloc();
    }
    throw InputError(std::string("igraph: ") + igraph_strerror(code));
}

enum class Routine { dijkstra, bellman_ford, floyd_warshall };

struct IgraphModule final : BaselineModule {
    Routine routine;
    igraph_t graph{};
    igraph_vector_t weights{};
    igraph_matrix_t result{};
    bool built = false;

    explicit IgraphModule(Routine r) : routine(r) {
        igraph_set_error_handler(igraph_error_handler_ignore);
    }
    ~IgraphModule() override {
        if (built) {
            igraph_matrix_destroy(&result);
            igraph_vector_destroy(&weights);
            igraph_destroy(&graph);
        }
    }
    IgraphModule(const IgraphModule&) = delete;
    IgraphModule& operator=(const IgraphModule&) = delete;

    void prepare_run() override {
        const auto count = static_cast<igraph_integer_t>(arcs.size());
        igraph_vector_int_t ends;
        check(igraph_vector_int_init(&ends, 2 * count));
        check(igraph_vector_init(&weights, count));
        for (igraph_integer_t k = 0; k < count; ++k) {
            VECTOR(ends)[2 * k] = arcs[k].tail;
            VECTOR(ends)[2 * k + 1] = arcs[k].head;
            VECTOR(weights)[k] = arcs[k].weight;
        }
        const igraph_error_t created = igraph_create(&graph, &ends, n + 1, IGRAPH_DIRECTED);
        igraph_vector_int_destroy(&ends);
        check(created);
        check(igraph_matrix_init(&result, 0, 0));
        built = true;
    }

    void run_pass(DistanceTable& table, std::uint32_t&) override {
        if (n == 0) {
            return;
        }
        const igraph_vs_t sources = igraph_vss_range(1, n + 1);
        igraph_integer_t first_source = 1;
        switch (routine) {
            case Routine::dijkstra:
                check(igraph_distances_dijkstra(&graph, &result, sources, igraph_vss_all(),
                                                &weights, IGRAPH_OUT));
                break;
            case Routine::bellman_ford:
                check(igraph_distances_bellman_ford(&graph, &result, sources, igraph_vss_all(),
                                                    &weights, IGRAPH_OUT));
                break;
            case Routine::floyd_warshall:
                check(igraph_distances_floyd_warshall(&graph, &result, &weights, IGRAPH_OUT));
                first_source = 0;
                break;
        }
        // Row r of the result holds the distances from node first_source + r; column t
        // those to node t.
        const igraph_integer_t rows = igraph_matrix_nrow(&result);
        const igraph_real_t* const d = &MATRIX(result, 0, 0);
        for (std::int32_t t = 1; t <= n; ++t) {
            const igraph_real_t* const column = d + static_cast<std::size_t>(t) * rows;
            for (std::int32_t s = 1; s <= n; ++s) {
                const igraph_real_t x = column[s - first_source];
                table.row(s)[t] = x < INF ? static_cast<std::int32_t>(x) : INF;
            }
        }
    }
    TableSupply table_supply() const override {
        return routine == Routine::floyd_warshall ? TableSupply::all_inf
                                                  : TableSupply::inf_zero_diagonal;
    }
    std::string_view counter_note() const override { return "not counted by igraph"; }
};

}  // namespace

std::unique_ptr<BaselineModule> make_baseline(std::string_view algorithm) {
    if (algorithm == "dijkstra") {
        return std::make_unique<IgraphModule>(Routine::dijkstra);
    }
    if (algorithm == "bellman-ford") {
        return std::make_unique<IgraphModule>(Routine::bellman_ford);
    }
    if (algorithm == "floyd-warshall") {
        return std::make_unique<IgraphModule>(Routine::floyd_warshall);
    }
    return nullptr;
}

}  // namespace apsp::baselines

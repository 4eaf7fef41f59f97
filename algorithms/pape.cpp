#include "algorithms/pape.h"

#include <vector>

namespace apsp {

void lifo_search(const ArcArray& graph, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    std::vector<std::int32_t> stack;
    stack.reserve(static_cast<std::size_t>(graph.n) + 1);
    stack.push_back(s);
    std::uint32_t improvements = 0;
    while (!stack.empty()) {
        const std::int32_t u = stack.back();
        stack.pop_back();
        // No arc of u can lower label(u) (weights are never negative), so it is read once.
        // A finite label is below INF, so du + w < 2^32: 32-bit unsigned sums are exact.
        const auto du = static_cast<std::uint32_t>(label[u]);
        if (du == static_cast<std::uint32_t>(INF)) {
            continue;
        }
        const ArcRecord* const end = graph.arcs.data() + graph.first[u + 1];
        for (const ArcRecord* a = graph.arcs.data() + graph.first[u]; a != end; ++a) {
            const std::int32_t v = a->head;
            const std::uint32_t candidate = du + static_cast<std::uint32_t>(a->weight);
            if (candidate < static_cast<std::uint32_t>(label[v])) {
                ++improvements;
                label[v] = static_cast<std::int32_t>(candidate);
                stack.push_back(v);
                // v is examined next unless a later arc of u improves: its arcs are
                // fetched now, while the rest of u's arcs are examined.
                __builtin_prefetch(graph.arcs.data() + graph.first[v]);
            }
        }
    }
    work_counter += improvements;
}

void pape_pass(const ArcArray& graph, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= graph.n; ++s) {
        lifo_search(graph, s, table, work_counter);
    }
}

}  // namespace apsp

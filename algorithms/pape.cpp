#include "algorithms/pape.h"

#include <vector>

namespace apsp {

void lifo_search(const AdjacencyLists& store, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    std::vector<std::int32_t> stack;
    stack.push_back(s);
    while (!stack.empty()) {
        const std::int32_t u = stack.back();
        stack.pop_back();
        const std::vector<std::int32_t>& heads = store.heads[u];
        const std::vector<std::int32_t>& weights = store.weights[u];
        for (std::size_t i = 0; i < heads.size(); ++i) {
            const std::int32_t v = heads[i];
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            const std::int64_t candidate = std::int64_t{du} + weights[i];
            if (candidate < label[v]) {
                ++work_counter;
                label[v] = static_cast<std::int32_t>(candidate);
                stack.push_back(v);
            }
        }
    }
}

void pape_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        lifo_search(store, s, table, work_counter);
    }
}

}  // namespace apsp

#include "algorithms/pape.h"

#include <vector>

namespace apsp {

void lifo_search(const AdjacencyLists& store, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    std::vector<std::int32_t> stack;
    stack.reserve(static_cast<std::size_t>(store.n) + 1);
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
        const std::int32_t* const heads = store.heads[u].data();
        const std::int32_t* const weights = store.weights[u].data();
        const std::size_t degree = store.heads[u].size();
        for (std::size_t i = 0; i < degree; ++i) {
            const std::int32_t v = heads[i];
            const std::uint32_t candidate = du + static_cast<std::uint32_t>(weights[i]);
            if (candidate < static_cast<std::uint32_t>(label[v])) {
                ++improvements;
                label[v] = static_cast<std::int32_t>(candidate);
                stack.push_back(v);
            }
        }
    }
    work_counter += improvements;
}

void pape_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        lifo_search(store, s, table, work_counter);
    }
}

}  // namespace apsp

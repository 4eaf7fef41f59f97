// The plain FIFO and LIFO label-correcting searches: a std::queue with a std::vector<bool> of
// in-queue flags, and a std::vector used as a stack, each made once per pass and empty after
// every source.
#include <queue>
#include <vector>

#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    std::uint32_t improvements = 0;
    std::queue<std::int32_t> queue;
    std::vector<bool> in_queue(static_cast<std::size_t>(store.n) + 1, false);
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* const label = table.row(s);
        queue.push(s);
        in_queue[s] = true;
        while (!queue.empty()) {
            const std::int32_t u = queue.front();
            queue.pop();
            in_queue[u] = false;
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            const std::vector<std::int32_t>& heads = store.heads[u];
            const std::vector<std::int32_t>& weights = store.weights[u];
            for (std::size_t i = 0; i < heads.size(); ++i) {
                const std::int32_t v = heads[i];
                const std::int64_t candidate = std::int64_t{du} + weights[i];
                if (candidate < label[v]) {
                    ++improvements;
                    label[v] = static_cast<std::int32_t>(candidate);
                    if (!in_queue[v]) {
                        queue.push(v);
                        in_queue[v] = true;
                    }
                }
            }
        }
    }
    work_counter += improvements;
}

void pape_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    std::uint32_t improvements = 0;
    std::vector<std::int32_t> stack;
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* const label = table.row(s);
        stack.push_back(s);
        while (!stack.empty()) {
            const std::int32_t u = stack.back();
            stack.pop_back();
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            const std::vector<std::int32_t>& heads = store.heads[u];
            const std::vector<std::int32_t>& weights = store.weights[u];
            for (std::size_t i = 0; i < heads.size(); ++i) {
                const std::int32_t v = heads[i];
                const std::int64_t candidate = std::int64_t{du} + weights[i];
                if (candidate < label[v]) {
                    ++improvements;
                    label[v] = static_cast<std::int32_t>(candidate);
                    stack.push_back(v);
                }
            }
        }
    }
    work_counter += improvements;
}

}  // namespace apsp::plain

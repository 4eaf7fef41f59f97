#include "algorithms/bf.h"

namespace apsp {

AdjacencyLists make_adjacency_lists(std::int32_t n) {
    AdjacencyLists store;
    store.n = n;
    store.heads.resize(static_cast<std::size_t>(n) + 1);
    store.weights.resize(static_cast<std::size_t>(n) + 1);
    return store;
}

void add_arc(AdjacencyLists& store, std::int32_t tail, std::int32_t head, std::int32_t weight) {
    store.heads[tail].push_back(head);
    store.weights[tail].push_back(weight);
}

void fifo_search(const AdjacencyLists& store, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    const std::size_t nodes = static_cast<std::size_t>(store.n) + 1;
    // A node stands in the queue at most once, so a ring of n+1 slots never overflows.
    std::vector<std::int32_t> ring(nodes);
    std::vector<std::uint64_t> in_queue((nodes + 63) / 64);
    std::size_t front = 0;
    std::size_t count = 0;
    auto enqueue = [&](std::int32_t v) {
        std::size_t back = front + count;
        ring[back < nodes ? back : back - nodes] = v;
        ++count;
        in_queue[v >> 6] |= std::uint64_t{1} << (v & 63);
    };
    enqueue(s);
    while (count > 0) {
        const std::int32_t u = ring[front];
        front = front + 1 < nodes ? front + 1 : 0;
        --count;
        in_queue[u >> 6] &= ~(std::uint64_t{1} << (u & 63));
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
                if ((in_queue[v >> 6] >> (v & 63) & 1) == 0) {
                    enqueue(v);
                }
            }
        }
    }
}

void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        fifo_search(store, s, table, work_counter);
    }
}

}  // namespace apsp

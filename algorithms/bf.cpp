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
    std::int32_t* const slots = ring.data();
    std::uint64_t* const bits = in_queue.data();
    std::size_t front = 0;
    std::size_t back = 0;
    std::size_t count = 1;
    slots[back] = s;
    back = back + 1 < nodes ? back + 1 : 0;
    bits[s >> 6] |= std::uint64_t{1} << (s & 63);
    std::uint32_t improvements = 0;
    while (count > 0) {
        const std::int32_t u = slots[front];
        front = front + 1 < nodes ? front + 1 : 0;
        --count;
        bits[u >> 6] &= ~(std::uint64_t{1} << (u & 63));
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
                const std::uint64_t bit = std::uint64_t{1} << (v & 63);
                if ((bits[v >> 6] & bit) == 0) {
                    bits[v >> 6] |= bit;
                    slots[back] = v;
                    back = back + 1 < nodes ? back + 1 : 0;
                    ++count;
                }
            }
        }
    }
    work_counter += improvements;
}

void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        fifo_search(store, s, table, work_counter);
    }
}

}  // namespace apsp

#include "algorithms/bf.h"

#include <memory>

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

ArcArray make_arc_array(const AdjacencyLists& store) {
    ArcArray graph;
    graph.n = store.n;
    const std::size_t nodes = static_cast<std::size_t>(store.n) + 1;
    graph.first.resize(nodes + 1);
    std::size_t total = 0;
    for (std::size_t t = 0; t < nodes; ++t) {
        graph.first[t] = total;
        total += store.heads[t].size();
    }
    graph.first[nodes] = total;
    graph.arcs.reserve(total);
    for (std::size_t t = 0; t < nodes; ++t) {
        for (std::size_t i = 0; i < store.heads[t].size(); ++i) {
            graph.arcs.push_back(ArcRecord{store.heads[t][i], store.weights[t][i]});
        }
    }
    return graph;
}

// The in-queue bit of a node is bit 31 of its label while the search runs: a label is at
// most INF, so the bit is otherwise 0, and the queue is empty when the search ends, so every
// label is plain again then. One load of label(v) answers both questions an arc asks.
void fifo_search(const ArcArray& graph, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    constexpr std::uint32_t queued = std::uint32_t{1} << 31;
    prefetch_row(table, s);
    auto* const label = reinterpret_cast<std::uint32_t*>(table.row(s));
    const std::size_t nodes = static_cast<std::size_t>(graph.n) + 1;
    // A node stands in the queue at most once, so a ring of n+1 slots never overflows.
    std::unique_ptr<std::int32_t[]> ring(new std::int32_t[nodes]);
    std::int32_t* const slots = ring.get();
    const ArcRecord* const arcs = graph.arcs.data();
    const std::size_t* const first = graph.first.data();
    std::size_t front = 0;
    std::size_t back = 0;
    std::size_t count = 1;
    slots[back] = s;
    back = back + 1 < nodes ? back + 1 : 0;
    label[s] |= queued;
    std::uint32_t improvements = 0;
    while (count > 0) {
        const std::int32_t u = slots[front];
        front = front + 1 < nodes ? front + 1 : 0;
        --count;
        // The node two places behind u is known long before its turn: its arcs are fetched
        // now, so that they are in cache when it comes.
        constexpr std::size_t ahead = 2;
        if (count > ahead) {
            const std::size_t later = front + ahead < nodes ? front + ahead : front + ahead - nodes;
            __builtin_prefetch(arcs + first[slots[later]]);
        }
        // No arc of u can lower label(u) (weights are never negative), so it is read once.
        // A finite label is below INF, so du + w < 2^32: 32-bit unsigned sums are exact.
        const std::uint32_t du = label[u] & ~queued;
        label[u] = du;
        if (du == static_cast<std::uint32_t>(INF)) {
            continue;
        }
        const ArcRecord* const end = arcs + first[u + 1];
        for (const ArcRecord* a = arcs + first[u]; a != end; ++a) {
            const std::int32_t v = a->head;
            const std::uint32_t candidate = du + static_cast<std::uint32_t>(a->weight);
            const std::uint32_t old = label[v];
            if (candidate < (old & ~queued)) {
                ++improvements;
                label[v] = candidate | queued;
                // v is written behind the queue either way and the back moves only when v
                // joins, so whether it joins (which follows the network, not a pattern) takes
                // no branch. The slot at the back is free: u has left the queue and cannot
                // rejoin while its own arcs are scanned, so at most n of the n+1 slots are
                // taken.
                const std::size_t joins = (old & queued) == 0 ? 1 : 0;
                slots[back] = v;
                back += joins;
                back = back < nodes ? back : 0;
                count += joins;
            }
        }
    }
    work_counter += improvements;
}

void bf_pass(const ArcArray& graph, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= graph.n; ++s) {
        fifo_search(graph, s, table, work_counter);
    }
}

}  // namespace apsp

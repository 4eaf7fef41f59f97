// The plain binary-heap search: std::push_heap and std::pop_heap on a std::vector of entries,
// whose procedures are the hole-based procedure of spheap.h.
#include <algorithm>
#include <vector>

#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

namespace {

// Builds the offsets by prefix sums of count_of, so the arcs of tail t sit at start[t] .. start[t
// + 1] - 1 (counts 0, 2, 1 give start 0, 0, 2, 3). each_arc then appends the arcs tail by tail,
// and must append exactly count_of(t) arcs for each t.
template <typename Lists>
Csr rows_of(std::int32_t n, const Lists& count_of, const auto& each_arc) {
    Csr g;
    g.n = n;
    g.start.assign(static_cast<std::size_t>(n) + 2, 0);
    for (std::int32_t t = 0; t <= n; ++t) {
        g.start[static_cast<std::size_t>(t) + 1] =
            g.start[static_cast<std::size_t>(t)] + static_cast<std::int32_t>(count_of(t));
    }
    // The total in start.back() lets every append below fit without reallocating.
    g.head.reserve(static_cast<std::size_t>(g.start.back()));
    g.weight.reserve(static_cast<std::size_t>(g.start.back()));
    for (std::int32_t t = 0; t <= n; ++t) {
        each_arc(t, g);
    }
    return g;
}

}  // namespace

Csr make_csr(const EdgeLists& lists) {
    // lists holds tails 0..n, so n is one less than its size.
    return rows_of(
        static_cast<std::int32_t>(lists.size()) - 1,
        [&](std::int32_t t) { return lists[t].size(); },
        [&](std::int32_t t, Csr& g) {
            for (const Edge& e : lists[t]) {
                g.head.push_back(e.head);
                g.weight.push_back(e.weight);
            }
        });
}

Csr make_csr(const AdjacencyLists& store) {
    return rows_of(
        store.n, [&](std::int32_t t) { return store.heads[t].size(); },
        [&](std::int32_t t, Csr& g) {
            g.head.insert(g.head.end(), store.heads[t].begin(), store.heads[t].end());
            g.weight.insert(g.weight.end(), store.weights[t].begin(), store.weights[t].end());
        });
}

void spheap_pass(const Csr& graph, DistanceTable& table, std::uint32_t& work_counter) {
    struct Entry {
        std::int32_t distance;
        std::int32_t node;
    };
    // std heaps keep the greatest element first, so ordering by greater distance puts the smallest
    // distance at the front.
    const auto later = [](const Entry& a, const Entry& b) { return a.distance > b.distance; };
    std::uint32_t improvements = 0;
    std::vector<Entry> heap;  // empty after every source, its storage kept
    for (std::int32_t s = 1; s <= graph.n; ++s) {
        std::int32_t* const label = table.row(s);
        // Labels are only lowered and never reset here, so the row must come in with label[s] = 0;
        // otherwise this first entry is dropped as stale.
        heap.push_back({0, s});
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const Entry top = heap.back();
            heap.pop_back();
            // A label can drop after its entry was pushed. Only the entry that matches the current
            // label is expanded, so each finite label is scanned once.
            if (top.distance != label[top.node]) {
                continue;  // stale entry
            }
            for (std::int32_t a = graph.start[top.node]; a < graph.start[top.node + 1]; ++a) {
                // The sum is taken in 64 bits, so a label near INF plus a large weight cannot
                // overflow before the comparison.
                const std::int64_t candidate = std::int64_t{top.distance} + graph.weight[a];
                const std::int32_t v = graph.head[a];
                if (candidate < label[v]) {
                    label[v] = static_cast<std::int32_t>(candidate);
                    // Every strict improvement counts, including the first finite label a node
                    // gets.
                    ++improvements;
                    heap.push_back({label[v], v});
                    std::push_heap(heap.begin(), heap.end(), later);
                }
            }
        }
    }
    work_counter += improvements;
}

void spheap_pass(const EdgeLists& lists, DistanceTable& table, std::uint32_t& work_counter) {
    spheap_pass(make_csr(lists), table, work_counter);
}

}  // namespace apsp::plain

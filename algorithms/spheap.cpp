#include "algorithms/spheap.h"

namespace apsp {

void add_edge(EdgeLists& lists, std::int32_t tail, std::int32_t head, std::int32_t weight) {
    lists[tail].push_back(Edge{head, weight});
}

EdgeArray make_edge_array(const EdgeLists& lists) {
    EdgeArray graph;
    graph.n = static_cast<std::int32_t>(lists.size()) - 1;
    graph.first.resize(lists.size() + 1);
    std::size_t total = 0;
    for (std::size_t t = 0; t < lists.size(); ++t) {
        graph.first[t] = total;
        total += lists[t].size();
    }
    graph.first[lists.size()] = total;
    graph.edges.reserve(total);
    for (const auto& list : lists) {
        graph.edges.insert(graph.edges.end(), list.begin(), list.end());
    }
    return graph;
}

void heap_push(std::vector<HeapNode>& heap, HeapNode x) {
    heap.push_back(x);
    HeapNode* const h = heap.data();
    std::size_t hole = heap.size() - 1;
    while (hole > 0) {
        const std::size_t parent = (hole - 1) / 2;
        if (h[parent].distance <= x.distance) {
            break;
        }
        h[hole] = h[parent];
        hole = parent;
    }
    h[hole] = x;
}

void heap_pop(std::vector<HeapNode>& heap) {
    const std::size_t len = heap.size() - 1;  // entries left after the pop
    if (len == 0) {
        heap.pop_back();
        return;
    }
    HeapNode* const h = heap.data();
    const HeapNode x = h[len];
    std::size_t hole = 0;
    std::size_t child = 0;
    const std::size_t inner = (len - 1) / 2;
    // Two levels per step while the loop below would take both: the two children and the
    // four grandchildren are loaded together, so the second choice waits for no load.
    while (2 * child + 2 < inner) {
        const std::size_t right = 2 * child + 2;
        const std::int32_t l = h[right - 1].distance;
        const std::int32_t r = h[right].distance;
        const std::int32_t ll = h[2 * right - 1].distance;
        const std::int32_t lr = h[2 * right].distance;
        const std::int32_t rl = h[2 * right + 1].distance;
        const std::int32_t rr = h[2 * right + 2].distance;
        const bool go_left = r > l;
        child = right - static_cast<std::size_t>(go_left);
        h[hole] = h[child];
        hole = child;
        const std::int32_t gl = go_left ? ll : rl;
        const std::int32_t gr = go_left ? lr : rr;
        child = 2 * child + 2 - static_cast<std::size_t>(gr > gl);
        h[hole] = h[child];
        hole = child;
    }
    while (child < inner) {
        child = 2 * child + 2;
        // The left child on a strictly smaller distance, else the right one; chosen without
        // a branch, since the outcome is a coin toss the predictor cannot learn.
        child -= static_cast<std::size_t>(h[child].distance > h[child - 1].distance);
        h[hole] = h[child];
        hole = child;
    }
    if (len % 2 == 0 && child == (len - 2) / 2) {
        child = 2 * child + 2;
        h[hole] = h[child - 1];
        hole = child - 1;
    }
    while (hole > 0) {
        const std::size_t parent = (hole - 1) / 2;
        if (h[parent].distance <= x.distance) {
            break;
        }
        h[hole] = h[parent];
        hole = parent;
    }
    h[hole] = x;
    heap.pop_back();
}

// Flattened: push and pop are inlined here, where nearly all of their calls come from.
[[gnu::flatten]] void heap_search(const EdgeArray& graph, std::int32_t s, DistanceTable& table,
                                  std::uint32_t& work_counter) {
    prefetch_row(table, s);
    std::int32_t* label = table.row(s);
    std::vector<HeapNode> heap;
    // Most searches never grow past one entry per node.
    heap.reserve(static_cast<std::size_t>(graph.n) + 1);
    heap_push(heap, HeapNode{s, 0});
    std::uint32_t improvements = 0;
    while (!heap.empty()) {
        const HeapNode top = heap.front();
        heap_pop(heap);
        // label(u) is finite here and no arc of u can lower it (weights are never
        // negative), so it is read once. du + w < 2^32, so 32-bit unsigned sums are exact.
        const auto du = static_cast<std::uint32_t>(label[top.node]);
        if (static_cast<std::uint32_t>(top.distance) > du) {
            continue;  // stale entry
        }
        const Edge* const end = graph.edges.data() + graph.first[top.node + 1];
        for (const Edge* e = graph.edges.data() + graph.first[top.node]; e != end; ++e) {
            const std::uint32_t candidate = du + static_cast<std::uint32_t>(e->weight);
            if (candidate < static_cast<std::uint32_t>(label[e->head])) {
                ++improvements;
                label[e->head] = static_cast<std::int32_t>(candidate);
                heap_push(heap, HeapNode{e->head, static_cast<std::int32_t>(candidate)});
            }
        }
    }
    work_counter += improvements;
}

void spheap_pass(const EdgeArray& graph, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= table.n; ++s) {
        heap_search(graph, s, table, work_counter);
    }
}

}  // namespace apsp

#include "algorithms/spheap.h"

#include <cstddef>
#include <cstring>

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

Heap make_heap(std::size_t most_entries) {
    Heap heap;
    // The sentinel, the entries and the slot an offered entry is written to.
    heap.slots.resize(most_entries + 2);
    heap.slots[0] = HeapNode{0, -1};
    return heap;
}

namespace {

// The heap's procedures on its slots and size, which the search keeps in registers.

// Moves the hole at h[hole] up past every parent of strictly greater distance and puts x
// there. The sentinel stops the climb at the root. Most entries stay where they are placed,
// so the first test is written as the likely way out.
inline void climb(HeapNode* h, std::size_t hole, HeapNode x) {
    if (h[hole / 2].distance > x.distance) [[unlikely]] {
        do {
            h[hole] = h[hole / 2];
            hole /= 2;
        } while (h[hole / 2].distance > x.distance);
    }
    h[hole] = x;
}

inline void offer(HeapNode* h, std::size_t& size, HeapNode x, bool joins) {
    h[size + 1] = x;
    size += static_cast<std::size_t>(joins);
    // The last entry climbs: x when it joined, else an entry whose parent is not greater,
    // which stays where it is.
    const std::int32_t distance = h[size].distance;
    if (h[size / 2].distance > distance) [[unlikely]] {
        const HeapNode last = h[size];
        std::size_t hole = size;
        do {
            h[hole] = h[hole / 2];
            hole /= 2;
        } while (h[hole / 2].distance > distance);
        h[hole] = last;
    }
}

inline void pop(HeapNode* h, std::size_t& size) {
    const HeapNode x = h[size];
    const std::size_t len = --size;  // entries left after the pop
    if (len == 0) {
        return;
    }
    std::size_t hole = 1;
    // Two levels per step while the loop below would take both: the two children and the
    // four grandchildren are loaded together, so the second choice waits for no load.
    while (4 * hole + 3 <= len) {
        const std::int32_t l = h[2 * hole].distance;
        const std::int32_t r = h[2 * hole + 1].distance;
        const std::int32_t ll = h[4 * hole].distance;
        const std::int32_t lr = h[4 * hole + 1].distance;
        const std::int32_t rl = h[4 * hole + 2].distance;
        const std::int32_t rr = h[4 * hole + 3].distance;
        const bool go_left = r > l;
        std::size_t child = 2 * hole + 1 - static_cast<std::size_t>(go_left);
        h[hole] = h[child];
        hole = child;
        const std::int32_t gl = go_left ? ll : rl;
        const std::int32_t gr = go_left ? lr : rr;
        child = 2 * hole + 1 - static_cast<std::size_t>(gr > gl);
        h[hole] = h[child];
        hole = child;
    }
    while (2 * hole + 1 <= len) {
        // The left child on a strictly smaller distance, else the right one; chosen without
        // a branch, since the outcome is a coin toss the predictor cannot learn.
        std::size_t child = 2 * hole + 1;
        child -= static_cast<std::size_t>(h[child].distance > h[child - 1].distance);
        h[hole] = h[child];
        hole = child;
    }
    if (2 * hole == len) {
        h[hole] = h[len];
        hole = len;
    }
    climb(h, hole, x);
}

}  // namespace

void heap_push(Heap& heap, HeapNode x) {
    offer(heap.slots.data(), heap.size, x, true);
}

void heap_offer(Heap& heap, HeapNode x, bool joins) {
    offer(heap.slots.data(), heap.size, x, joins);
}

void heap_pop(Heap& heap) {
    pop(heap.slots.data(), heap.size);
}

// Flattened: the heap's procedures are inlined here, where nearly all of their calls come
// from.
[[gnu::flatten]] void heap_search(const EdgeArray& graph, std::int32_t s, DistanceTable& table,
                                  std::uint32_t& work_counter, Heap& heap) {
    static_assert(sizeof(Edge) == sizeof(std::uint64_t) && sizeof(HeapNode) == sizeof(Edge) &&
                  offsetof(Edge, head) == offsetof(HeapNode, node) &&
                  offsetof(Edge, weight) == offsetof(HeapNode, distance));
    prefetch_row(table, s);
    std::int32_t* const label = table.row(s);
    const Edge* const edges = graph.edges.data();
    const std::size_t* const first = graph.first.data();
    HeapNode* const h = heap.slots.data();
    std::size_t size = 0;
    offer(h, size, HeapNode{s, 0}, true);
    // Every improvement pushes one entry and every entry is popped before the search ends,
    // so the improvements are the pops less the source's own entry: counted once a pop
    // rather than once an arc.
    std::uint32_t pops = 0;
    while (size != 0) {
        const HeapNode top = h[1];
        pop(h, size);
        ++pops;
        // label(u) is finite here and no arc of u can lower it (weights are never
        // negative), so it is read once. du + w < 2^32, so 32-bit unsigned sums are exact.
        const auto du = static_cast<std::uint32_t>(label[top.node]);
        if (static_cast<std::uint32_t>(top.distance) > du) {
            continue;  // stale entry
        }
        // The distance of an arc's entry is du + w in the upper half of the arc's 64 bits, its
        // node the arc's head in the lower half; the sum does not carry beyond 32 bits.
        const std::uint64_t du_high = std::uint64_t{du} << 32;
        const Edge* const end = edges + first[top.node + 1];
        for (const Edge* e = edges + first[top.node]; e != end; ++e) {
            const std::uint32_t candidate = du + static_cast<std::uint32_t>(e->weight);
            const auto old = static_cast<std::uint32_t>(label[e->head]);
            // Whether an arc improves is a coin toss on many networks, so it takes no branch:
            // the label keeps the smaller value and the entry is offered to the heap, which
            // pushes it only when it improves. An entry that does not join may carry a sum of
            // 2^31 or more; it is never read.
            const bool improves = candidate < old;
            label[e->head] = static_cast<std::int32_t>(improves ? candidate : old);
            std::uint64_t bits;
            std::memcpy(&bits, e, sizeof bits);
            bits += du_high;
            HeapNode entry;
            std::memcpy(&entry, &bits, sizeof entry);
            offer(h, size, entry, improves);
        }
    }
    heap.size = size;
    work_counter += pops - 1;
}

void spheap_pass(const EdgeArray& graph, DistanceTable& table, std::uint32_t& work_counter) {
    // A source pushes once per improvement, at most once per arc, and once for itself.
    Heap heap = make_heap(graph.edges.size() + 1);
    for (std::int32_t s = 1; s <= table.n; ++s) {
        heap_search(graph, s, table, work_counter, heap);
    }
}

}  // namespace apsp

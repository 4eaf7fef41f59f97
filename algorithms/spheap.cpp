#include "algorithms/spheap.h"

namespace apsp {

void add_edge(EdgeLists& lists, std::int32_t tail, std::int32_t head, std::int32_t weight) {
    lists[tail].push_back(Edge{head, weight});
}

void heap_push(std::vector<HeapNode>& heap, HeapNode x) {
    heap.push_back(x);
    std::size_t hole = heap.size() - 1;
    while (hole > 0) {
        const std::size_t parent = (hole - 1) / 2;
        if (heap[parent].distance <= x.distance) {
            break;
        }
        heap[hole] = heap[parent];
        hole = parent;
    }
    heap[hole] = x;
}

void heap_pop(std::vector<HeapNode>& heap) {
    const std::size_t len = heap.size() - 1;  // entries left after the pop
    if (len == 0) {
        heap.pop_back();
        return;
    }
    const HeapNode x = heap[len];
    std::size_t hole = 0;
    std::size_t child = 0;
    while (child < (len - 1) / 2) {
        child = 2 * child + 2;
        if (heap[child].distance > heap[child - 1].distance) {
            --child;
        }
        heap[hole] = heap[child];
        hole = child;
    }
    if (len % 2 == 0 && child == (len - 2) / 2) {
        child = 2 * child + 2;
        heap[hole] = heap[child - 1];
        hole = child - 1;
    }
    while (hole > 0) {
        const std::size_t parent = (hole - 1) / 2;
        if (heap[parent].distance <= x.distance) {
            break;
        }
        heap[hole] = heap[parent];
        hole = parent;
    }
    heap[hole] = x;
    heap.pop_back();
}

void heap_search(const EdgeLists& lists, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    std::vector<HeapNode> heap;
    heap_push(heap, HeapNode{s, 0});
    while (!heap.empty()) {
        const HeapNode top = heap.front();
        heap_pop(heap);
        if (top.distance > label[top.node]) {
            continue;  // stale entry
        }
        for (const Edge& e : lists[top.node]) {
            const std::int64_t candidate = std::int64_t{label[top.node]} + e.weight;
            if (candidate < label[e.head]) {
                ++work_counter;
                label[e.head] = static_cast<std::int32_t>(candidate);
                heap_push(heap, HeapNode{e.head, static_cast<std::int32_t>(candidate)});
            }
        }
    }
}

void spheap_pass(const EdgeLists& lists, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= table.n; ++s) {
        heap_search(lists, s, table, work_counter);
    }
}

}  // namespace apsp

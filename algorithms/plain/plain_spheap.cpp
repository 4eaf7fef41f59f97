// The plain binary-heap search: a std::priority_queue of HeapNode, whose push and pop (the
// standard library's heap procedures) are the hole-based procedure of spheap.h.
#include <queue>
#include <vector>

#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

void spheap_pass(const EdgeLists& lists, DistanceTable& table, std::uint32_t& work_counter) {
    std::uint32_t improvements = 0;
    std::priority_queue<HeapNode> queue;  // empty after every source, its storage kept
    for (std::int32_t s = 1; s <= table.n; ++s) {
        std::int32_t* const label = table.row(s);
        queue.push(HeapNode{s, 0});
        while (!queue.empty()) {
            const HeapNode top = queue.top();
            queue.pop();
            const std::int32_t du = label[top.node];
            if (top.distance > du) {
                continue;  // stale entry
            }
            for (const Edge& e : lists[top.node]) {
                const std::int64_t candidate = std::int64_t{du} + e.weight;
                if (candidate < label[e.head]) {
                    ++improvements;
                    label[e.head] = static_cast<std::int32_t>(candidate);
                    queue.push(HeapNode{e.head, static_cast<std::int32_t>(candidate)});
                }
            }
        }
    }
    work_counter += improvements;
}

}  // namespace apsp::plain

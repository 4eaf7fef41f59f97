/*
 * Holds the plain passes that read the suite's list stores directly: a heap search, FIFO and LIFO
 * label-correcting searches, a bucket search, and the fwa and fwg triple loops with their pass
 * wrappers. Each search runs once for every source s = 1..n, keeps its labels in row s of the
 * table and adds to the work counter as it improves labels. The triple loops view the table as
 * unsigned words, so two entries add without wrapping. They return their counts for the pass
 * wrappers to add.
 */
#include "algorithms/plain/plain_passes.h"

#include <algorithm>
#include <queue>
#include <vector>

namespace apsp::plain {

void spheap_pass(const EdgeLists& lists, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= table.n; ++s) {
        std::int32_t* label = table.row(s);
        // A fresh heap for each source. A node may be in it several times, once per improvement,
        // and every improvement has a smaller distance.
        std::priority_queue<HeapNode> queue;
        queue.push(HeapNode{s, 0});
        while (!queue.empty()) {
            const HeapNode top = queue.top();
            queue.pop();
            // An entry above the node's label was overtaken by a later push. Skipping it means
            // each label is expanded once.
            if (top.distance > label[top.node]) {
                continue;  // stale entry
            }
            for (const Edge& e : lists[top.node]) {
                // The 64-bit sum cannot wrap, whatever the label.
                const std::int64_t candidate = std::int64_t{label[top.node]} + e.weight;
                if (candidate < label[e.head]) {
                    ++work_counter;
                    label[e.head] = static_cast<std::int32_t>(candidate);
                    queue.push(HeapNode{e.head, label[e.head]});
                }
            }
        }
    }
}

void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* label = table.row(s);
        std::queue<std::int32_t> queue;
        // The queue and flags are made again for each source, and the flags go back to false as
        // nodes leave.
        std::vector<bool> in_queue(static_cast<std::size_t>(store.n) + 1, false);
        queue.push(s);
        in_queue[s] = true;
        while (!queue.empty()) {
            const std::int32_t u = queue.front();
            queue.pop();
            in_queue[u] = false;
            for (std::size_t i = 0; i < store.heads[u].size(); ++i) {
                const std::int32_t v = store.heads[u][i];
                const std::int64_t candidate = std::int64_t{label[u]} + store.weights[u][i];
                if (label[u] != INF && candidate < label[v]) {
                    ++work_counter;
                    label[v] = static_cast<std::int32_t>(candidate);
                    if (!in_queue[v]) {
                        queue.push(v);
                        in_queue[v] = true;
                    }
                }
            }
        }
    }
}

void pape_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* label = table.row(s);
        // s starts alone on a fresh stack for each source; v is pushed at every improvement, even
        // if it is already waiting.
        std::vector<std::int32_t> stack{s};
        while (!stack.empty()) {
            const std::int32_t u = stack.back();
            stack.pop_back();
            for (std::size_t i = 0; i < store.heads[u].size(); ++i) {
                const std::int32_t v = store.heads[u][i];
                const std::int64_t candidate = std::int64_t{label[u]} + store.weights[u][i];
                if (label[u] != INF && candidate < label[v]) {
                    ++work_counter;
                    label[v] = static_cast<std::int32_t>(candidate);
                    stack.push_back(v);
                }
            }
        }
    }
}

// An arc passes when the candidate is below INF and at most the head's label; the head's
// first label is not counted. A label beyond the last bucket grows the array.
void spdial_pass(const AdjacencyLists& store, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter) {
    // Bucket d holds the nodes whose label is d. For n = 3 and c = 5 there are 16 buckets,
    // covering distances 0..15, and the array grows when a label lands past the end.
    const std::size_t initial = static_cast<std::size_t>(store.n) * static_cast<std::size_t>(c) + 1;
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* label = table.row(s);
        std::vector<std::vector<std::int32_t>> buckets(initial);
        buckets[0].push_back(s);
        // With weights not negative, every label set from bucket k is at least k, so the scan
        // never moves back.
        std::size_t k = 0;
        while (true) {
            while (k < buckets.size() && buckets[k].empty()) {
                ++k;
            }
            if (k == buckets.size()) {
                break;
            }
            const std::int32_t u = buckets[k].front();
            // Taking the front keeps the nodes of one distance in the order they arrived.
            buckets[k].erase(buckets[k].begin());
            for (std::size_t j = 0; j < store.heads[u].size(); ++j) {
                const std::int32_t v = store.heads[u][j];
                const std::int64_t candidate = std::int64_t{label[u]} + store.weights[u][j];
                // An equal candidate also passes and is counted. With label[v] = 7 and candidate
                // 7, v is removed from bucket 7 if it is still there and appended to it again.
                if (candidate >= INF || label[v] < candidate) {
                    continue;
                }
                if (label[v] != INF) {
                    ++work_counter;
                    // v's current label is the index of the bucket it was put in; std::remove
                    // drops v from it wherever it stands.
                    auto& old = buckets[static_cast<std::size_t>(label[v])];
                    old.erase(std::remove(old.begin(), old.end(), v), old.end());
                }
                // Resizing keeps the earlier buckets and their nodes, and the scan loop's bound
                // reads the new size.
                if (static_cast<std::size_t>(candidate) >= buckets.size()) {
                    buckets.resize(static_cast<std::size_t>(candidate) + 1);
                }
                buckets[static_cast<std::size_t>(candidate)].push_back(v);
                label[v] = static_cast<std::int32_t>(candidate);
            }
        }
    }
}

// Entries lie in 0..2147483647, so the 32-bit unsigned sum of two of them is exact.
constexpr std::uint32_t unsigned_inf = INF;

std::uint32_t fwa_loop(std::int32_t* d, std::int32_t n) {
    auto* const t = reinterpret_cast<std::uint32_t*>(d);
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < stride; ++k) {
        const std::uint32_t* row_k = t + stride * k;
        for (std::size_t i = 1; i < stride; ++i) {
            std::uint32_t* row_i = t + stride * i;
            for (std::size_t j = 1; j < stride; ++j) {
                // With row_i[k] = 5, row_k[j] = 3 and row_i[j] at INF, the sum 8 is below INF, so
                // the entry becomes 8 and the count rises by 1.
                const std::uint32_t sum = row_i[k] + row_k[j];
                if (row_i[k] != unsigned_inf && row_k[j] != unsigned_inf && sum < row_i[j]) {
                    ++count;
                    row_i[j] = sum;
                }
            }
        }
    }
    return count;
}

std::uint32_t fwg_loop(std::int32_t* c, std::int32_t n) {
    auto* const t = reinterpret_cast<std::uint32_t*>(c);
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < stride; ++k) {
        const std::uint32_t* row_k = t + stride * k;
        for (std::size_t i = 1; i < stride; ++i) {
            std::uint32_t* row_i = t + stride * i;
            for (std::size_t j = 1; j < stride; ++j) {
                const std::uint32_t sum = row_i[k] + row_k[j];
                // An entry at INF counts whenever both legs are finite, even when their sum is not
                // below it and the entry stays as it is.
                if (row_i[k] != unsigned_inf && row_k[j] != unsigned_inf &&
                    (sum < row_i[j] || row_i[j] == unsigned_inf)) {
                    ++count;
                }
                // Lowering ignores the INF tests: any unsigned sum below the entry replaces it.
                if (sum < row_i[j]) {
                    row_i[j] = sum;
                }
            }
        }
    }
    return count;
}

void fwa_pass(const fwa::ArcList& list, DistanceTable& table, std::uint32_t& work_counter) {
    for (const fwa::Edge& e : list.edges) {
        table.row(e.tail)[e.head] = e.weight;
    }
    // Zeroing after the arcs overwrites any self-loop weight with 0.
    for (std::int32_t v = 1; v <= table.n; ++v) {
        table.row(v)[v] = 0;
    }
    work_counter += fwa_loop(table.entries.data(), table.n);
}

void fwg_pass(const DistanceTable& base_table, DistanceTable& table, std::uint32_t& work_counter) {
    // Assigning the base replaces the whole table, so nothing the previous pass left reaches the
    // loop.
    table = base_table;
    work_counter += fwg_loop(table.entries.data(), table.n);
}

}  // namespace apsp::plain

// The plain bucket search: one std::vector of nodes per distance 0, 1, 2, ..., made once per
// pass. A node that moves to another bucket leaves its old entry behind, and the entry is
// passed over when its bucket is reached (lazy deletion).
//
// The suite's bucket search moves a node whose label passes to the back of the bucket of its
// new label. Lazy deletion keeps that order exactly: an entry of v in bucket k is v's live
// entry when label(v) = k and no later entry of v waits in that bucket (copies[v] counts the
// entries of v waiting in the bucket of its label).
#include <vector>

#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

void spdial_pass(const AdjacencyLists& store, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::uint32_t passes = 0;
    std::vector<std::vector<std::int32_t>> buckets(
        static_cast<std::size_t>(store.n) * static_cast<std::size_t>(c) + 1);
    std::vector<std::int32_t> copies(static_cast<std::size_t>(store.n) + 1, 0);
    for (std::int32_t s = 1; s <= store.n; ++s) {
        std::int32_t* const label = table.row(s);
        buckets[0].push_back(s);
        copies[s] = 1;
        std::size_t waiting = 1;  // entries in all buckets, stale ones included
        for (std::size_t k = 0; waiting > 0; ++k) {
            // Entries may join bucket k while it is read (arcs of weight 0), and a push may
            // move the bucket or the array: everything is reached by index.
            for (std::size_t i = 0; i < buckets[k].size(); ++i) {
                const std::int32_t u = buckets[k][i];
                --waiting;
                if (static_cast<std::size_t>(label[u]) != k || --copies[u] > 0) {
                    continue;  // u has moved, or a later entry of u waits in this bucket
                }
                const std::int64_t du = label[u];
                const std::vector<std::int32_t>& heads = store.heads[u];
                const std::vector<std::int32_t>& weights = store.weights[u];
                for (std::size_t j = 0; j < heads.size(); ++j) {
                    const std::int32_t v = heads[j];
                    const std::int64_t candidate = du + weights[j];
                    if (candidate >= INF || label[v] < candidate) {
                        continue;
                    }
                    // The arc passes: v's first label is not counted.
                    if (label[v] != INF) {
                        ++passes;
                    }
                    copies[v] = candidate == label[v] ? copies[v] + 1 : 1;
                    const auto b = static_cast<std::size_t>(candidate);
                    if (b >= buckets.size()) {
                        buckets.resize(b + 1);
                    }
                    buckets[b].push_back(v);
                    ++waiting;
                    label[v] = static_cast<std::int32_t>(candidate);
                }
            }
            buckets[k].clear();
        }
    }
    work_counter += passes;
}

}  // namespace apsp::plain

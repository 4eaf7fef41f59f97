// The plain bucket search: one doubly linked list of nodes per distance 0, 1, 2, ...,
// threaded through two arrays of links per node, with the first and last node of every list;
// all made once per pass. A node whose label passes is unlinked from its bucket and appended
// to the back of the bucket of its new label; buckets are taken in increasing order, first
// in, first out, until no node waits.
#include <vector>

#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

void spdial_pass(const Csr& g, std::int32_t c, DistanceTable& table, std::uint32_t& work_counter) {
    const std::size_t nodes = static_cast<std::size_t>(g.n) + 1;
    std::vector<std::int32_t> first(nodes * static_cast<std::size_t>(c) + 1, -1);
    std::vector<std::int32_t> last(first.size(), -1);
    std::vector<std::int32_t> next(nodes, -1);
    std::vector<std::int32_t> prev(nodes, -1);
    std::uint32_t count = 0;
    const auto append = [&](std::int32_t v, std::size_t b) {
        if (b >= first.size()) {
            first.resize(b + 1, -1);
            last.resize(b + 1, -1);
        }
        prev[v] = last[b];
        next[v] = -1;
        if (last[b] >= 0) {
            next[last[b]] = v;
        } else {
            first[b] = v;
        }
        last[b] = v;
    };
    const auto unlink = [&](std::int32_t v, std::size_t b) {
        if (prev[v] >= 0) {
            next[prev[v]] = next[v];
        } else {
            first[b] = next[v];
        }
        if (next[v] >= 0) {
            prev[next[v]] = prev[v];
        } else {
            last[b] = prev[v];
        }
    };
    std::vector<char> linked(nodes, 0);
    for (std::int32_t s = 1; s <= g.n; ++s) {
        std::int32_t* dist = table.row(s);
        append(s, 0);
        linked[s] = 1;
        std::size_t in_buckets = 1;
        for (std::size_t b = 0; in_buckets > 0; ++b) {
            while (first[b] >= 0) {
                const std::int32_t u = first[b];
                unlink(u, b);
                linked[u] = 0;
                --in_buckets;
                const std::int64_t du = dist[u];
                for (std::int32_t a = g.start[u]; a < g.start[u + 1]; ++a) {
                    const std::int32_t v = g.head[a];
                    const std::int64_t nd = du + g.weight[a];
                    if (nd >= INF || nd > dist[v]) {
                        continue;
                    }
                    if (dist[v] != INF) {
                        ++count;
                    }
                    if (linked[v]) {
                        unlink(v, static_cast<std::size_t>(dist[v]));
                        --in_buckets;
                    }
                    append(v, static_cast<std::size_t>(nd));
                    linked[v] = 1;
                    ++in_buckets;
                    dist[v] = static_cast<std::int32_t>(nd);
                }
            }
        }
    }
    work_counter += count;
}

void spdial_pass(const AdjacencyLists& store, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter) {
    spdial_pass(make_csr(store), c, table, work_counter);
}

}  // namespace apsp::plain

#include "algorithms/spdial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace apsp {

std::int32_t bucket_range(const AdjacencyLists& store, SpdialVariant variant) {
    std::int32_t largest = 0;
    for (std::int32_t t = 1; t <= store.n; ++t) {
        for (const std::int32_t w : store.weights[t]) {
            largest = std::max(largest, w);
        }
    }
    if (variant == SpdialVariant::root) {
        // Exact for every 32-bit value: the double square root is correctly rounded.
        return static_cast<std::int32_t>(std::sqrt(static_cast<double>(largest)));
    }
    return largest;
}

std::int32_t zero_weight_cycle_node(const AdjacencyLists& store) {
    // Iterative depth-first search over zero-weight arcs; a grey head closes a cycle.
    enum : std::uint8_t { white, grey, black };
    const std::size_t nodes = static_cast<std::size_t>(store.n) + 1;
    std::vector<std::uint8_t> colour(nodes, white);
    std::vector<std::pair<std::int32_t, std::size_t>> path;  // node, next arc to look at
    for (std::size_t root = 0; root < nodes; ++root) {
        if (colour[root] != white) {
            continue;
        }
        colour[root] = grey;
        path.emplace_back(static_cast<std::int32_t>(root), 0);
        while (!path.empty()) {
            auto& [u, next] = path.back();
            const auto& heads = store.heads[u];
            const auto& weights = store.weights[u];
            while (next < heads.size() && (weights[next] != 0 || colour[heads[next]] == black)) {
                ++next;
            }
            if (next == heads.size()) {
                colour[u] = black;
                path.pop_back();
                continue;
            }
            const std::int32_t v = heads[next++];
            if (colour[v] == grey) {
                return v;
            }
            colour[v] = grey;
            path.emplace_back(v, 0);
        }
    }
    return -1;
}

namespace {

constexpr std::int32_t none = -1;

// Links of one node in the circular, doubly linked list of its bucket.
struct BucketLinks {
    std::int32_t next;
    std::int32_t prev;
};

}  // namespace

// Each bucket is a circular doubly linked list threaded through per-node links, and the
// bucket array holds only each list's first node (`none` when empty); the last node is the
// first one's predecessor. Taking the first entry, removing a node and appending at the
// back are then O(1) and keep the order of the remaining entries, exactly as the growable
// lists of node numbers would. A node stands in at most one bucket (the one of its label),
// so removing "every entry equal to v" removes that one entry, if v has one.
void dial_search(const ArcArray& graph, std::int32_t c, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    // The bucket heads 0..n*C are made for every source, but only those below `filled` are
    // written (`none`): the search never looks past the largest label it has set, so the
    // heads of the buckets it never reaches cost nothing.
    std::size_t capacity = static_cast<std::size_t>(graph.n) * static_cast<std::size_t>(c) + 1;
    std::unique_ptr<std::int32_t[]> heads(new std::int32_t[capacity]);
    std::int32_t* first = heads.get();
    std::size_t filled = 0;
    // Links are written when a node is appended, and only nodes with a finite label are
    // ever looked up, so they need no start value. `next == none` marks a node that has
    // been taken from its bucket.
    std::unique_ptr<BucketLinks[]> links(new BucketLinks[static_cast<std::size_t>(graph.n) + 1]);
    BucketLinks* const link = links.get();
    std::size_t waiting = 0;  // nodes in the buckets

    auto append = [&](std::size_t b, std::int32_t v) {
        if (b >= filled) {
            if (b >= capacity) {
                const std::size_t grown = std::max(b + 1, 2 * capacity);
                std::unique_ptr<std::int32_t[]> more(new std::int32_t[grown]);
                std::memcpy(more.get(), first, filled * sizeof(std::int32_t));
                heads = std::move(more);
                first = heads.get();
                capacity = grown;
            }
            // Eight heads past b as well, so the eight-bucket scan below reads written heads.
            const std::size_t end = std::min(capacity, b + 9);
            std::fill(first + filled, first + end, none);
            filled = end;
        }
        ++waiting;
        const std::int32_t head = first[b];
        if (head == none) {
            first[b] = v;
            link[v] = BucketLinks{v, v};
        } else {
            const std::int32_t tail = link[head].prev;
            link[v] = BucketLinks{head, tail};
            link[tail].next = v;
            link[head].prev = v;
        }
    };
    auto unlink = [&](std::size_t b, std::int32_t v) {
        --waiting;
        const BucketLinks l = link[v];
        if (l.next == v) {
            first[b] = none;
        } else {
            link[l.prev].next = l.next;
            link[l.next].prev = l.prev;
            if (first[b] == v) {
                first[b] = l.next;
            }
        }
        link[v].next = none;
    };

    append(0, s);
    std::size_t k = 0;
    std::uint32_t passes = 0;
    // The buckets are taken in index order until none holds a node: the buckets past the
    // last filled one are empty, so stepping through them would find nothing.
    while (waiting > 0) {
        const std::int32_t* const heads_of = first;
        // Eight buckets per test while they are all empty: `none` has every bit set, so
        // eight empty heads AND together to all ones. A nonempty bucket lies below `filled`.
        while (k + 8 <= filled) {
            std::uint64_t words[4];
            std::memcpy(words, heads_of + k, sizeof words);
            if ((words[0] & words[1] & words[2] & words[3]) != ~std::uint64_t{0}) {
                break;
            }
            k += 8;
        }
        while (heads_of[k] == none) {
            ++k;
        }
        const std::int32_t u = heads_of[k];
        unlink(k, u);
        // label(u) = k, finite; k + w < 2^32, so 32-bit unsigned sums are exact.
        const auto du = static_cast<std::uint32_t>(label[u]);
        const ArcRecord* const arcs_end = graph.arcs.data() + graph.first[u + 1];
        for (const ArcRecord* a = graph.arcs.data() + graph.first[u]; a != arcs_end; ++a) {
            const std::int32_t v = a->head;
            const std::uint32_t candidate = du + static_cast<std::uint32_t>(a->weight);
            const auto old = static_cast<std::uint32_t>(label[v]);
            if (candidate >= static_cast<std::uint32_t>(INF) || old < candidate) {
                continue;
            }
            if (old != static_cast<std::uint32_t>(INF)) {
                ++passes;
                if (link[v].next != none) {
                    unlink(old, v);
                }
            }
            append(candidate, v);
            label[v] = static_cast<std::int32_t>(candidate);
        }
    }
    work_counter += passes;
}

void spdial_pass(const ArcArray& graph, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= graph.n; ++s) {
        dial_search(graph, c, s, table, work_counter);
    }
}

void SpdialModule::take_arc(const Arc& arc) {
    if (variant == SpdialVariant::trace) {
        *trace << arc.weight << std::endl;
    }
    add_arc(store, arc.tail, arc.head, arc.weight);
}

void SpdialModule::prepare_run() {
    const std::int32_t cycle_node = zero_weight_cycle_node(store);
    if (cycle_node >= 0) {
        throw InputError("node " + std::to_string(cycle_node) +
                         " lies on a cycle of zero-weight arcs; the bucket search cannot end");
    }
    c = bucket_range(store, variant);
    const std::int64_t buckets = std::int64_t{store.n} * c + 1;
    if (buckets > INT32_MAX) {
        throw InputError("bucket range n*C + 1 = " + std::to_string(buckets) +
                         " is above 2147483647 (n = " + std::to_string(store.n) +
                         ", C = " + std::to_string(c) + ")");
    }
    if (variant == SpdialVariant::trace) {
        *trace << "C = " << c << std::endl;
        *trace << "C = " << c << std::endl;
    }
    graph = make_arc_array(store);
}

}  // namespace apsp

#include "algorithms/spdial.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Heads written `none` past the last bucket a label asks for, so that the walk finds its
// eight-bucket windows written and the writing is seldom needed.
constexpr std::size_t heads_ahead = 64;

// The bucket heads of one search: `capacity` buckets plus eight heads past them that stay
// `none`, so an eight-bucket window starting at any bucket can be read. Only the heads below
// `filled` are written.
struct BucketHeads {
    std::unique_ptr<std::int32_t[]> memory;
    std::int32_t* first = nullptr;
    std::size_t capacity = 0;
    std::size_t filled = 0;
};

// Writes `none` into the heads up to bucket b + heads_ahead (or the end of the array),
// growing the array first when b lies past its last bucket.
[[gnu::noinline]] void write_heads_to(BucketHeads& heads, std::size_t b) {
    if (b >= heads.capacity) {
        const std::size_t grown = std::max(b + 1, 2 * heads.capacity);
        std::unique_ptr<std::int32_t[]> more(new std::int32_t[grown + 8]);
        std::memcpy(more.get(), heads.first, heads.filled * sizeof(std::int32_t));
        heads.memory = std::move(more);
        heads.first = heads.memory.get();
        heads.capacity = grown;
    }
    const std::size_t end = std::min(heads.capacity + 8, b + heads_ahead);
    std::fill(heads.first + heads.filled, heads.first + end, none);
    heads.filled = end;
}

// One bit per nonempty bucket among the eight at `window`, the lowest for the first.
// `none` is the only negative head, so a head's sign bit says it is empty.
inline unsigned nonempty_of_eight(const std::int32_t* window) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 4));
    const auto empty = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(low)) |
                                             (_mm_movemask_ps(_mm_castsi128_ps(high)) << 4));
    return ~empty & 0xffu;
#else
    unsigned bits = 0;
    for (unsigned i = 0; i < 8; ++i) {
        bits |= (window[i] != none ? 1u : 0u) << i;
    }
    return bits;
#endif
}

}  // namespace

// Each bucket is a circular doubly linked list threaded through per-node links, and the
// bucket array holds only each list's first node (`none` when empty); the last node is the
// first one's predecessor. Taking the first entry, removing a node and appending at the
// back are then O(1) and keep the order of the remaining entries, exactly as the growable
// lists of node numbers would. A node stands in at most one bucket (the one of its label),
// so removing "every entry equal to v" removes that one entry, if v has one.
//
// Removing a node is written without a branch on what its list holds: a one-node list is
// its own predecessor and successor, so the same writes serve it. The next nonempty bucket
// is found eight heads at a time from their sign bits.
void dial_search(const ArcArray& graph, std::int32_t c, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    prefetch_row(table, s);
    std::int32_t* const label = table.row(s);
    // The bucket heads 0..n*C are made for every source, but only those the search may look
    // at are written: it never looks past the largest label it has set, so the heads of the
    // buckets it never reaches cost nothing.
    BucketHeads heads;
    heads.capacity = static_cast<std::size_t>(graph.n) * static_cast<std::size_t>(c) + 1;
    heads.memory.reset(new std::int32_t[heads.capacity + 8]);
    heads.first = heads.memory.get();
    // Links are written when a node is appended, and only nodes with a finite label are
    // ever looked up, so they need no start value. `next == none` marks a node that has
    // been taken from its bucket.
    std::unique_ptr<BucketLinks[]> links(new BucketLinks[static_cast<std::size_t>(graph.n) + 1]);
    BucketLinks* const link = links.get();

    // Copies of heads.first and heads.filled, which change only in write_heads_to.
    std::int32_t* first = heads.first;
    std::size_t filled = 0;
    const ArcRecord* const arcs = graph.arcs.data();
    const std::size_t* const arcs_of = graph.first.data();

    const auto append = [&](std::uint32_t b, std::int32_t v) {
        if (b + 8 >= filled) [[unlikely]] {
            write_heads_to(heads, b);
            first = heads.first;
            filled = heads.filled;
        }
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
    // Removes v from bucket b; a one-node list's writes land on v itself.
    const auto unlink = [&](std::uint32_t b, std::int32_t v) {
        const BucketLinks l = link[v];
        link[l.prev].next = l.next;
        link[l.next].prev = l.prev;
        const std::int32_t f = first[b];
        const std::int32_t after = l.next == v ? none : l.next;
        first[b] = f == v ? after : f;
        link[v].next = none;
    };

    append(0, s);
    std::uint32_t k = 0;
    std::uint32_t passes = 0;
    // The buckets are taken in index order until none holds a node. A nonempty bucket b has
    // the heads up to b + 8 written, so every eight-bucket window read below lies in the
    // written heads, and once fewer than eight written heads remain from k, no bucket from k
    // on holds a node.
    for (;;) {
        if (first[k] == none) {
            // While the windows are empty, k steps by eight without waiting for the heads'
            // values, so the next window's loads start before this one's test ends.
            unsigned bits = 0;
            while (k + std::size_t{8} <= filled) {
                bits = nonempty_of_eight(first + k);
                if (bits != 0) {
                    break;
                }
                k += 8;
            }
            if (bits == 0) {
                break;
            }
            k += static_cast<std::uint32_t>(std::countr_zero(bits));
        }
        const std::int32_t u = first[k];
        unlink(k, u);
        // label(u) = k, finite; k + w < 2^32, so 32-bit unsigned sums are exact.
        const ArcRecord* const arcs_end = arcs + arcs_of[u + 1];
        for (const ArcRecord* a = arcs + arcs_of[u]; a != arcs_end; ++a) {
            const std::int32_t v = a->head;
            const std::uint32_t candidate = k + static_cast<std::uint32_t>(a->weight);
            const auto old = static_cast<std::uint32_t>(label[v]);
            if (candidate >= static_cast<std::uint32_t>(INF) || old < candidate) {
                continue;
            }
            if (old != static_cast<std::uint32_t>(INF)) {
                ++passes;
                // A label above k is waiting in its bucket; one equal to k may have been
                // scanned already.
                if (old != k || link[v].next != none) {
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

// The tuned passes against the plain ports of the same searches (algorithms/plain).
//
// Each plain port is the straightforward loop of its search: standard containers, one arc
// at a time, no tricks. The tuned pass must leave exactly the same table and add exactly
// the same amount to the work counter on every network, so both run
// on many seeded random networks with the awkward cases mixed in: INF and 2*INF weights,
// weights near 2147483647, zero weights, parallel arcs, self-loops, arcs of node 0, n = 0
// and 1, dense and sparse networks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/pape.h"
#include "algorithms/plain/plain_passes.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "harness/distance_table.h"

namespace apsp {
namespace {

// ---------------------------------------------------------------------------------------
// The table and sum the plain ports are checked on.

DistanceTable reference_table(std::int32_t n) {
    DistanceTable table;
    table.n = n;
    table.entries = std::vector<std::int32_t>(table_entries(n), INF);
    for (std::int32_t i = 1; i <= n; ++i) {
        table.row(i)[i] = 0;
    }
    return table;
}

std::uint32_t reference_sum(const DistanceTable& table) {
    std::uint32_t sum = 0;
    for (std::int32_t s = 1; s <= table.n; ++s) {
        for (std::int32_t t = 1; t <= table.n; ++t) {
            if (table.row(s)[t] != INF) {
                sum += static_cast<std::uint32_t>(table.row(s)[t]);
            }
        }
    }
    return sum;
}

// ---------------------------------------------------------------------------------------
// Seeded random networks.

struct NetworkShape {
    std::string name;
    std::int32_t n;
    std::int32_t arcs;
    std::int32_t max_weight;  // weights 0..max_weight before the special cases are mixed in
    bool zero_weights;        // allow weight 0 (and zero-weight self-loops)
    bool huge_weights;        // mix in INF, 2*INF, INF-1 and weights near 2147483647
};

// Names the shape in test listings instead of dumping its bytes.
void PrintTo(const NetworkShape& shape, std::ostream* out) {
    *out << shape.name;
}

std::vector<Arc> random_arcs(const NetworkShape& shape, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Arc> arcs;
    if (shape.n == 0) {
        // Without nodes, only node 0 can carry arcs.
        for (std::int32_t i = 0; i < shape.arcs; ++i) {
            arcs.push_back(Arc{0, 0, static_cast<std::int32_t>(rng() % 5)});
        }
        return arcs;
    }
    std::uniform_int_distribution<std::int32_t> node(0, shape.n);
    std::uniform_int_distribution<std::int32_t> weight(shape.zero_weights ? 0 : 1,
                                                       shape.max_weight);
    const std::int32_t huge[] = {INF,        2 * INF,    INF - 1,         INF / 2,
                                 2147483647, 2147483646, 2147483647 - INF};
    for (std::int32_t i = 0; i < shape.arcs; ++i) {
        Arc arc{node(rng), node(rng), weight(rng)};
        const std::uint32_t roll = rng() % 100;
        if (roll < 6 && !arcs.empty()) {
            arc = arcs[rng() % arcs.size()];  // a parallel arc, maybe with another weight
            if (roll < 3) {
                arc.weight = weight(rng);
            }
        } else if (roll < 9) {
            arc.head = arc.tail;  // a self-loop
        }
        if (shape.huge_weights && rng() % 10 == 0) {
            arc.weight = huge[rng() % std::size(huge)];
        }
        if (!shape.zero_weights && arc.weight == 0) {
            arc.weight = 1;
        }
        arcs.push_back(arc);
    }
    return arcs;
}

const std::vector<NetworkShape> shapes = {
    {"empty", 0, 0, 10, true, false},
    {"node 0 only", 0, 4, 10, true, false},
    {"one node", 1, 3, 10, true, true},
    {"two nodes", 2, 6, 5, true, true},
    {"tiny zero weights", 5, 12, 3, true, false},
    {"sparse", 40, 60, 100, false, true},
    {"sparse zero weights", 40, 70, 20, true, false},
    {"medium", 120, 900, 1000, false, true},
    {"medium small weights", 150, 1200, 4, true, false},
    {"dense", 60, 3000, 100, false, true},
    {"dense zero weights", 50, 2000, 7, true, false},
    {"dense huge weights", 40, 1200, 2147483647, false, false},
};

constexpr std::uint32_t first_seed = 20240611;
constexpr int seeds_per_shape = 12;

struct Outcome {
    std::vector<std::int32_t> entries;
    std::uint32_t counter;
    std::uint32_t sum;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.entries == b.entries && a.counter == b.counter && a.sum == b.sum;
}

// Runs the tuned pass (through the tuned table fill and sum) and the reference, two
// iterations each so that the counter carries over; reports the first difference.
template <typename Tuned, typename Reference>
void expect_same(const NetworkShape& shape, std::uint32_t seed, Tuned tuned, Reference reference) {
    std::uint32_t tuned_counter = 7;  // a counter that does not start at 0 must simply grow
    std::uint32_t reference_counter = 7;
    for (int iteration = 0; iteration < 2; ++iteration) {
        DistanceTable tuned_table = make_inf_table(shape.n);
        for (std::int32_t i = 1; i <= shape.n; ++i) {
            tuned_table.row(i)[i] = 0;
        }
        tuned(tuned_table, tuned_counter);
        DistanceTable reference_table_ = reference_table(shape.n);
        reference(reference_table_, reference_counter);
        const Outcome got{tuned_table.entries, tuned_counter, sum_finite(tuned_table)};
        const Outcome want{reference_table_.entries, reference_counter,
                           reference_sum(reference_table_)};
        ASSERT_EQ(got.counter, want.counter) << shape.name << ", seed " << seed;
        ASSERT_EQ(got.sum, want.sum) << shape.name << ", seed " << seed;
        ASSERT_TRUE(got == want) << shape.name << ", seed " << seed << ": tables differ";
    }
}

class SearchEquivalence : public ::testing::TestWithParam<NetworkShape> {};

TEST_P(SearchEquivalence, HeapSearchMatchesReference) {
    const NetworkShape& shape = GetParam();
    for (std::uint32_t seed = first_seed; seed < first_seed + seeds_per_shape; ++seed) {
        EdgeLists lists(static_cast<std::size_t>(shape.n) + 1);
        for (const Arc& arc : random_arcs(shape, seed)) {
            add_edge(lists, arc.tail, arc.head, arc.weight);
        }
        const EdgeArray graph = make_edge_array(lists);
        expect_same(
            shape, seed, [&](DistanceTable& t, std::uint32_t& c) { spheap_pass(graph, t, c); },
            [&](DistanceTable& t, std::uint32_t& c) { plain::spheap_pass(lists, t, c); });
    }
}

TEST_P(SearchEquivalence, FifoAndLifoSearchesMatchReference) {
    const NetworkShape& shape = GetParam();
    for (std::uint32_t seed = first_seed; seed < first_seed + seeds_per_shape; ++seed) {
        AdjacencyLists store = make_adjacency_lists(shape.n);
        for (const Arc& arc : random_arcs(shape, seed)) {
            add_arc(store, arc.tail, arc.head, arc.weight);
        }
        const ArcArray graph = make_arc_array(store);
        expect_same(
            shape, seed, [&](DistanceTable& t, std::uint32_t& c) { bf_pass(graph, t, c); },
            [&](DistanceTable& t, std::uint32_t& c) { plain::bf_pass(store, t, c); });
        if (shape.n > 60) {
            continue;  // the LIFO search's work grows steeply with size: keep the run short
        }
        expect_same(
            shape, seed, [&](DistanceTable& t, std::uint32_t& c) { pape_pass(graph, t, c); },
            [&](DistanceTable& t, std::uint32_t& c) { plain::pape_pass(store, t, c); });
    }
}

TEST_P(SearchEquivalence, BucketSearchMatchesReference) {
    const NetworkShape& shape = GetParam();
    for (std::uint32_t seed = first_seed; seed < first_seed + seeds_per_shape; ++seed) {
        AdjacencyLists store = make_adjacency_lists(shape.n);
        for (Arc arc : random_arcs(shape, seed)) {
            if (arc.weight == 0 && arc.tail >= arc.head) {
                arc.weight = 1;  // zero-weight arcs only go uphill: no zero-weight cycle
            }
            if (arc.weight > 1000 && arc.weight < INF) {
                arc.weight %= 1000;  // labels near INF would mean millions of buckets
            }
            add_arc(store, arc.tail, arc.head, arc.weight);
        }
        if (zero_weight_cycle_node(store) >= 0) {
            continue;  // rejected before the clock starts; the search would never end
        }
        const ArcArray graph = make_arc_array(store);
        // Both ways of deriving C where small enough, and a few fixed ones (C = 0 and 1 put many
        // labels beyond the first n*C + 1 buckets, so the array must grow). Huge C are left out:
        // n*C + 1 buckets per source would only test the allocator.
        std::vector<std::int32_t> ranges = {0, 1, 3};
        for (const auto variant : {SpdialVariant::root, SpdialVariant::trace}) {
            const std::int32_t c = bucket_range(store, variant);
            if (std::int64_t{c} * (shape.n + 1) <= 300'000) {
                ranges.push_back(c);
            }
        }
        for (const std::int32_t c : ranges) {
            SCOPED_TRACE("C = " + std::to_string(c));
            expect_same(
                shape, seed,
                [&](DistanceTable& t, std::uint32_t& k) { spdial_pass(graph, c, t, k); },
                [&](DistanceTable& t, std::uint32_t& k) { plain::spdial_pass(store, c, t, k); });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SeededNetworks, SearchEquivalence, ::testing::ValuesIn(shapes),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::erase(name, '0');
                             return name;
                         });

// The fill and the sum on their own, on sizes around the vector widths and with entries
// that the sum must skip (INF) or wrap (large values).
TEST(TableFillAndSum, MatchReferenceOnAwkwardSizes) {
    std::mt19937 rng(first_seed);
    for (std::int32_t n = 0; n <= 70; ++n) {
        DistanceTable table = make_inf_table(n);
        ASSERT_EQ(table.entries.size(), table_entries(n));
        ASSERT_TRUE(std::all_of(table.entries.begin(), table.entries.end(),
                                [](std::int32_t d) { return d == INF; }))
            << "n = " << n;
        ASSERT_EQ(sum_finite(table), 0u);
        const std::int32_t values[] = {0, 1, INF, INF - 1, INF + 1, 2147483647, 12345};
        for (std::int32_t& d : table.entries) {
            d = values[rng() % std::size(values)];
        }
        EXPECT_EQ(sum_finite(table), reference_sum(table))
            << "n = " << n << ", seed " << first_seed;
    }
}

}  // namespace
}  // namespace apsp

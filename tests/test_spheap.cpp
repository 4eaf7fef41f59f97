#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algorithms/spheap.h"
#include "test_networks.h"

namespace apsp {
namespace {

TEST(HeapTest, EqualDistancesLeaveInTheFixedTieOrder) {
    const struct {
        int entries;
        std::vector<std::int32_t> order;
    } cases[] = {{4, {1, 3, 2, 4}}, {3, {1, 2, 3}}, {2, {1, 2}}, {1, {1}}};
    for (const auto& c : cases) {
        Heap heap = make_heap(static_cast<std::size_t>(c.entries));
        for (std::int32_t node = 1; node <= c.entries; ++node) {
            heap_push(heap, HeapNode{node, 5});
        }
        std::vector<std::int32_t> order;
        while (heap.size != 0) {
            order.push_back(heap.slots[1].node);
            heap_pop(heap);
        }
        EXPECT_EQ(order, c.order) << c.entries << " entries";
    }
}

TEST(HeapTest, PopsInNonDecreasingDistance) {
    Heap heap = make_heap(500);
    std::uint32_t x = 12345;
    for (std::int32_t i = 0; i < 500; ++i) {
        x = x * 1103515245u + 12345u;
        heap_push(heap, HeapNode{i, static_cast<std::int32_t>(x >> 20)});
    }
    std::int32_t last = -1;
    while (heap.size != 0) {
        EXPECT_LE(last, heap.slots[1].distance);
        last = heap.slots[1].distance;
        heap_pop(heap);
    }
}

// Every array state, after every push, pop and offer of long mixed sequences with many ties,
// is the one the standard library's heap algorithms (those of std::priority_queue) leave
// (slot i + 1 of the heap against element i of the vector); an offer that does not join
// leaves the heap as it was. The pop's descent takes two levels per step on heaps of seven
// entries and more.
TEST(HeapTest, ArrayStatesMatchTheStandardHeapOnMixedSequences) {
    const struct {
        std::uint32_t seed;
        std::int32_t distances;  // distances 0..distances-1: few values, many ties
        int push_share;          // pushes per 8 operations
        int offer_share;         // of those, offers that join or not per 4
    } cases[] = {{1, 2, 5, 0}, {2, 4, 5, 2},    {3, 1, 6, 4}, {4, 50, 5, 1},
                 {5, 3, 4, 3}, {6, 1000, 6, 2}, {7, 7, 3, 4}};
    constexpr std::int32_t operations = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::uint32_t x = c.seed;
        Heap heap = make_heap(operations);
        std::vector<HeapNode> expected;
        for (std::int32_t op = 0; op < operations; ++op) {
            x = x * 1103515245u + 12345u;
            if (expected.empty() || static_cast<int>((x >> 16) % 8) < c.push_share) {
                const HeapNode entry{op, static_cast<std::int32_t>((x >> 8) % c.distances)};
                const bool offer = static_cast<int>((x >> 4) % 4) < c.offer_share;
                const bool joins = !offer || (x >> 2) % 2 == 0;
                if (offer) {
                    heap_offer(heap, entry, joins);
                } else {
                    heap_push(heap, entry);
                }
                if (joins) {
                    expected.push_back(entry);
                    std::push_heap(expected.begin(), expected.end());
                }
            } else {
                heap_pop(heap);
                std::pop_heap(expected.begin(), expected.end());
                expected.pop_back();
            }
            ASSERT_EQ(heap.size, expected.size());
            ASSERT_EQ(heap.slots[0].distance, -1) << "operation " << op << ": the sentinel";
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(heap.slots[i + 1].node, expected[i].node)
                    << "operation " << op << ", slot " << i + 1;
            }
        }
    }
}

TEST(SpheapTest, WorkedExamples) {
    const struct {
        const char* name;
        std::vector<Arc> arcs;
        std::int32_t n;
        std::uint32_t improvements, sum;
    } cases[] = {
        {"chain", testing::chain4_arcs, 4, 7, 10},
        {"ties", {{1, 2, 5}, {1, 3, 5}, {2, 4, 2}, {3, 4, 1}}, 4, 6, 19},
        {"ties swapped", {{1, 3, 5}, {1, 2, 5}, {2, 4, 2}, {3, 4, 1}}, 4, 5, 19},
        {"deep ties",
         {{1, 2, 5}, {1, 3, 5}, {1, 4, 5}, {1, 5, 5}, {2, 6, 4}, {3, 6, 3}, {4, 6, 2}, {5, 6, 1}},
         6,
         11,
         36},
        {"self-loop and zero arc", {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}}, 2, 2, 0},
        {"node 0 shortens a path", {{1, 0, 1}, {0, 2, 1}, {1, 2, 5}}, 2, 3, 2},
        {"no arcs", {}, 3, 0, 0},
        {"empty network", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SpheapModule module;
        const auto r = testing::run_passes(module, c.n, c.arcs, 1);
        EXPECT_EQ(r.counter, c.improvements) << c.name;
        EXPECT_EQ(r.sum, c.sum) << c.name;
    }
}

TEST(SpheapTest, ChainRowsAndStaleEntry) {
    SpheapModule module;
    const auto r = testing::run_passes(module, 4, testing::chain4_arcs, 2);
    EXPECT_EQ(r.counter, 14u);  // the counter keeps counting over iterations
    const std::int32_t I = INF;
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::int32_t>>{
                          {0, 1, 2, 3}, {I, 0, 1, 2}, {I, I, 0, 1}, {I, I, I, 0}}));
}

TEST(SpheapTest, CandidatesDoNotWrapAndInfMeansUnreachable) {
    SpheapModule module;
    // 1->2 costs INF - 1, 2->3 costs 2147483647: the sum would wrap in 32 bits.
    const auto r =
        testing::run_passes(module, 3, {{1, 2, INF - 1}, {2, 3, 2147483647}, {3, 1, INF}}, 1);
    EXPECT_EQ(r.rows[0], (std::vector<std::int32_t>{0, INF - 1, INF}));
    EXPECT_EQ(r.counter, 1u);
}

}  // namespace
}  // namespace apsp

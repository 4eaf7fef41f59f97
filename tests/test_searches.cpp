/*
 * Checks four shortest-path searches against small hand-worked networks, driving each through the
 * shared `run_passes` helper, which returns an improvement counter, a distance sum and the
 * distance rows. The Bellman–Ford and Pape cases check the counter and sum. The bucket (Dial)
 * search is also checked for how it derives its bucket range C in both variants, for giving
 * correct distances when labels exceed the bucket range (compared row by row against the heap
 * search), for rejecting zero-weight cycles and ranges that overflow 32 bits before anything is
 * traced, and for the exact trace it writes through the benchmark driver.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/pape.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "test_networks.h"
#include "test_support.h"

namespace apsp {
namespace {

using testing::chain4_arcs;
using testing::run_passes;

// Each case gives a node count, an arc list and the expected improvement count and distance sum
// after one pass; the case name is printed when an expectation fails.
TEST(BfTest, WorkedExampleAndEdgeCases) {
    const struct {
        const char* name;
        std::int32_t n;
        std::vector<Arc> arcs;
        std::uint32_t improvements, sum;
    } cases[] = {
        {"chain", 4, chain4_arcs, 7, 10},
        {"parallel arcs count only when strictly lower",
         2,
         {{1, 2, 5}, {1, 2, 5}, {1, 2, 3}},
         2,
         3},
        {"zero-weight cycle ends", 2, {{1, 2, 0}, {2, 1, 0}, {1, 1, 0}}, 2, 0},
        {"improved again while queued", 3, {{1, 2, 5}, {1, 3, 1}, {3, 2, 1}}, 4, 4},
        {"node 0 shortens a path", 2, {{1, 0, 1}, {0, 2, 1}, {1, 2, 5}}, 3, 2},
        {"empty network", 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh module for every case, so no counter or state carries over from an earlier case.
        BfModule module;
        const auto r = run_passes(module, c.n, c.arcs, 1);
        EXPECT_EQ(r.counter, c.improvements) << c.name;
        EXPECT_EQ(r.sum, c.sum) << c.name;
    }
}

// Pape runs three passes: the counter is expected to be three times the single-pass count, while
// the sum stays the single-pass value.
TEST(PapeTest, WorkedExamples) {
    const struct {
        const char* name;
        std::int32_t n;
        std::vector<Arc> arcs;
        std::uint32_t improvements, sum;
    } cases[] = {
        {"chain goes deep first", 4, chain4_arcs, 8, 10},
        {"node on the stack twice", 3, {{1, 2, 5}, {1, 3, 1}, {3, 2, 1}}, 4, 4},
        {"zero-weight cycle ends", 2, {{1, 2, 0}, {2, 1, 0}, {1, 1, 0}}, 2, 0},
        {"empty network", 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        PapeModule module;
        const auto r = run_passes(module, c.n, c.arcs, 3);
        EXPECT_EQ(r.counter, 3 * c.improvements) << c.name;
        EXPECT_EQ(r.sum, c.sum) << c.name;
    }
}

// With the root variant, C is the integer square root of the largest weight among arcs not leaving
// node 0. For example 99 gives 9, 2147395600 = 46340² gives 46340, and 2147483647 also gives
// 46340. The trace variant takes the largest weight itself.
TEST(SpdialTest, BucketRange) {
    const struct {
        std::int32_t largest, root;
    } cases[] = {{0, 0},
                 {1, 1},
                 {2, 1},
                 {3, 1},
                 {4, 2},
                 {10, 3},
                 {16, 4},
                 {99, 9},
                 {100, 10},
                 {10000, 100},
                 {2147395599, 46339},
                 {2147395600, 46340},
                 {2147483647, 46340}};
    for (const auto& c : cases) {
        AdjacencyLists store = make_adjacency_lists(2);
        // Weight 2147483647 would set C to 46340 if node 0's arcs were counted, so every row
        // proves they are skipped.
        add_arc(store, 0, 1, 2147483647);  // arcs of node 0 never enter C
        add_arc(store, 2, 1, 0);
        add_arc(store, 2, 2, c.largest);
        EXPECT_EQ(bucket_range(store, SpdialVariant::root), c.root) << c.largest;
        EXPECT_EQ(bucket_range(store, SpdialVariant::trace), c.largest);
    }
    // A network with no arcs gives a trace range of 0.
    EXPECT_EQ(bucket_range(make_adjacency_lists(3), SpdialVariant::trace), 0);
}

// Both variants run every case for two passes, so each expected count doubles and the sum stays as
// in one pass.
TEST(SpdialTest, CountsEveryPassingOfferToALabelledNode) {
    const struct {
        const char* name;
        std::int32_t n;
        std::vector<Arc> arcs;
        std::uint32_t count, sum;
    } cases[] = {
        {"chain: first labels are free", 4, chain4_arcs, 1, 10},
        // The equal offer 2->4 moves node 4 behind node 3, so 3 labels node 5 first (4)
        // and 4 lowers it (3): two counts. Without the move node 5 would count nothing.
        {"equal offer moves to the back",
         5,
         {{1, 2, 1}, {1, 4, 2}, {1, 3, 2}, {2, 4, 1}, {3, 5, 2}, {4, 5, 1}},
         2,
         14},
        // Node 2 is scanned, then 3 offers it the same label through a zero-weight arc:
        // 2 is scanned again and its arc to 4 offers an equal label once more.
        {"zero-weight arc rescans a node", 4, {{1, 2, 1}, {1, 3, 1}, {3, 2, 0}, {2, 4, 1}}, 2, 6},
        {"positive self-loop never passes", 2, {{1, 1, 3}, {1, 2, 1}}, 0, 1},
        {"parallel arcs count when not above", 2, {{1, 2, 5}, {1, 2, 5}, {1, 2, 6}}, 1, 5},
        {"no arcs at all", 3, {}, 0, 0},
        {"node 1 without arcs", 3, {{2, 3, 4}}, 0, 4},
    };
    for (const SpdialVariant variant : {SpdialVariant::root, SpdialVariant::trace}) {
        for (const auto& c : cases) {
            std::ostringstream trace;
            SpdialModule module(variant, trace);
            const auto r = run_passes(module, c.n, c.arcs, 2);
            EXPECT_EQ(r.counter, 2 * c.count) << c.name;
            EXPECT_EQ(r.sum, c.sum) << c.name;
        }
    }
}

// The heap search is the reference; the ASSERT stops the case if even the reference misses the
// hand-computed sum, since the row comparison would then mean nothing.
TEST(SpdialTest, LabelsBeyondTheBucketRangeStillGetTrueDistances) {
    const struct {
        const char* name;
        std::int32_t n;
        std::vector<Arc> arcs;
        std::uint32_t sum;
    } cases[] = {
        {"label 100 with C = 10 and 21 buckets", 2, {{1, 2, 100}}, 100},
        {"label exactly n*C", 2, {{1, 2, 4}}, 4},
        {"path through node 0", 2, {{1, 0, 50}, {0, 2, 50}, {1, 2, 2}, {2, 1, 1}}, 3},
        {"all weights zero", 3, {{1, 2, 0}, {2, 3, 0}}, 0},
        {"long path", 4, {{1, 2, 9}, {2, 3, 9}, {3, 4, 9}}, 9 * 10},
    };
    for (const auto& c : cases) {
        SpheapModule reference;
        const auto expected = run_passes(reference, c.n, c.arcs, 1);
        ASSERT_EQ(expected.sum, c.sum) << c.name;
        for (const SpdialVariant variant : {SpdialVariant::root, SpdialVariant::trace}) {
            std::ostringstream trace;
            SpdialModule module(variant, trace);
            const auto r = run_passes(module, c.n, c.arcs, 1);
            EXPECT_EQ(r.rows, expected.rows) << c.name;
        }
    }
}

// Path 1→2→3 costs (INF − 1) + 1 = INF, equal to the direct arc. No candidate of INF or more may
// replace a label, so node 3 keeps INF and nothing is counted.
TEST(SpdialTest, CandidatesOfInfOrMoreNeverPass) {
    std::ostringstream trace;
    SpdialModule module(SpdialVariant::root, trace);
    const auto r = run_passes(module, 3, {{1, 2, INF - 1}, {2, 3, 1}, {1, 3, INF}}, 1);
    EXPECT_EQ(r.rows[0], (std::vector<std::int32_t>{0, INF - 1, INF}));
    EXPECT_EQ(r.counter, 0u);
}

// In the last case C = ⌊√2147483647⌋ = 46340, and 46342 × 46340 + 1 = 2147488281 exceeds
// 2147483647. In the third, 3 × 1073741824 + 1 = 3221225473.
TEST(SpdialTest, RejectsWhatWouldNeverEndOrCannotBeIndexed) {
    const struct {
        const char* name;
        SpdialVariant variant;
        std::int32_t n;
        std::vector<Arc> arcs;
        const char* message;
    } cases[] = {
        {"zero self-loop",
         SpdialVariant::root,
         3,
         {{1, 2, 4}, {3, 3, 0}},
         "node 3 lies on a cycle of zero-weight arcs; the bucket search cannot end"},
        {"zero cycle through node 0",
         SpdialVariant::trace,
         3,
         {{1, 2, 4}, {2, 0, 0}, {0, 2, 0}},
         "node 0 lies on a cycle of zero-weight arcs; the bucket search cannot end"},
        {"n*C + 1 beyond 32 bits",
         SpdialVariant::trace,
         3,
         {{1, 2, 1073741824}},
         "bucket range n*C + 1 = 3221225473 is above 2147483647 (n = 3, C = 1073741824)"},
        {"n*C + 1 beyond 32 bits with the square root",
         SpdialVariant::root,
         46342,
         {{1, 2, 2147483647}},
         "bucket range n*C + 1 = 2147488281 is above 2147483647 (n = 46342, C = 46340)"},
    };
    for (const auto& c : cases) {
        std::ostringstream trace;
        SpdialModule module(c.variant, trace);
        try {
            run_passes(module, c.n, c.arcs, 1);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        // Rejection has to happen before the bucket range is traced, so no "C = " line may appear
        // in the output.
        EXPECT_EQ(trace.str().find("C = "), std::string::npos) << c.name;
    }
    // A zero-weight path that closes no cycle is fine.
    std::ostringstream trace;
    SpdialModule module(SpdialVariant::root, trace);
    // Zero weights with no cycle are accepted, and every distance is 0.
    EXPECT_EQ(run_passes(module, 3, {{1, 2, 0}, {2, 3, 0}, {1, 3, 0}}, 1).sum, 0u);
}

// Runs the full driver with the trace profile on a three-node file. Weights are echoed as parsed
// (so "07" prints as 7), then two "C = 12" lines, then the report with its clock masked.
TEST(SpdialTest, TraceEchoesWeightsThenBucketRangeBeforeTheClock) {
    testing::TempDir dir;
    dir.write("trace3.gr", "p sp 3 3\na 1 2 07\na 2 3 3\na 1 3 12\n");
    RunProfile profile = profiles::spdial_trace;
    const std::string prefix = dir.path().string() + "/";
    profile.dir_prefix = prefix;
    std::istringstream in("trace3.gr 1\n");
    std::ostringstream out, err;
    SpdialModule module(SpdialVariant::trace, out);
    EXPECT_EQ(run_benchmark(profile, module, {}, in, out, err), 0);
    EXPECT_EQ(testing::mask_clock(out.str()),
              "7\n3\n12\nC = 12\nC = 12\n"
              "Sum of distances: 20\n"
              "Running time: T\n"
              "Total number of nontrivial triple comparisons: 1\n");
    // The trace variant keeps its C on the module, and here that is the largest weight, 12.
    EXPECT_EQ(module.c, 12);
}

}  // namespace
}  // namespace apsp

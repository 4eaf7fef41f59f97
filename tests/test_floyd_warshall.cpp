/*
 * Runs FwaModule and FwgModule through run_passes on small hand-made networks, checking each
 * module's counter and distance sum where the two agree and where they part: around INF, entries
 * above INF and 32-bit limits. Only fwa rejects more arc lines than m.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algorithms/fwa.h"
#include "algorithms/fwg.h"
#include "test_networks.h"

namespace apsp {
namespace {

using testing::run_passes;

TEST(FloydWarshallTest, WorkedExamplesThroughBothModules) {
    const std::uint32_t I = INF;
    const struct {
        const char* name;
        std::int32_t n, m;
        std::vector<Arc> arcs;
        int iterations;
        std::uint32_t fwa_count, fwa_sum, fwg_count, fwg_sum;
    } cases[] = {
        {"one lowering triple", 3, 3, {{1, 2, 4}, {2, 3, 5}, {1, 3, 20}}, 1, 1, 18, 1, 18},
        {"three iterations", 3, 3, {{1, 2, 4}, {2, 3, 5}, {1, 3, 20}}, 3, 3, 18, 3, 18},
        {"legs of INF - 1",
         3,
         2,
         {{1, 2, INF - 1}, {2, 3, INF - 1}},
         1,
         0,
         2 * I - 2,
         1,
         2 * I - 2},
        {"legs adding up to INF", 3, 2, {{1, 2, 1}, {2, 3, INF - 1}}, 1, 0, I, 1, I},
        {"entry above INF", 3, 2, {{1, 2, 2 * INF + 2}, {3, 2, 5}}, 1, 0, 2 * I + 7, 0, I + 10},
        {"last arc line wins", 2, 2, {{1, 2, 3}, {1, 2, 7}}, 1, 0, 7, 0, 7},
        {"self-loops leave no trace", 2, 3, {{1, 1, 5}, {2, 2, 9}, {1, 2, 3}}, 1, 0, 3, 0, 3},
        {"node-0 arcs have no effect", 2, 3, {{1, 0, 1}, {0, 2, 1}, {1, 2, 9}}, 1, 0, 9, 0, 9},
        {"fewer arc lines than m", 3, 9, {{1, 2, 4}, {2, 3, 5}, {1, 3, 20}}, 1, 1, 18, 1, 18},
        {"no arcs", 3, 0, {}, 1, 0, 0, 0, 0},
        {"empty network", 0, 0, {}, 1, 0, 0, 0, 0},
        {"count 0", 3, 3, {{1, 2, 4}, {2, 3, 5}, {1, 3, 20}}, 0, 0, 0, 0, 0},
        // fwg lowers both arcs to INF + INF through INF legs (column 1 and row 3), then counts
        // (2, 1, 3) whose legs are finite but too large to add up in 32 bits.
        {"no wrap near 2^31",
         3,
         2,
         {{1, 2, 2147483647}, {2, 3, 2147483647}},
         1,
         0,
         2 * 2147483647u,
         1,
         4 * I},
    };
    // In the first case, arc 1→3 of weight 20 drops to 4 + 5 = 9 through node 2. That is one
    // counted triple, and the sum is 4 + 5 + 9 = 18. Three iterations count 3 but leave the sum at
    // 18.
    for (const auto& c : cases) {
        FwaModule fwa;
        // m is passed as the problem line's count, which may exceed the number of arcs given.
        const auto a = run_passes(fwa, c.n, c.arcs, c.iterations, c.m);
        EXPECT_EQ(a.counter, c.fwa_count) << c.name;
        EXPECT_EQ(a.sum, c.fwa_sum) << c.name;
        FwgModule fwg;
        const auto g = run_passes(fwg, c.n, c.arcs, c.iterations, c.m);
        EXPECT_EQ(g.counter, c.fwg_count) << c.name;
        EXPECT_EQ(g.sum, c.fwg_sum) << c.name;
    }
}

TEST(FloydWarshallTest, FwaRejectsMoreArcLinesThanM) {
    FwaModule fwa;
    try {
        // Two arc lines against m = 1 must throw InputError; reaching ADD_FAILURE means the call
        // returned.
        run_passes(fwa, 3, {{1, 2, 4}, {2, 3, 5}}, 1, 1);
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the file holds more arc lines than m = 1 of its problem line");
    }
    // The copied-table module ignores m.
    FwgModule fwg;
    // The sum 18 is 4 + 5 + 9, with arc 1→3 built from the two legs.
    EXPECT_EQ(run_passes(fwg, 3, {{1, 2, 4}, {2, 3, 5}}, 1, 0).sum, 18u);
}

}  // namespace
}  // namespace apsp

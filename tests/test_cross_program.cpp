// Every module computes the same distances on networks without parallel arcs whose weights
// stay below INF; the sums must agree. The counters differ by design.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/fwa.h"
#include "algorithms/fwg.h"
#include "algorithms/pape.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "test_networks.h"

namespace apsp {
namespace {

// spheap's result is the reference. Each of the six other modules, both spdial variants among
// them, must match its distance sum and its rows on the same arcs for every seed. Counters are
// never compared.
TEST(CrossProgramTest, AllModulesAgreeOnRandomNetworks) {
    // Each row gives random_arcs a seed, a node count n, an arc count m and weight bounds. Seed 7
    // is a single node with no arcs, and seed 6 lets weights reach 9999998.
    const struct {
        std::uint32_t seed;
        std::int32_t n, m, min_w, max_w;
    } networks[] = {
        {1, 30, 120, 1, 100}, {2, 60, 200, 1, 10},     {3, 40, 400, 1, 1000},
        {4, 80, 150, 1, 5},   {5, 25, 600, 1, 50},     {6, 4, 10, 1, 9999998},
        {7, 1, 0, 1, 1},      {8, 10, 40, 1, 1000000}, {9, 45, 180, 1, 3},
    };
    for (const auto& net : networks) {
        SCOPED_TRACE("seed " + std::to_string(net.seed));
        const auto arcs = testing::random_arcs(net.seed, net.n, net.m, net.min_w, net.max_w);
        std::ostringstream trace;
        SpheapModule spheap;
        BfModule bf;
        PapeModule pape;
        // Both spdial modules write to the one trace stream, whose text is never checked.
        SpdialModule spdial(SpdialVariant::root, trace);
        SpdialModule spdial_trace(SpdialVariant::trace, trace);
        FwaModule fwa;
        FwgModule fwg;
        const auto expected = testing::run_passes(spheap, net.n, arcs, 1);
        for (AlgorithmModule* module :
             std::vector<AlgorithmModule*>{&bf, &pape, &spdial, &spdial_trace, &fwa, &fwg}) {
            const auto r = testing::run_passes(*module, net.n, arcs, 1);
            EXPECT_EQ(r.sum, expected.sum);
            EXPECT_EQ(r.rows, expected.rows);
        }
    }
}

}  // namespace
}  // namespace apsp

// Huge but valid work stays exact: sums of distances beyond 2^31 and work counters beyond
// 2^32 wrap as 32-bit totals, and weights near 2147483647 never wrap inside a candidate.
// Every expected value is computed here on its own, in 64 bits, and reduced modulo 2^32
// only at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/fwa.h"
#include "algorithms/fwg.h"
#include "algorithms/pape.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "reference_distances.h"
#include "test_networks.h"
#include "test_support.h"

namespace apsp {
namespace {

constexpr std::uint64_t two_to_32 = std::uint64_t{1} << 32;

enum class Kind { spheap, bf, pape, spdial_root, spdial_trace, fwa, fwg };

const struct {
    const char* name;
    Kind kind;
} modules[] = {
    {"spheap", Kind::spheap},
    {"bf", Kind::bf},
    {"pape", Kind::pape},
    {"spdial", Kind::spdial_root},
    {"spdial_trace", Kind::spdial_trace},
    {"fwa", Kind::fwa},
    {"fwg", Kind::fwg},
};

bool is_fw(Kind kind) {
    return kind == Kind::fwa || kind == Kind::fwg;
}

std::unique_ptr<AlgorithmModule> make_module(Kind kind, std::ostream& trace) {
    switch (kind) {
        case Kind::spheap:
            return std::make_unique<SpheapModule>();
        case Kind::bf:
            return std::make_unique<BfModule>();
        case Kind::pape:
            return std::make_unique<PapeModule>();
        case Kind::spdial_root:
            return std::make_unique<SpdialModule>(SpdialVariant::root, trace);
        case Kind::spdial_trace:
            return std::make_unique<SpdialModule>(SpdialVariant::trace, trace);
        case Kind::fwa:
            return std::make_unique<FwaModule>();
        case Kind::fwg:
            return std::make_unique<FwgModule>();
    }
    return nullptr;
}

// Feeds the arcs and runs one pass on a table supplied as the driver supplies it, with the
// work counter starting at `counter`.
DistanceTable one_pass(AlgorithmModule& module, std::int32_t n, const std::vector<Arc>& arcs,
                       std::uint32_t& counter) {
    module.begin_network(n, static_cast<std::int32_t>(arcs.size()));
    for (const Arc& arc : arcs) {
        module.take_arc(arc);
    }
    module.prepare_run();
    DistanceTable table = testing::supplied_table(module, n);
    module.run_pass(table, counter);
    return table;
}

// A ring 1 -> 2 -> ... -> n -> 1 of arcs of weight w, each arc given twice. Every pair is
// joined by one simple path: d(s, t) = ((t - s) mod n) * w.
std::vector<Arc> doubled_ring(std::int32_t n, std::int32_t w) {
    std::vector<Arc> arcs;
    for (std::int32_t v = 1; v <= n; ++v) {
        const Arc arc{v, v % n + 1, w};
        arcs.push_back(arc);
        arcs.push_back(arc);
    }
    return arcs;
}

// 400 nodes at spacing 210: distances up to 83790 (below INF), summing to
// 210 * 400^2 * 399 / 2 = 6703200000, which is beyond 2^32. The work counter starts just
// below 2^32 so that one pass carries it over.
TEST(HugeValuesTest, SumAndCounterWrapOnARing) {
    constexpr std::int32_t n = 400;
    constexpr std::int32_t w = 210;
    const auto arcs = doubled_ring(n, w);

    std::uint64_t sum = 0;
    for (std::int64_t s = 1; s <= n; ++s) {
        for (std::int64_t t = 1; t <= n; ++t) {
            sum += static_cast<std::uint64_t>(((t - s + n) % n) * w);
        }
    }
    ASSERT_EQ(sum, std::uint64_t{6703200000});
    const auto wrapped_sum = static_cast<std::uint32_t>(sum % two_to_32);
    ASSERT_GT(wrapped_sum, std::uint32_t{INT32_MAX});  // printed negative

    // Per pass, a search improves every other node once (the second arc of a pair only
    // matches the label), and the bucket search counts that second, equal offer instead.
    // Floyd-Warshall lowers (fwa) or counts (fwg) each pair that has an intermediate node
    // exactly once, at the step of its largest intermediate node.
    const std::uint64_t search_work = std::uint64_t{n} * (n - 1);
    const std::uint64_t fw_work = std::uint64_t{n} * (n - 2);
    const std::uint32_t start = 0xFFFFFFFFu - 1000;

    for (const auto& m : modules) {
        SCOPED_TRACE(m.name);
        std::ostringstream trace;
        const auto module = make_module(m.kind, trace);
        std::uint32_t counter = start;
        const DistanceTable table = one_pass(*module, n, arcs, counter);
        EXPECT_EQ(sum_finite(table), wrapped_sum);
        const std::uint64_t work = is_fw(m.kind) ? fw_work : search_work;
        EXPECT_EQ(counter, static_cast<std::uint32_t>((start + work) % two_to_32));
        EXPECT_EQ(table.row(n)[n - 1], (n - 1) * w);
    }
}

// The driver prints the wrapped sum as a signed number.
TEST(HugeValuesTest, DriverPrintsTheWrappedSumSigned) {
    testing::TempDir dir;
    std::string text = "p sp 400 800\n";
    for (const Arc& a : doubled_ring(400, 210)) {
        text += "a " + std::to_string(a.tail) + " " + std::to_string(a.head) + " " +
                std::to_string(a.weight) + "\n";
    }
    dir.write("ring.gr", text);
    const std::int64_t expected = std::int64_t{6703200000} - 2 * std::int64_t{two_to_32};
    ASSERT_EQ(expected, -1886734592);
    BfModule bf;
    const auto r = testing::run_in_process(profiles::bf, bf, dir.path(), {"ring.gr", "1"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testing::report_value(r.out, testing::sum_label), expected);
    FwaModule fwa;
    const auto f = testing::run_in_process(profiles::fwa, fwa, dir.path(), {"ring.gr", "2"}, "");
    EXPECT_EQ(testing::report_value(f.out, testing::sum_label), expected);
    EXPECT_EQ(testing::report_value(f.out, testing::counter_label), 2 * 400 * 398);
}

using testing::Matrix;
using testing::reference_floyd;
using testing::reference_searches;

// Weights at and near 2147483647 beside small ones. A label plus such a weight, or two
// such entries, would wrap in 32 signed bits and look smaller than every entry. The trace
// variant of the bucket search takes such a weight as its bucket range and refuses it.
TEST(HugeValuesTest, WeightsNearTheTopNeverWrapInACandidate) {
    constexpr std::int32_t top = 2147483647;
    const std::vector<std::vector<Arc>> networks = {
        {{1, 2, 3},
         {2, 3, top},
         {1, 3, INF - 3},
         {3, 4, top - 1},
         {1, 4, top},
         {4, 1, 1},
         {2, 4, top - 2}},
        {{1, 2, top}, {2, 3, top}, {3, 1, top}, {1, 3, top - 1}, {0, 1, 0}, {2, 0, top}},
        {{1, 2, INF - 1}, {2, 3, 1}, {3, 4, top}, {4, 5, top}, {1, 5, INF + 1}, {5, 2, 0}},
    };
    for (std::size_t k = 0; k < networks.size(); ++k) {
        const auto& arcs = networks[k];
        const std::int32_t n = 5;
        const Matrix searches = reference_searches(n, arcs);
        std::uint64_t fwa_count = 0;
        std::uint64_t fwg_count = 0;
        const Matrix fwa_table = reference_floyd(n, arcs, false, fwa_count);
        const Matrix fwg_table = reference_floyd(n, arcs, true, fwg_count);
        for (const auto& m : modules) {
            SCOPED_TRACE("network " + std::to_string(k) + ", " + m.name);
            const Matrix& expected = m.kind == Kind::fwa   ? fwa_table
                                     : m.kind == Kind::fwg ? fwg_table
                                                           : searches;
            std::ostringstream trace;
            const auto module = make_module(m.kind, trace);
            std::uint32_t counter = 0;
            if (m.kind == Kind::spdial_trace) {
                EXPECT_THROW(one_pass(*module, n, arcs, counter), InputError);
                continue;
            }
            const DistanceTable table = one_pass(*module, n, arcs, counter);
            std::uint64_t sum = 0;
            for (std::int32_t s = 1; s <= n; ++s) {
                for (std::int32_t t = 1; t <= n; ++t) {
                    EXPECT_EQ(table.row(s)[t], expected[s][t]) << s << " -> " << t;
                    sum += expected[s][t] != INF ? static_cast<std::uint64_t>(expected[s][t]) : 0;
                }
            }
            EXPECT_EQ(sum_finite(table), static_cast<std::uint32_t>(sum % two_to_32));
            if (m.kind == Kind::fwa) {
                EXPECT_EQ(counter, fwa_count);
            } else if (m.kind == Kind::fwg) {
                EXPECT_EQ(counter, fwg_count);
            }
        }
    }
}

}  // namespace
}  // namespace apsp

// The Floyd-Warshall triple loops against the plain k-i-j loops, table and count, on seeded
// random tables, in every instruction-set version this processor runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "algorithms/fw_loops.h"
#include "algorithms/plain/plain_passes.h"

namespace apsp {
namespace {

// INF for these tables. The random entries include INF - 1, 2 * INF + 2 and pairs whose sums
// straddle INF.
constexpr std::int32_t kInf = 9999999;
// The whole-table comparisons catch any write to row or column 0.
constexpr std::int32_t kMarker = 123456;  // rows and columns 0 hold it; nothing may change it

using Table = std::vector<std::int32_t>;

// How the off-diagonal entries of a random table are drawn.
enum class Weights {
    small,     // 0..100, zeros included
    mixed,     // 1..1000 with INF - 1, 2 * INF + 2 and values near INF / 2 mixed in
    near_max,  // near 2147483647, where only the unsigned sum of two entries is exact
};

struct TableCase {
    const char* name;
    double arc_share;  // share of off-diagonal entries that are not INF
    Weights weights;
};

// Builds an (n + 1) by (n + 1) table indexed i * s + j. Row and column 0 hold kMarker and the
// diagonal holds 0. Every other entry gets a drawn weight with probability arc_share, else kInf.
// mt19937 makes the same seed give the same table.
Table random_table(std::uint32_t seed, std::int32_t n, const TableCase& c) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const std::int32_t s = n + 1;
    Table t(static_cast<std::size_t>(s) * s, kInf);
    for (std::int32_t i = 0; i <= n; ++i) {
        for (std::int32_t j = 0; j <= n; ++j) {
            std::int32_t& e = t[static_cast<std::size_t>(i) * s + j];
            if (i == 0 || j == 0) {
                e = kMarker;
            } else if (i == j) {
                e = 0;
            } else if (share(rng) < c.arc_share) {
                switch (c.weights) {
                    case Weights::small:
                        e = static_cast<std::int32_t>(rng() % 101);
                        break;
                    case Weights::mixed: {
                        // Pick 0 gives INF - 1 and pick 1 an entry above INF. Pick 2 gives one of
                        // 4999999..5000001, whose pairwise sums 9999998..10000002 straddle INF.
                        // Picks 3..19 give 1..1000.
                        const std::int32_t pick = static_cast<std::int32_t>(rng() % 20);
                        e = pick == 0   ? kInf - 1
                            : pick == 1 ? 2 * kInf + 2
                            : pick == 2 ? kInf / 2 + static_cast<std::int32_t>(rng() % 3)
                                        : 1 + static_cast<std::int32_t>(rng() % 1000);
                        break;
                    }
                    case Weights::near_max:
                        // The result is either 2147483644..2147483647 or 1073741821..1073741824.
                        // Two such entries overflow a signed 32-bit sum but fit unsigned, up to
                        // 4294967294.
                        e = 2147483647 - static_cast<std::int32_t>(rng() % 4) -
                            (rng() % 2 == 0 ? 0 : 1073741823);
                        break;
                }
            }
        }
    }
    return t;
}

// Keeps only the versions fw_code_available reports, baseline first.
std::vector<FwCode> runnable_codes() {
    std::vector<FwCode> codes;
    for (FwCode code : {FwCode::baseline, FwCode::avx2, FwCode::avx512}) {
        if (fw_code_available(code)) {
            codes.push_back(code);
        }
    }
    return codes;
}

const char* code_name(FwCode code) {
    switch (code) {
        case FwCode::avx512:
            return "avx512";
        case FwCode::avx2:
            return "avx2";
        case FwCode::baseline:
            break;
    }
    return "baseline";
}

// Sizes around the vector width (16), the tile width (64) and the block of k's (128).
const std::int32_t kSizes[] = {0,  1,   2,   3,   15,  16,  17,  31,  63,  64, 65,
                               97, 127, 128, 129, 143, 191, 255, 256, 257, 300};

const TableCase kCases[] = {
    {"dense small weights", 0.9, Weights::small},
    {"sparse small weights", 0.02, Weights::small},
    {"very sparse", 0.003, Weights::small},
    {"mixed with INF - 1 and 2 INF + 2", 0.3, Weights::mixed},
    {"sparse mixed", 0.03, Weights::mixed},
    {"near 2147483647", 0.5, Weights::near_max},
};

// For every weight case and size, the plain loops give the expected table and count. Every
// runnable version must match both, for fwa and for fwg, starting from the same table.
TEST(FwLoopsTest, EveryVersionMatchesThePlainLoops) {
    const std::uint32_t base_seed = 20240607;
    // The base seed is printed so the log shows it beside each failing seed.
    std::printf("seed base %u\n", base_seed);
    const std::vector<FwCode> codes = runnable_codes();
    for (const TableCase& c : kCases) {
        for (const std::int32_t n : kSizes) {
            // Seeds differ by size: n = 16 gives 20240607 + 16 * 7919 = 20367311.
            const std::uint32_t seed = base_seed + static_cast<std::uint32_t>(n) * 7919u;
            const Table start = random_table(seed, n, c);
            Table expected_a = start;
            const std::uint32_t count_a = plain::fwa_loop(expected_a.data(), n);
            Table expected_g = start;
            const std::uint32_t count_g = plain::fwg_loop(expected_g.data(), n);
            for (const FwCode code : codes) {
                SCOPED_TRACE(std::string(code_name(code)) + ", " + c.name +
                             ", n = " + std::to_string(n) + ", seed " + std::to_string(seed));
                Table got = start;
                EXPECT_EQ(fwa_triple_loop_with(code, got.data(), n), count_a) << "fwa";
                EXPECT_TRUE(got == expected_a) << "fwa table differs";
                // got is reset because the fwa run changed it in place.
                got = start;
                EXPECT_EQ(fwg_triple_loop_with(code, got.data(), n), count_g) << "fwg";
                EXPECT_TRUE(got == expected_g) << "fwg table differs";
            }
        }
    }
}

// fwa_triple_loop and fwg_triple_loop must agree with the plain loops on a 150-node table, and
// best_fw_code must name a version this processor runs.
TEST(FwLoopsTest, DefaultEntryPointsUseTheBestVersion) {
    const TableCase c = {"mixed", 0.2, Weights::mixed};
    const std::int32_t n = 150;
    const Table start = random_table(77, n, c);
    Table expected = start;
    Table got = start;
    EXPECT_EQ(fwa_triple_loop(got.data(), n), plain::fwa_loop(expected.data(), n));
    EXPECT_EQ(got, expected);
    expected = start;
    got = start;
    EXPECT_EQ(fwg_triple_loop(got.data(), n), plain::fwg_loop(expected.data(), n));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fw_code_available(best_fw_code()));
}

// The rules' corner cases on a 3-node table, where the count and entry are known by hand:
// the plain loops and every version.
TEST(FwLoopsTest, GuardsOnInfAndEntriesAboveInf) {
    const struct {
        const char* name;
        std::int32_t d12, d23, d13, d32;
        std::uint32_t fwa_count;
        std::int32_t fwa_d13;
        std::uint32_t fwg_count;
        std::int32_t fwg_d13;
    } cases[] = {
        {"legs adding up to INF", 1, kInf - 1, kInf, kInf, 0, kInf, 1, kInf},
        {"legs of INF - 1", kInf - 1, kInf - 1, kInf, kInf, 0, kInf, 1, kInf},
        {"INF leg below an entry above INF", kInf, 5, 2 * kInf + 2, kInf, 0, 2 * kInf + 2, 0,
         kInf + 5},
        {"legs near 2147483647 do not wrap", 2147483647, 2147483647, kInf, kInf, 0, kInf, 1, kInf},
        {"zero legs", 0, 0, 7, kInf, 1, 0, 1, 0},
        // Two largest finite entries just below INF together, and reaching it: fwg's rule
        // is fwa's only in the first case.
        {"legs adding up to INF - 1", 4999999, 4999999, kInf, kInf, 1, kInf - 1, 1, kInf - 1},
        {"legs of INF / 2 + 1 adding up to INF", 5000000, 4999999, kInf, kInf, 0, kInf, 1, kInf},
    };
    // With "zero legs", 0 + 0 lowers d13 from 7 to 0 with one count in both. 4999999 + 4999999 =
    // 9999998 = INF - 1 is taken by both. 5000000 + 4999999 reaches INF: fwa counts nothing, while
    // fwg counts one and d13 stays INF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 4 by 4 table: row and column 0 marked, diagonal 0, d21 and d31 INF. So d13, at index 1
        // * 4 + 3, can only drop through node 2.
        const Table start = {kMarker, kMarker, kMarker, kMarker, kMarker, 0,    c.d12, c.d13,
                             kMarker, kInf,    0,       c.d23,   kMarker, kInf, c.d32, 0};
        Table plain_d = start;
        EXPECT_EQ(plain::fwa_loop(plain_d.data(), 3), c.fwa_count) << "plain";
        EXPECT_EQ(plain_d[1 * 4 + 3], c.fwa_d13) << "plain";
        Table plain_g = start;
        EXPECT_EQ(plain::fwg_loop(plain_g.data(), 3), c.fwg_count) << "plain";
        EXPECT_EQ(plain_g[1 * 4 + 3], c.fwg_d13) << "plain";
        for (const FwCode code : runnable_codes()) {
            SCOPED_TRACE(code_name(code));
            Table d = start;
            EXPECT_EQ(fwa_triple_loop_with(code, d.data(), 3), c.fwa_count);
            EXPECT_EQ(d[1 * 4 + 3], c.fwa_d13);
            Table g = start;
            EXPECT_EQ(fwg_triple_loop_with(code, g.data(), 3), c.fwg_count);
            EXPECT_EQ(g[1 * 4 + 3], c.fwg_d13);
        }
    }
}

}  // namespace
}  // namespace apsp

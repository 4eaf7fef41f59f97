// Statements across networks on synthetic samples: Student's t against its tables, a family's
// findings over instances worked by hand (multiples, wins, ranges, orders that differ, wrong
// sums), and the per-program verdicts of a diff simulated at the quick study's sample counts:
// unchanged runs, a 5 % change of one program, a machine that moved for a stretch and a change
// of every program. Every random draw is seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/compare/stats/findings.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::stats {
namespace {

double normal_draw(SplitMix64& rng) {
    double sum = 0;
    for (int i = 0; i < 12; ++i) {
        sum += next_unit(rng);
    }
    return sum - 6;
}

// A steady machine's skewed noise (as in test_statistics.cpp): 2 % lognormal times 1 plus an
// exponential tail of mean 3 %.
std::vector<double> skewed_samples(SplitMix64& rng, int count, double base) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const double tail = -std::log(1 - next_unit(rng));
        samples.push_back(base * std::exp(0.02 * normal_draw(rng)) * (1 + 0.03 * tail));
    }
    return samples;
}

TEST(StatisticsStudentT, QuantilesAgainstTheTables) {
    struct Case {
        double p;
        double df;
        double t;
    };
    for (const Case& c :
         {Case{0.975, 1, 12.7062}, Case{0.975, 7, 2.3646}, Case{0.995, 30, 2.7500},
          Case{0.9975, 7, 4.0293}, Case{0.95, 2.5, 2.5582}, Case{0.975, 1e6, 1.9600}}) {
        SCOPED_TRACE(std::to_string(c.p) + " df " + std::to_string(c.df));
        EXPECT_NEAR(student_t_quantile(c.p, c.df), c.t, 2e-4);
        EXPECT_NEAR(student_t_quantile(1 - c.p, c.df), -c.t, 2e-4);
        EXPECT_NEAR(student_t_cdf(c.t, c.df), c.p, 1e-5);
    }
    EXPECT_DOUBLE_EQ(student_t_cdf(0, 3), 0.5);
    EXPECT_THROW(student_t_quantile(1, 3), std::invalid_argument);
    EXPECT_THROW(student_t_cdf(1, 0), std::invalid_argument);
}

// Cells of three samples spread ±1 % around `median`.
InstanceCell cell(double median, bool wrong = false) {
    return {{median * 0.99, median, median * 1.01}, wrong};
}

TEST(StatisticsFamily, MultiplesWinsRangesAndOrders) {
    // Programs: 0 fast everywhere; 1 twice as slow; 2 faster than 1 on one instance and slower
    // on another; 3 wrong sums with the lowest times; 4 no time on the second instance.
    const std::vector<std::vector<InstanceCell>> cells = {
        {cell(1.0), cell(2.0), cell(1.5), cell(0.1, true), cell(4.0)},
        {cell(1.0), cell(2.2), cell(3.0), cell(0.1, true), InstanceCell{}},
        {cell(1.1), cell(2.2), cell(2.0), cell(0.1, true), cell(4.4)},
    };
    const FamilyFinding f = family_finding(cells);
    EXPECT_EQ(f.instances, 3);
    ASSERT_EQ(f.programs.size(), 5u);
    const auto of = [&](int program) {
        return *std::find_if(f.programs.begin(), f.programs.end(),
                             [&](const ProgramFinding& p) { return p.program == program; });
    };
    // The wrong program reads faster than the fastest but is never it nor the reference.
    EXPECT_EQ(f.programs.front().program, 3);
    EXPECT_TRUE(of(3).wrong);
    EXPECT_EQ(of(3).wins, 0);
    EXPECT_EQ(of(0).wins, 3);
    EXPECT_DOUBLE_EQ(of(0).ratio, 1);
    EXPECT_NEAR(of(1).ratio, std::cbrt(2.0 * 2.2 * 2.0), 1e-12);
    EXPECT_NEAR(of(1).range.low, 2.0, 1e-12);
    EXPECT_NEAR(of(1).range.high, 2.2, 1e-12);
    EXPECT_EQ(of(4).instances, 2);
    for (const ProgramFinding& p : f.programs) {
        SCOPED_TRACE(p.program);
        EXPECT_LE(p.interval.low, p.ratio * 1.0001);
        EXPECT_GE(p.interval.high, p.ratio * 0.9999);
    }
    // 2 against 1: faster, slower, tied: their order is no finding; 0 against 1 is.
    EXPECT_EQ(of(2).order_varies, std::vector<int>{1});
    EXPECT_EQ(of(1).order_varies, std::vector<int>{2});
    EXPECT_TRUE(of(0).order_varies.empty());

    // Against a chosen program: ratios to it and wins where faster and apart from it.
    FamilyOptions against_1;
    against_1.reference = 1;
    const FamilyFinding r = family_finding(cells, against_1);
    const auto in_r = [&](int program) {
        return *std::find_if(r.programs.begin(), r.programs.end(),
                             [&](const ProgramFinding& p) { return p.program == program; });
    };
    EXPECT_DOUBLE_EQ(in_r(1).ratio, 1);
    EXPECT_EQ(in_r(0).wins, 3);
    EXPECT_EQ(in_r(2).wins, 2);
    EXPECT_EQ(in_r(4).wins, 0);
    EXPECT_NEAR(in_r(0).ratio, std::cbrt(1 / 2.0 * 1 / 2.2 * 1.1 / 2.2), 1e-12);

    // A wrong reference gives no multiples.
    FamilyOptions against_wrong;
    against_wrong.reference = 3;
    EXPECT_TRUE(family_finding(cells, against_wrong).programs.empty());
    EXPECT_THROW(family_finding({}), std::invalid_argument);
    EXPECT_THROW(family_finding({{cell(1)}, {cell(1), cell(2)}}), std::invalid_argument);
}

// The interval carries the spread between instances: a program whose multiple is 2, 3 and 4.5
// on three instances gets an interval that reaches past both neighbours of the mean, while a
// program steady over the instances gets a narrow one.
TEST(StatisticsFamily, IntervalCarriesTheSpreadBetweenInstances) {
    SplitMix64 rng{36};
    std::vector<std::vector<InstanceCell>> cells;
    for (const double spread : {2.0, 3.0, 4.5}) {
        cells.push_back({{skewed_samples(rng, 10, 1e-3)},
                         {skewed_samples(rng, 10, 1e-3 * spread)},
                         {skewed_samples(rng, 10, 1.5e-3)}});
    }
    const FamilyFinding f = family_finding(cells);
    const ProgramFinding& varied = f.programs[2];
    const ProgramFinding& steady = f.programs[1];
    ASSERT_EQ(varied.program, 1);
    ASSERT_EQ(steady.program, 2);
    EXPECT_LT(varied.interval.low, 2.6);
    EXPECT_GT(varied.interval.high, 3.6);
    EXPECT_GT(steady.interval.low, 1.4);
    EXPECT_LT(steady.interval.high, 1.65);
    // Seeded: the same cells give the same interval.
    EXPECT_EQ(family_finding(cells).programs[2].interval.low, varied.interval.low);
}

// The quick study's shape: 27 networks (nine families, three instances each), nine programs
// with the sample counts a quick study ends with (a quick study of 2026-12-13: the LIFO
// searches stop at 3, fwa_batch and fwg near 6, the rest at the cap of 7).
const std::vector<int> quick_counts = {7, 7, 3, 3, 7, 7, 7, 6, 6};
constexpr int quick_networks = 27;

// Pairs of runs of that shape over `networks` networks; `change(network, program)` multiplies
// the new run's times.
template <typename Change>
std::vector<SamplePair> quick_pairs(SplitMix64& rng, const Change& change,
                                    int networks = quick_networks) {
    std::vector<SamplePair> pairs;
    for (int network = 0; network < networks; ++network) {
        for (int program = 0; program < 9; ++program) {
            const double base = 1e-3 * (1 + program) * (1 + 0.3 * (network % 9));
            const int n = quick_counts[static_cast<std::size_t>(program)];
            pairs.push_back({skewed_samples(rng, n, base),
                             skewed_samples(rng, n, base * change(network, program)), network});
        }
    }
    return pairs;
}

// The networks' families: network k is an instance of family k % families.
std::vector<ProgramChange> verdicts(const std::vector<SamplePair>& pairs,
                                    CommonChange common = CommonChange::programs,
                                    int families = 9) {
    std::vector<int> programs;
    std::vector<int> family;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        programs.push_back(static_cast<int>(i % 9));
        family.push_back(pairs[i].group % families);
    }
    return program_changes(program_log_changes(diff_runs(pairs), programs, family, common));
}

bool changed(const ProgramChange& c) {
    return c.verdict == Verdict::faster || c.verdict == Verdict::slower;
}

// Unchanged runs give a program verdict in at most 5 % of diffs (the level, family-wise over
// the nine programs): on a steady machine; on one whose speed in the new run differs from
// network to network by 8 % (a busy machine: each network's programs run interleaved in one
// stretch); and on one that, besides, moves the cache-bound programs by 8 % per family (as
// identical quick studies show: a program's instances of one family move together). A 5 %
// slowdown of one program on every network is found in at least 80 % of the diffs over the
// quick study's 27 networks, whether the program took seven samples a cell or three, on
// either machine: each network's factor takes the machine out. Over eight networks (one
// instance of eight families) it is found at seven samples too, and at three in about
// seven of ten: a cell of three samples a side is noisier and eight families leave Student's
// t few degrees of freedom.
TEST(StatisticsProgramDiff, LevelAndPowerAtTheQuickStudysCounts) {
    SplitMix64 rng{3605};
    // The new run's machine on each network: 1, or a draw with a spread of `drift`.
    const auto machine = [&](int networks, double drift) {
        std::vector<double> speed;
        for (int network = 0; network < networks; ++network) {
            speed.push_back(std::exp(drift * normal_draw(rng)));
        }
        return speed;
    };
    // The machine in the new run: on each network (drift), and for the programs that move
    // with the machine's caches (the LIFO searches and the Floyd-Warshall codes, 2, 3, 6, 7
    // and 8 here) on each family alike (by_kind), as measured between identical quick studies.
    struct Machine {
        double drift;
        double by_kind;
    };
    for (const Machine m : {Machine{0, 0}, Machine{0.08, 0}, Machine{0.08, 0.08}}) {
        int false_diffs = 0;
        for (int run = 0; run < 400; ++run) {
            const std::vector<double> speed = machine(quick_networks, m.drift);
            std::vector<double> kind(9 * 9);
            for (double& k : kind) {
                k = std::exp(m.by_kind * normal_draw(rng));
            }
            const auto changes = verdicts(quick_pairs(rng, [&](int network, int program) {
                const bool moves = program == 2 || program == 3 || program >= 6;
                return speed[network] * (moves ? kind[(network % 9) * 9 + program] : 1.0);
            }));
            false_diffs += std::any_of(changes.begin(), changes.end(), changed);
        }
        // 5 % and three standard deviations.
        EXPECT_LE(false_diffs, 20 + 3 * 4) << "of 400 diffs, machine spread " << m.drift
                                           << " by network, " << m.by_kind << " by kind and family";
    }
    struct Case {
        int networks;
        int program;
        double drift;
        int at_least;  // of 200
    };
    for (const Case c : {Case{27, 1, 0, 160}, Case{27, 2, 0, 160}, Case{27, 1, 0.08, 160},
                         Case{27, 2, 0.08, 160}, Case{8, 1, 0, 160}, Case{8, 2, 0, 130}}) {
        SCOPED_TRACE(std::to_string(c.networks) + " networks, machine spread " +
                     std::to_string(c.drift) + ", the changed program takes " +
                     std::to_string(quick_counts[static_cast<std::size_t>(c.program)]) +
                     " samples");
        int found = 0;
        int others = 0;
        for (int run = 0; run < 200; ++run) {
            const std::vector<double> speed = machine(c.networks, c.drift);
            const auto changes =
                verdicts(quick_pairs(
                             rng,
                             [&](int network, int p) {
                                 return speed[network] * (p == c.program ? 1.05 : 1.0);
                             },
                             c.networks),
                         CommonChange::programs, std::min(c.networks, 9));
            for (std::size_t p = 0; p < changes.size(); ++p) {
                if (static_cast<int>(p) == c.program) {
                    found += changes[p].verdict == Verdict::slower;
                    EXPECT_NEAR(changes[p].ratio, 1.05, 0.04);
                } else {
                    others += changed(changes[p]);
                }
            }
        }
        EXPECT_GE(found, c.at_least) << "of 200";
        EXPECT_LE(others, 10) << "of 1600";
    }
}

// A machine slower by 25 % on three networks' stretch is the machine's: no program reads
// changed. Every program 10 % slower everywhere is every program's on one machine, and the
// machine's when the runs come from different machines.
TEST(StatisticsProgramDiff, MachineStretchAgainstEveryProgram) {
    SplitMix64 rng{39};
    const auto stretch =
        quick_pairs(rng, [](int network, int) { return network < 3 ? 1.25 : 1.0; });
    for (const ProgramChange& c : verdicts(stretch)) {
        EXPECT_EQ(c.verdict, Verdict::same);
    }
    const auto everything = quick_pairs(rng, [](int, int) { return 1.10; });
    const RunDiff diff = diff_runs(everything);
    EXPECT_TRUE(diff.factor.moved_together);
    for (const ProgramChange& c : verdicts(everything, CommonChange::programs)) {
        EXPECT_EQ(c.verdict, Verdict::slower);
        EXPECT_NEAR(c.ratio, 1.10, 0.03);
    }
    for (const ProgramChange& c : verdicts(everything, CommonChange::machine)) {
        EXPECT_EQ(c.verdict, Verdict::same);
    }
}

// A program's value per family is the mean over its instances of log(shift / the median of
// its network's shifts); a cell's ratio of medians is not read. Network 2 has too few cells
// for a factor of its own and is read against 1.
TEST(StatisticsProgramDiff, ValuesAreFamilyMeansOfShiftsAgainstTheNetwork) {
    RunDiff diff;
    const auto cell = [](int group, double shift, bool own) {
        CellDiff c;
        c.group = group;
        c.shift = shift;
        c.ratio = 7;  // not read
        c.network_factor = own ? 1.1 : 0;
        return c;
    };
    std::vector<int> programs;
    std::vector<int> families;
    for (int network = 0; network < 2; ++network) {  // family 0: networks 0 and 1
        for (int p = 0; p < 6; ++p) {
            diff.cells.push_back(
                cell(network, (network == 0 ? 1.1 : 1.2) * (p == 0 ? 1.05 : 1), true));
            programs.push_back(p);
            families.push_back(0);
        }
    }
    diff.cells.push_back(cell(2, 1.3, false));  // family 1: network 2, program 0 only
    programs.push_back(0);
    families.push_back(1);
    const auto values = program_log_changes(diff, programs, families, CommonChange::programs);
    ASSERT_EQ(values.size(), 6u);
    ASSERT_EQ(values[0].size(), 2u);
    EXPECT_NEAR(values[0][0], std::log(1.05), 1e-12);
    EXPECT_NEAR(values[0][1], std::log(1.3), 1e-12);
    ASSERT_EQ(values[1].size(), 1u);
    EXPECT_NEAR(values[1][0], 0, 1e-12);
    EXPECT_THROW(program_log_changes(diff, programs, {0}, CommonChange::programs),
                 std::invalid_argument);
}

TEST(StatisticsProgramDiff, TooFewNetworksAndBadInput) {
    const auto changes = program_changes({{0.1, 0.1}, {0.10, 0.11, 0.10}, {}});
    EXPECT_EQ(changes[0].verdict, Verdict::too_few_samples);
    EXPECT_EQ(changes[1].verdict, Verdict::slower);
    EXPECT_EQ(changes[2].verdict, Verdict::too_few_samples);
    EXPECT_DOUBLE_EQ(changes[1].adjusted_confidence, 1 - 0.05 / 3);
    EXPECT_THROW(program_changes({{std::nan("")}}), std::invalid_argument);
    ProgramDiffOptions bad;
    bad.confidence = 1;
    EXPECT_THROW(program_changes({{0.1}}, bad), std::invalid_argument);
    // One cell alone never says that every cell moved together.
    EXPECT_FALSE(run_factor({1.3}, 0.95, 0.05).moved_together);
    EXPECT_TRUE(run_factor({1.3, 1.31, 1.29, 1.3, 1.32, 1.3}, 0.95, 0.05).moved_together);
}

TEST(StatisticsProgramDiff, FamilyShiftWelch) {
    const FamilyShift none = family_shift({0.0, 0.1, -0.1}, {0.0, 0.1, -0.1}, 0.95);
    EXPECT_DOUBLE_EQ(none.log_change, 0);
    EXPECT_TRUE(none.reached);
    EXPECT_LT(none.interval.low, 1);
    EXPECT_GT(none.interval.high, 1);
    // Means 0 and 0.3, each variance 0.01 over 3: error 0.0816, df 4, t 2.776.
    const FamilyShift up = family_shift({-0.1, 0.0, 0.1}, {0.2, 0.3, 0.4}, 0.95);
    EXPECT_NEAR(up.log_change, 0.3, 1e-12);
    EXPECT_NEAR(std::log(up.interval.low), 0.3 - 2.7764 * std::sqrt(0.02 / 3), 1e-3);
    EXPECT_FALSE(family_shift({0.1}, {0.2, 0.3}, 0.95).reached);
    EXPECT_FALSE(family_shift({}, {0.2}, 0.95).reached);
}

}  // namespace
}  // namespace apsp::stats

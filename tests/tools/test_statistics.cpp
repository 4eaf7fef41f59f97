// The statistics module on synthetic samples: the rule for seconds per iteration, medians
// and their order-statistic intervals checked against the binomial coverage by hand,
// outliers, the sampling rule, the interleaved order, ties, and the diff of two runs: known
// shifts found, unchanged runs left alone, the run-wide factor. Every random draw is seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/compare/stats/cells.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::stats {
namespace {

// Approximately standard normal: the sum of twelve uniform draws less 6.
double normal_draw(SplitMix64& rng) {
    double sum = 0;
    for (int i = 0; i < 12; ++i) {
        sum += next_unit(rng);
    }
    return sum - 6;
}

// Timing-like samples around `base`: lognormal noise of spread `sigma`, and with chance
// `spell` a slow spell that makes a sample 30 % slower.
std::vector<double> timing_samples(SplitMix64& rng, int count, double base, double sigma,
                                   double spell) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        double x = base * std::exp(sigma * normal_draw(rng));
        if (next_unit(rng) < spell) {
            x *= 1.3;
        }
        samples.push_back(x);
    }
    return samples;
}

// Skewed samples around `base`, as timing noise is when the machine is steady: 2 %
// lognormal noise times 1 plus an exponential tail of mean 3 % (the machine only ever takes
// time away).
std::vector<double> skewed_samples(SplitMix64& rng, int count, double base) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const double tail = -std::log(1 - next_unit(rng));
        samples.push_back(base * std::exp(0.02 * normal_draw(rng)) * (1 + 0.03 * tail));
    }
    return samples;
}

SampleSummary summary_of(double median, double low, double high) {
    SampleSummary s;
    s.count = 5;
    s.median = median;
    s.interval = {low, high};
    s.min = low;
    return s;
}

TEST(StatisticsPerIteration, OneRuleForZeroTimesAndFailures) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        long iterations;
        bool succeeded;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {2.0, 4, true, 0.5},           {0.001, 1, true, 0.001},      {0.0, 10, true, std::nullopt},
        {1.0, 5, false, std::nullopt}, {1.0, 0, true, std::nullopt}, {-1.0, 5, true, std::nullopt},
        {nan, 5, true, std::nullopt},  {inf, 5, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s / " + std::to_string(c.iterations));
        EXPECT_EQ(seconds_per_iteration(c.seconds, c.iterations, c.succeeded), c.expected);
    }
}

TEST(StatisticsMedian, SmallTables) {
    EXPECT_EQ(median({5}), 5);
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(median({2, 2, 9, 1, 2, 7}), 2);
    EXPECT_THROW(median({}), std::invalid_argument);

    const SampleSummary s = summarize({1.0, 1.2, 1.1, 0.9, 1.0});
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.median, 1.0);
    EXPECT_EQ(s.min, 0.9);
    // mean 1.04; squared deviations sum to 0.052; sd sqrt(0.052 / 4).
    EXPECT_NEAR(s.cv, std::sqrt(0.013) / 1.04, 1e-12);
    // Five samples cannot reach 95 %: [min, max] with its 93.75 %.
    EXPECT_EQ(s.interval.low, 0.9);
    EXPECT_EQ(s.interval.high, 1.2);
    EXPECT_EQ(s.confidence, 0.9375);
    EXPECT_EQ(summarize({0.25}).cv, 0);

    // Ten samples, given out of order: ranks 2 and 9.
    const SampleSummary ten = summarize({7, 3, 10, 1, 5, 2, 9, 4, 8, 6});
    EXPECT_EQ(ten.median, 5.5);
    EXPECT_EQ(ten.interval.low, 2);
    EXPECT_EQ(ten.interval.high, 9);

    for (const std::vector<double>& bad : std::vector<std::vector<double>>{
             {}, {1, 0}, {1, -2}, {1, std::numeric_limits<double>::quiet_NaN()}}) {
        EXPECT_THROW(summarize(bad), std::invalid_argument);
    }
    EXPECT_THROW(summarize({1, 2}, 1.0), std::invalid_argument);
}

// Coverage of [k, n + 1 - k] is 1 - 2 P(B <= k - 1), B ~ Binomial(n, 1/2); the sums of
// binomial coefficients below are written out by hand.
TEST(StatisticsMedianRanks, CoverageAgainstTheBinomialByHand) {
    struct Case {
        int count;
        double confidence;
        int low;
        int high;
        double coverage;
    };
    const Case cases[] = {
        {1, 0.95, 1, 1, 0.0},
        {3, 0.95, 1, 3, 1 - 2.0 / 8},   // 75 %: the best three samples can do
        {4, 0.95, 1, 4, 1 - 2.0 / 16},  // 87.5 %
        {5, 0.95, 1, 5, 1 - 2.0 / 32},  // 93.75 %
        {6, 0.95, 1, 6, 1 - 2.0 / 64},  // 96.9 %: the first count that reaches 95 %
        {3, 0.75, 1, 3, 0.75},          // exactly attained
        // n = 10: P(B <= 1) = 11/1024, P(B <= 2) = 56/1024, P(B <= 3) = 176/1024.
        {10, 0.95, 2, 9, 1 - 22.0 / 1024},
        {10, 0.85, 3, 8, 1 - 112.0 / 1024},
        {10, 0.60, 4, 7, 1 - 352.0 / 1024},
        // n = 20: P(B <= 5) = (1 + 20 + 190 + 1140 + 4845 + 15504) / 2^20 = 21700 / 2^20;
        // adding C(20, 6) = 38760 gives 60460 / 2^20, which would leave 88.5 %.
        {20, 0.95, 6, 15, 1 - 43400.0 / 1048576},
        {20, 0.88, 7, 14, 1 - 120920.0 / 1048576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.count) + " at " + std::to_string(c.confidence));
        const RankInterval r = median_ranks(c.count, c.confidence);
        EXPECT_EQ(r.low, c.low);
        EXPECT_EQ(r.high, c.high);
        EXPECT_NEAR(r.coverage, c.coverage, 1e-12);
    }
    // Thousands of samples: no term underflows, the ranks stay symmetric and about
    // 1.96 sqrt(n) apart, and the coverage just reaches 95 %.
    const RankInterval big = median_ranks(5000, 0.95);
    EXPECT_EQ(big.low + big.high, 5001);
    EXPECT_NEAR(big.high - big.low, 1.96 * std::sqrt(5000.0), 3);
    EXPECT_GE(big.coverage, 0.95);
    EXPECT_LT(big.coverage, 0.96);

    EXPECT_THROW(median_ranks(0, 0.95), std::invalid_argument);
    EXPECT_THROW(median_ranks(5, 0), std::invalid_argument);
    EXPECT_THROW(median_ranks(5, 1), std::invalid_argument);
}

TEST(StatisticsOutliers, ModifiedZScore) {
    struct Case {
        const char* what;
        std::vector<double> samples;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"a slow sample", {1, 1.01, 0.99, 1.02, 0.98, 1.5}, {0, 0, 0, 0, 0, 1}},
        {"a fast sample", {1, 1.01, 0.99, 1.02, 0.98, 0.5}, {0, 0, 0, 0, 0, 1}},
        {"within 3.5", {1, 1.01, 0.99, 1.02, 0.98, 1.05}, {0, 0, 0, 0, 0, 0}},
        // MAD 0: the mean absolute deviation (0.4) scales instead; z = 4 / 0.501 > 3.5.
        {"MAD 0, one far", {1, 1, 1, 1, 1, 1, 1, 1, 1, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // MAD 0 from the clock's steps: z = 0.001 / (1.253314 * 0.001 / 3) = 2.4.
        {"MAD 0, one step", {0.050, 0.050, 0.051}, {0, 0, 0}},
        {"all equal", {2, 2, 2, 2}, {0, 0, 0, 0}},
        // Far out by z, but within 1 % of the median.
        {"tight", {1.0, 1.0001, 0.9999, 1.0002, 0.9998, 1.005}, {0, 0, 0, 0, 0, 0}},
        {"one sample", {3}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outliers(c.samples), c.expected);
        EXPECT_EQ(summarize(c.samples).outlier, c.expected);
    }
}

TEST(StatisticsSamplingRule, StopsAtTargetCapOrBudget) {
    const std::vector<double> six_equal(6, 1.0);
    const std::vector<double> six_wide = {0.9, 1.0, 1.1, 0.95, 1.05, 1.0};
    // 20 samples: ranks 6 and 15 of 0.98, 0.99, 1.00, 1.01, 1.02 (four each) lie at 0.99
    // and 1.01, within the 3 % target.
    std::vector<double> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(0.98 + 0.01 * (i % 5));
    }
    SamplingRule capped;
    capped.max_samples = 6;
    SamplingRule fixed4;
    fixed4.min_samples = fixed4.max_samples = 4;
    SamplingRule loose;
    loose.target_half_width = 0.2;
    struct Case {
        const char* what;
        std::vector<double> samples;
        SamplingRule rule;
        double spent;
        bool expected;
    };
    const Case cases[] = {
        {"no sample", {}, {}, 0, true},
        {"below the minimum", {1, 1}, {}, 0, true},
        {"below the minimum, budget spent", {1, 1}, {}, 100, true},
        {"three equal: 75 % only", {1, 1, 1}, {}, 0, true},
        {"six equal: 96.9 %, width 0", six_equal, {}, 0, false},
        {"six spread 10 %", six_wide, {}, 0, true},
        {"six spread 10 %, loose target", six_wide, loose, 0, false},
        {"six spread 10 %, at the cap", six_wide, capped, 0, false},
        {"six spread 10 %, budget spent", six_wide, {}, 2.0, false},
        {"twenty within target", twenty, {}, 0, false},
        {"fixed 4, three taken", {1, 2, 3}, fixed4, 0, true},
        {"fixed 4, four taken", {1, 2, 3, 4}, fixed4, 0, false},
        {"a reading of 0, three taken", {1, 0, 1}, {}, 0, false},
        {"a reading of 0, below the minimum", {0, 1}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(needs_more_samples(c.samples, c.rule, c.spent), c.expected);
    }
    const SamplingRule rule;
    EXPECT_TRUE(too_wide(summarize(six_wide), rule));
    EXPECT_FALSE(too_wide(summarize({1, 1, 1}), rule));  // narrow, though only 75 %
    EXPECT_FALSE(meets_target(summarize({1, 1, 1}), rule));
    EXPECT_TRUE(meets_target(summarize(twenty), rule));

    SamplingRule bad;
    bad.min_samples = 0;
    EXPECT_THROW(needs_more_samples({1}, bad, 0), std::invalid_argument);
    bad.min_samples = 5;
    bad.max_samples = 4;
    EXPECT_THROW(needs_more_samples({1}, bad, 0), std::invalid_argument);
}

TEST(StatisticsOrder, RoundsAreShuffledFromTheSeed) {
    using Order = std::vector<int>;
    SplitMix64 rng{3};
    EXPECT_EQ(next_round({false, false}, rng), Order{});
    EXPECT_EQ(next_round({}, rng), Order{});
    EXPECT_EQ(next_round({false, true, false}, rng), Order{1});
    // Only the cells that want a sample, each once.
    Order round = next_round({true, false, true, true}, rng);
    std::sort(round.begin(), round.end());
    EXPECT_EQ(round, (Order{0, 2, 3}));
    // The seed repeats the order; every cell takes every place about equally often.
    SplitMix64 first{99};
    SplitMix64 again{99};
    int first_place[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4000; ++r) {
        const Order order = next_round({true, true, true, true}, first);
        EXPECT_EQ(order, next_round({true, true, true, true}, again));
        ++first_place[order[0]];
    }
    for (const int count : first_place) {
        EXPECT_NEAR(count, 1000, 120);  // about 4 standard deviations
    }
    EXPECT_EQ(shuffled(0, rng), Order{});
    EXPECT_EQ(shuffled(1, rng), Order{0});
}

// A runner driven by next_round and needs_more_samples: a quiet cell stops at 6 samples,
// a noisy one at the cap; every round samples each unfinished cell exactly once, so the
// k-th sample of every cell is taken before any cell's (k+1)-th.
TEST(StatisticsOrder, RunnerTakesSamplesRoundByRound) {
    SamplingRule rule;
    rule.max_samples = 12;
    const double sigma[] = {0.0, 0.001, 0.2, 0.3};
    SplitMix64 rng{7};
    SplitMix64 order{8};
    std::vector<std::vector<double>> samples(4);
    std::vector<int> taken_in_round;  // the round of each sample, in the order taken
    std::vector<int> sample_number;   // which sample of its cell it was (1, 2, ...)
    for (int round = 0;; ++round) {
        std::vector<bool> needs(4);
        for (int cell = 0; cell < 4; ++cell) {
            needs[cell] = needs_more_samples(samples[cell], rule, 0);
        }
        const std::vector<int> cells = next_round(needs, order);
        if (cells.empty()) {
            break;
        }
        ASSERT_LT(round, 100);
        for (const int cell : cells) {
            samples[cell].push_back(std::exp(sigma[cell] * normal_draw(rng)));
            taken_in_round.push_back(round);
            sample_number.push_back(static_cast<int>(samples[cell].size()));
        }
    }
    EXPECT_EQ(samples[0].size(), 6u);
    EXPECT_EQ(samples[1].size(), 6u);
    EXPECT_EQ(samples[2].size(), 12u);
    EXPECT_EQ(samples[3].size(), 12u);
    for (std::size_t i = 0; i < sample_number.size(); ++i) {
        EXPECT_EQ(sample_number[i], taken_in_round[i] + 1) << "sample " << i;
    }
}

TEST(StatisticsTies, OverlapMultipleAndFastestSet) {
    const SampleSummary a = summary_of(1.0, 0.95, 1.05);
    const SampleSummary b = summary_of(1.04, 1.0, 1.1);
    const SampleSummary c = summary_of(1.2, 1.15, 1.3);
    const SampleSummary touching = summary_of(1.1, 1.05, 1.2);
    EXPECT_TRUE(tied(b, a));
    EXPECT_TRUE(tied(touching, a));
    EXPECT_FALSE(tied(c, a));
    EXPECT_TRUE(tied(a, a));

    const Multiple m = multiple_of_fastest(c, a);
    EXPECT_DOUBLE_EQ(m.ratio, 1.2);
    EXPECT_DOUBLE_EQ(m.interval.low, 1.15 / 1.05);
    EXPECT_DOUBLE_EQ(m.interval.high, 1.3 / 0.95);
    // The multiple's interval reaches 1 exactly for the tied ones.
    for (const SampleSummary& s : {a, b, c, touching}) {
        EXPECT_EQ(multiple_of_fastest(s, a).interval.low <= 1, tied(s, a));
    }

    SampleSummary no_time;  // count 0: a failed cell
    EXPECT_EQ(fastest_set({c, b, no_time, a, touching}), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(fastest_set({c}), (std::vector<int>{0}));
    EXPECT_EQ(fastest_set({no_time}), std::vector<int>{});
    EXPECT_EQ(fastest({c, b, no_time, a, touching}), 3);
    EXPECT_EQ(fastest({no_time}), -1);
}

TEST(StatisticsBootstrap, SeededPercentiles) {
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i) {
        values.push_back(i);
    }
    EXPECT_EQ(percentile_interval(values, 0.95).low, 50);
    EXPECT_EQ(percentile_interval(values, 0.95).high, 1949);
    EXPECT_EQ(percentile_interval({1, 2, 3, 4}, 0.5).low, 2);
    EXPECT_EQ(percentile_interval({1, 2, 3, 4}, 0.5).high, 3);
    EXPECT_EQ(percentile_interval({1, 2, 3, 4}, 0.999).low, 1);
    EXPECT_EQ(percentile_interval({1, 2, 3, 4}, 0.999).high, 4);

    const std::vector<double> old_samples = {1.0, 1.1, 0.9, 1.05, 0.97};
    const std::vector<double> new_samples = {1.2, 1.3, 1.25, 1.1, 1.22, 1.4};
    const auto first = bootstrap_ratios(old_samples, new_samples, 300, 5);
    EXPECT_EQ(first.size(), 300u);
    EXPECT_EQ(first, bootstrap_ratios(old_samples, new_samples, 300, 5));
    EXPECT_NE(first, bootstrap_ratios(old_samples, new_samples, 300, 6));
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    // Every resampled median lies between the samples' extremes.
    EXPECT_GE(first.front(), 1.1 / 1.1);
    EXPECT_LE(first.back(), 1.4 / 0.9);

    // The first draws of SplitMix64 from seed 0 (its published reference values).
    SplitMix64 rng{0};
    EXPECT_EQ(next(rng), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(next(rng), 0x6e789e6aa1b965f4ULL);

    EXPECT_THROW(bootstrap_ratios({}, {1}, 10, 1), std::invalid_argument);
    EXPECT_THROW(bootstrap_ratios({1}, {0}, 10, 1), std::invalid_argument);
    EXPECT_THROW(bootstrap_ratios({1}, {1}, 0, 1), std::invalid_argument);
}

TEST(StatisticsDiff, VerdictFromIntervalAndThreshold) {
    struct Case {
        double ratio;
        Interval interval;
        double reference;
        double threshold;
        Verdict expected;
    };
    const Case cases[] = {
        {1.10, {1.06, 1.14}, 1, 0.05, Verdict::slower},
        {0.90, {0.86, 0.94}, 1, 0.05, Verdict::faster},
        {1.10, {0.98, 1.20}, 1, 0.05, Verdict::same},    // interval holds 1
        {1.03, {1.02, 1.04}, 1, 0.05, Verdict::same},    // below the threshold
        {1.03, {1.02, 1.04}, 1, 0.0, Verdict::slower},   // no threshold
        {1.30, {1.25, 1.35}, 1.3, 0.05, Verdict::same},  // against a factor of 1.3
        {1.50, {1.45, 1.55}, 1.3, 0.05, Verdict::slower},
        {1.10, {1.05, 1.15}, 1.3, 0.05, Verdict::faster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio) + " against " + std::to_string(c.reference));
        EXPECT_EQ(judge(c.ratio, c.interval, c.reference, c.threshold), c.expected);
    }
    EXPECT_STREQ(verdict_name(Verdict::faster), "faster");
    EXPECT_STREQ(verdict_name(Verdict::slower), "slower");
    EXPECT_STREQ(verdict_name(Verdict::same), "same");
    EXPECT_STREQ(verdict_name(Verdict::too_few_samples), "too few samples");
}

TEST(StatisticsRank, NullDistributionByHand) {
    // Two against two: the six arrangements give U = 0, 1, 2, 2, 3, 4.
    const std::vector<double> two = rank_lower_tail(2, 2);
    const std::vector<double> by_hand = {1 / 6.0, 2 / 6.0, 4 / 6.0, 5 / 6.0, 1};
    ASSERT_EQ(two.size(), by_hand.size());
    for (std::size_t u = 0; u < two.size(); ++u) {
        EXPECT_NEAR(two[u], by_hand[u], 1e-12) << u;
    }
    EXPECT_EQ(rank_lower_tail(1, 1), (std::vector<double>{0.5, 1}));
    EXPECT_NEAR(rank_lower_tail(3, 3)[0], 1 / 20.0, 1e-12);
    EXPECT_NEAR(rank_lower_tail(7, 7)[0], 1 / 3432.0, 1e-15);
    // Symmetric about the middle, unequal sides too: P(U <= u) = P(U >= N - u).
    const std::vector<double> uneven = rank_lower_tail(4, 7);
    for (std::size_t u = 0; u + 1 < uneven.size(); ++u) {
        EXPECT_NEAR(uneven[u] + uneven[uneven.size() - 2 - u], 1, 1e-12) << u;
    }
    // The normal approximation beyond 2500 pairs meets the exact count at the boundary.
    const std::vector<double> exact = rank_lower_tail(50, 50);
    const std::vector<double> approximate = rank_lower_tail(50, 51);
    ASSERT_EQ(approximate.size(), 50u * 51 + 1);
    std::size_t at = 0;
    while (exact[at] < 0.025) {
        ++at;
    }
    EXPECT_NEAR(approximate[at + 25], exact[at], 0.003);
    EXPECT_THROW(rank_lower_tail(0, 3), std::invalid_argument);
}

// The interval excludes a factor f exactly when the two-sided rank test of NEW / f against
// OLD rejects, the test counted here by every split of the pooled samples.
TEST(StatisticsRank, IntervalInvertsTheRankTest) {
    const std::vector<double> old_samples = {1.00, 1.07, 0.96, 1.31};
    const std::vector<double> new_samples = {1.12, 1.21, 1.05, 1.46, 1.18};
    const auto rejects = [&](double f, double level) {
        std::vector<double> pooled = old_samples;
        for (const double x : new_samples) {
            pooled.push_back(x / f);
        }
        const auto u_of = [&](unsigned old_mask) {
            int u = 0;
            for (int i = 0; i < 9; ++i) {
                for (int j = 0; j < 9; ++j) {
                    u += (old_mask >> i & 1) && !(old_mask >> j & 1) && pooled[j] < pooled[i];
                }
            }
            return u;
        };
        const int observed = u_of(0b1111);
        int splits = 0, at_or_below = 0, at_or_above = 0;
        for (unsigned mask = 0; mask < 512; ++mask) {
            if (__builtin_popcount(mask) != 4) {
                continue;
            }
            const int u = u_of(mask);
            ++splits;
            at_or_below += u <= observed;
            at_or_above += u >= observed;
        }
        return 2.0 * std::min(at_or_below, at_or_above) / splits <= 1 - level;
    };
    int excluded = 0;
    for (const double level : {0.9, 0.95}) {
        const RatioInterval r = rank_ratio_interval(old_samples, new_samples, level);
        EXPECT_TRUE(r.reached);
        EXPECT_GE(r.coverage, level);
        for (double f = 0.7; f < 1.6; f += 0.0137) {
            SCOPED_TRACE("f = " + std::to_string(f) + ", level " + std::to_string(level));
            const bool outside = f < r.interval.low || f > r.interval.high;
            EXPECT_EQ(outside, rejects(f, level));
            excluded += outside;
        }
    }
    EXPECT_GT(excluded, 20);  // the check reached both sides of the intervals

    struct Case {
        int old_count, new_count;
        double level;
        bool reached;
        double coverage;
    };
    const Case cases[] = {
        {1, 1, 0.95, false, 0.0},
        {3, 3, 0.95, false, 1 - 2 / 20.0},
        {4, 4, 0.95, true, 1 - 2 / 70.0},
        {3, 10, 1 - 0.05 / 72, false, 1 - 2 / 286.0},
        {7, 7, 1 - 0.05 / 72, true, 1 - 2 / 3432.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_count) + " against " + std::to_string(c.new_count));
        const RatioInterval r = rank_ratio_interval(std::vector<double>(c.old_count, 1.0),
                                                    std::vector<double>(c.new_count, 1.1), c.level);
        EXPECT_EQ(r.reached, c.reached);
        EXPECT_NEAR(r.coverage, c.coverage, 1e-12);
        EXPECT_DOUBLE_EQ(r.interval.low, 1.1);
    }
    EXPECT_EQ(samples_needed(0.95), 4);
    EXPECT_EQ(samples_needed(1 - 0.05 / 6), 5);
    EXPECT_EQ(samples_needed(1 - 0.05 / 72), 7);
}

// 40 cells: 0-9 run 10 % slower, 10-19 20 % slower, 20-29 10 % faster, 30-39 unchanged;
// 10 samples of 3 % lognormal noise, or 20 with slow spells as well (a noisy cell takes
// more samples under the sampling rule: at 10, one spell sample can hide a shift at the
// corrected level). Every cell against 1.
TEST(StatisticsDiff, KnownShiftsFound) {
    struct Case {
        int samples;
        double spell;
    };
    for (const Case c : {Case{10, 0.0}, Case{20, 0.05}}) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples, spells " + std::to_string(c.spell));
        SplitMix64 rng{11};
        std::vector<SamplePair> pairs;
        const double shift[] = {1.10, 1.20, 0.90, 1.00};
        for (int cell = 0; cell < 40; ++cell) {
            const double base = 1e-4 * (1 + cell);
            pairs.push_back(
                {timing_samples(rng, c.samples, base, 0.03, c.spell),
                 timing_samples(rng, c.samples, base * shift[cell / 10], 0.03, c.spell)});
        }
        DiffOptions options;
        options.network_factors = false;
        const RunDiff diff = diff_runs(pairs, options);
        ASSERT_EQ(diff.cells.size(), 40u);
        EXPECT_EQ(diff.reference, 1);
        EXPECT_EQ(diff.too_few, 0);
        const Verdict expected[] = {Verdict::slower, Verdict::slower, Verdict::faster,
                                    Verdict::same};
        for (int cell = 0; cell < 40; ++cell) {
            const CellDiff& d = diff.cells[cell];
            SCOPED_TRACE("cell " + std::to_string(cell));
            EXPECT_EQ(d.verdict, expected[cell / 10]);
            EXPECT_EQ(d.reference, 1);
            EXPECT_NEAR(d.ratio, shift[cell / 10], 0.05);
            EXPECT_DOUBLE_EQ(d.adjusted_confidence, 1 - 0.05 / 40);
            EXPECT_LE(d.adjusted.low, d.interval.low);
            EXPECT_GE(d.adjusted.high, d.interval.high);
        }
        EXPECT_FALSE(diff.factor.moved_together);
    }
}

// The noise of the simulations: the skewed distribution of a steady machine, or the same
// machine with slow spells (3 % lognormal noise, a 30 % slow spell in one sample of ten).
enum class Noise { skewed, spells };

std::vector<double> noisy_samples(SplitMix64& rng, Noise noise, int count, double base) {
    return noise == Noise::skewed ? skewed_samples(rng, count, base)
                                  : timing_samples(rng, count, base, 0.03, 0.1);
}

// A run of the quick study's shape: 8 networks of 9 programs, `samples` a side, every cell
// drawn from one distribution; `slower_program`, if any, is `change` slower on every network.
std::vector<SamplePair> study_shaped(SplitMix64& rng, Noise noise, int samples,
                                     int slower_program = -1, double change = 1) {
    std::vector<SamplePair> pairs;
    for (int network = 0; network < 8; ++network) {
        for (int program = 0; program < 9; ++program) {
            const double base = 1e-3 * (1 + program) * (1 + network);
            const double factor = program == slower_program ? change : 1;
            pairs.push_back({noisy_samples(rng, noise, samples, base),
                             noisy_samples(rng, noise, samples, base * factor), network});
        }
    }
    return pairs;
}

// Unchanged runs never get more false verdicts than the level allows: one cell judged alone
// at 95 % (2000 pairs), and whole diffs of 72 cells at 95 % family-wise (200 diffs), at 3, 5
// and 10 samples a side, with no threshold so that only the test stands between the noise
// and a verdict. Three samples a side can reach neither level: every cell is too few.
TEST(StatisticsDiff, FalseVerdictsStayAtOrBelowTheLevel) {
    DiffOptions options;
    options.threshold = 0;
    for (const Noise noise : {Noise::skewed, Noise::spells}) {
        for (const int samples : {3, 5, 10}) {
            SCOPED_TRACE(std::to_string(samples) + " samples a side, " +
                         (noise == Noise::skewed ? "skewed" : "spells"));
            SplitMix64 rng{500u + static_cast<std::uint64_t>(samples)};
            int false_cells = 0;
            int too_few = 0;
            for (int pair = 0; pair < 2000; ++pair) {
                const RunDiff diff = diff_runs({{noisy_samples(rng, noise, samples, 1e-3),
                                                 noisy_samples(rng, noise, samples, 1e-3)}},
                                               options);
                false_cells += diff.cells[0].verdict == Verdict::faster ||
                               diff.cells[0].verdict == Verdict::slower;
                too_few += diff.too_few;
            }
            // 5 % and three standard deviations of a count of 2000.
            EXPECT_LE(false_cells, 100 + 3 * 10);
            EXPECT_EQ(too_few, samples == 3 ? 2000 : 0);

            int false_diffs = 0;
            int outside_95 = 0;  // cells whose uncorrected interval misses 1
            for (int run = 0; run < 200; ++run) {
                const RunDiff diff = diff_runs(study_shaped(rng, noise, samples), options);
                for (const CellDiff& d : diff.cells) {
                    outside_95 += d.interval.low > 1 || d.interval.high < 1;
                }
                false_diffs +=
                    std::any_of(diff.cells.begin(), diff.cells.end(), [](const CellDiff& d) {
                        return d.verdict == Verdict::faster || d.verdict == Verdict::slower;
                    });
                EXPECT_EQ(diff.samples_needed, 7);
                EXPECT_EQ(diff.too_few, samples < 7 ? 72 : 0);
            }
            EXPECT_LE(false_diffs, 10 + 3 * 3);  // 5 % of 200 and three standard deviations
            if (samples == 10) {
                // The uncorrected intervals miss about as often as 95 % says: the correction,
                // not a blind method, keeps the verdicts away.
                EXPECT_GT(outside_95, 0.02 * 14400);
                EXPECT_LT(outside_95, 0.06 * 14400);
            }
        }
    }
}

// A true change of 15 % in one program, 10 samples a side from the skewed distribution, at
// the corrected level of a 72-cell diff and the default 5 % threshold: found in at least
// 80 % of the cells it touches, and the unchanged programs left alone. (A slow spell larger
// than the change in one of ten old samples outranks every new one and hides the change at
// this level: noisy cells need more samples; docs/statistics.md.)
TEST(StatisticsDiff, TrueChangeFoundAtTenSamples) {
    SplitMix64 rng{77};
    int found = 0;
    int false_verdicts = 0;
    for (int run = 0; run < 100; ++run) {
        const RunDiff diff = diff_runs(study_shaped(rng, Noise::skewed, 10, 4, 1.15));
        for (std::size_t i = 0; i < diff.cells.size(); ++i) {
            const Verdict verdict = diff.cells[i].verdict;
            if (i % 9 == 4) {
                found += verdict == Verdict::slower;
            } else {
                false_verdicts += verdict != Verdict::same;
            }
        }
    }
    EXPECT_GE(found, 640) << "of 800";
    EXPECT_LE(false_verdicts, 5) << "of 6400";
}

// A change of one program against a stretch in which every program of a network moved.
TEST(StatisticsDiff, NetworkFactors) {
    const auto make = [](int programs, const auto& change) {
        SplitMix64 rng{31};
        std::vector<SamplePair> pairs;
        for (int network = 0; network < 4; ++network) {
            for (int program = 0; program < programs; ++program) {
                const double base = 1e-3 * (1 + program);
                pairs.push_back({timing_samples(rng, 10, base, 0.02, 0),
                                 timing_samples(rng, 10, base * change(network, program), 0.02, 0),
                                 network});
            }
        }
        return pairs;
    };
    // One program 30 % slower on every network among seven unchanged: slower everywhere.
    const RunDiff one = diff_runs(make(8, [](int, int p) { return p == 3 ? 1.3 : 1.0; }));
    for (std::size_t i = 0; i < one.cells.size(); ++i) {
        EXPECT_EQ(one.cells[i].verdict, i % 8 == 3 ? Verdict::slower : Verdict::same) << i;
    }
    ASSERT_EQ(one.groups.size(), 4u);
    for (const GroupFactor& g : one.groups) {
        EXPECT_TRUE(g.own);
        EXPECT_FALSE(g.moved) << g.group;
        EXPECT_EQ(g.cells, 8);
    }
    // Every program of network 2 8 % faster together: the machine moved there, and every
    // cell is the same against it; without network factors they would all be faster.
    const auto stretch = make(8, [](int n, int) { return n == 2 ? 0.92 : 1.0; });
    const RunDiff moved = diff_runs(stretch);
    for (const GroupFactor& g : moved.groups) {
        EXPECT_EQ(g.moved, g.group == 2) << g.group;
    }
    EXPECT_NEAR(moved.groups[2].factor.factor, 0.92, 0.02);
    EXPECT_LT(moved.groups[2].factor.interval.high, 1);
    for (std::size_t i = 0; i < moved.cells.size(); ++i) {
        EXPECT_EQ(moved.cells[i].verdict, Verdict::same) << i;
        const GroupFactor& network = moved.groups[i / 8];
        EXPECT_EQ(moved.cells[i].reference, network.moved ? network.factor.factor : 1);
    }
    DiffOptions steady;
    steady.network_factors = false;
    const RunDiff absolute = diff_runs(stretch, steady);
    for (std::size_t i = 0; i < absolute.cells.size(); ++i) {
        EXPECT_EQ(absolute.cells[i].verdict, i / 8 == 2 ? Verdict::faster : Verdict::same) << i;
    }
    // Two programs a network are too few for a factor of its own: a change that touches both
    // is theirs (against 1), or the machine's with the run-wide factor as the fallback.
    const auto all_slower = make(2, [](int, int) { return 1.3; });
    const RunDiff few = diff_runs(all_slower);
    for (const GroupFactor& g : few.groups) {
        EXPECT_FALSE(g.own);
        EXPECT_FALSE(g.moved);
    }
    EXPECT_TRUE(few.factor.moved_together);
    EXPECT_NEAR(few.factor.factor, 1.3, 0.03);
    for (const CellDiff& d : few.cells) {
        EXPECT_EQ(d.verdict, Verdict::slower);
    }
    DiffOptions run_wide;
    run_wide.fallback = Reference::run;
    const RunDiff judged = diff_runs(all_slower, run_wide);
    EXPECT_EQ(judged.reference, judged.factor.factor);
    for (const CellDiff& d : judged.cells) {
        EXPECT_EQ(d.verdict, Verdict::same);
    }
    // Half the cells slower: no common factor; a factor within the threshold of 1 is no
    // move, however tight.
    EXPECT_FALSE(
        diff_runs(make(2, [](int, int p) { return p == 0 ? 1.3 : 1.0; })).factor.moved_together);
    EXPECT_FALSE(run_factor(std::vector<double>(40, 1.02), 0.95, 0.05).moved_together);
    EXPECT_TRUE(run_factor(std::vector<double>(40, 0.9), 0.95, 0.05).moved_together);
}

TEST(StatisticsDiff, RefusesBadInput) {
    EXPECT_THROW(diff_runs({}), std::invalid_argument);
    EXPECT_THROW(diff_runs({{{1, 2}, {}}}), std::invalid_argument);
    EXPECT_THROW(diff_runs({{{1, 2}, {0, 1}}}), std::invalid_argument);
    DiffOptions bad;
    bad.confidence = 1;
    EXPECT_THROW(diff_runs({{{1}, {1}}}, bad), std::invalid_argument);
    bad = {};
    bad.threshold = -0.1;
    EXPECT_THROW(diff_runs({{{1}, {1}}}, bad), std::invalid_argument);
}

TEST(StatisticsNoise, WhatMakesARunNoisy) {
    struct Case {
        NoiseReport report;
        bool outliers, wide, stolen, twins;
    };
    const Case cases[] = {
        {{40, 4, 0, 0.0, 100}, false, false, false, false},  // 10 %: not more than a tenth
        {{40, 5, 0, 0.0, 100}, true, false, false, false},
        {{40, 0, 1, 0.0, 100}, false, true, false, false},
        {{40, 0, 0, 1.0, 100}, false, false, false, false},  // 1 % of the wall time
        {{40, 0, 0, 1.5, 100}, false, false, true, false},
        {{40, 0, 0, 0.09, 0.5}, false, false, false, false},  // a tiny run: a few ticks
        {{40, 0, 0, 0.1, 0.5}, false, false, true, false},
        {{40, 0, 0, 0.0, 100, 1}, false, false, false, true},
        {{0, 0, 0, 0.0, 0}, false, false, false, false},
    };
    for (const Case& c : cases) {
        const NoiseFindings f = judge_noise(c.report);
        EXPECT_EQ(f.many_outliers, c.outliers);
        EXPECT_EQ(f.wide_at_cap, c.wide);
        EXPECT_EQ(f.stolen, c.stolen);
        EXPECT_EQ(f.twins_apart, c.twins);
        EXPECT_EQ(noisy(f), c.outliers || c.wide || c.stolen || c.twins);
    }
}

TEST(StatisticsGrowth, LogLogSlope) {
    std::vector<Point> cubic;
    for (const double n : {40.0, 60.0, 90.0, 135.0}) {
        cubic.push_back({n, 2e-9 * n * n * n});
    }
    ASSERT_TRUE(growth_exponent(cubic).has_value());
    EXPECT_NEAR(*growth_exponent(cubic), 3.0, 1e-9);
    // Points without a time (a run below the clock's resolution) are left out of the fit.
    cubic.push_back({500.0, 0});
    EXPECT_NEAR(*growth_exponent(cubic), 3.0, 1e-9);
    // Two points: the slope between them; noisy points: the least-squares slope.
    EXPECT_NEAR(*growth_exponent({{10, 1}, {100, 100}}), 2.0, 1e-12);
    // log-log points (0, 0), (1, 1), (2, 3): slope (3 * 7 - 3 * 4) / (3 * 5 - 9) = 1.5.
    const double e = std::exp(1.0);
    EXPECT_NEAR(*growth_exponent({{1, 1}, {e, e}, {e * e, e * e * e}}), 1.5, 1e-12);
    EXPECT_FALSE(growth_exponent({{100, 1.0}}).has_value());
    EXPECT_FALSE(growth_exponent({{100, 1.0}, {100, 2.0}}).has_value());
    EXPECT_FALSE(growth_exponent({}).has_value());
}

// A cell's summary: every sample under the one rule, a reading of 0 anywhere takes the
// median away, and the clocks' flags follow each sample.
TEST(StatisticsCell, OneRuleForEverySample) {
    const std::optional<double> none;
    struct Case {
        const char* what;
        std::vector<Reading> readings;
        long iterations;
        bool succeeded;
        std::vector<std::optional<double>> per_iteration;
        bool below_resolution;
        std::optional<double> median;
    };
    const Case cases[] = {
        {"timed", {{0.2}, {0.4}, {0.3}}, 10, true, {0.02, 0.04, 0.03}, false, 0.03},
        {"a 0 among others", {{0.2}, {0}, {0.3}}, 10, true, {0.02, none, 0.03}, true, none},
        {"a 0 alone", {{0}}, 4, true, {none}, true, none},
        {"failed", {{0.2}}, 10, false, {none}, false, none},
        {"no sample", {}, 10, true, {}, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CellSummary cell = summarize_cell(c.readings, c.iterations, c.succeeded);
        ASSERT_EQ(cell.per_iteration.size(), c.per_iteration.size());
        for (std::size_t i = 0; i < c.per_iteration.size(); ++i) {
            EXPECT_EQ(cell.per_iteration[i].has_value(), c.per_iteration[i].has_value());
            if (c.per_iteration[i]) {
                EXPECT_DOUBLE_EQ(*cell.per_iteration[i], *c.per_iteration[i]);
            }
        }
        EXPECT_EQ(cell.below_resolution, c.below_resolution);
        EXPECT_EQ(median_of(cell).has_value(), c.median.has_value());
        if (c.median) {
            EXPECT_DOUBLE_EQ(*median_of(cell), *c.median);
            EXPECT_EQ(timed_values(cell).size(), c.readings.size());
        } else {
            EXPECT_TRUE(timed_values(cell).empty());
        }
    }
    EXPECT_DOUBLE_EQ(summarize_cell({{0}}, 4, true).resolution, 0.00025);
}

TEST(StatisticsCell, ClockFlagsRatiosAndTheFastest) {
    EXPECT_EQ(clock_flag({0.5, -1, -1}), "");  // not measured
    EXPECT_EQ(clock_flag({0.5, 0.5, 0.52}), "");
    EXPECT_EQ(clock_flag({0.5, 0.45, 0.5}), "clocks disagree");
    EXPECT_EQ(clock_flag({0.5, 0.5, 0.9}), "waited");
    const CellSummary flagged = summarize_cell({{0.5, 0.5, 0.9}, {0.5, 0.5, 0.5}}, 1, true);
    EXPECT_EQ(flagged.flags, (std::vector<std::string>{"waited", ""}));

    const CellSummary fast = summarize_cell({{1.0}, {1.1}, {0.9}}, 10, true);
    const CellSummary slow = summarize_cell({{2.0}, {2.2}, {1.8}}, 10, true);
    const CellSummary zero = summarize_cell({{2.0}, {0}, {1.8}}, 10, true);
    const std::optional<CellRatio> ratio = cell_ratio(slow, fast);
    ASSERT_TRUE(ratio.has_value());
    EXPECT_DOUBLE_EQ(ratio->ratio, 2.0);
    EXPECT_LE(ratio->interval.low, 2.0);
    EXPECT_GE(ratio->interval.high, 2.0);
    EXPECT_FALSE(cell_ratio(zero, fast).has_value());  // a 0 never enters a ratio
    EXPECT_FALSE(cell_ratio(fast, zero).has_value());

    const Fastest none = fastest_cells({&zero, nullptr});
    EXPECT_EQ(none.best, -1);
    EXPECT_TRUE(none.set.empty());
    const Fastest found = fastest_cells({&slow, &zero, &fast, nullptr});
    EXPECT_EQ(found.best, 2);
    EXPECT_EQ(found.set, std::vector<int>{2});
}

}  // namespace
}  // namespace apsp::stats

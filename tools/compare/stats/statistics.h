// The statistics of apsp-compare's measurements: the median of a cell's samples with a
// distribution-free confidence interval, outlying samples, the adaptive sampling rule, the
// shuffled order of samples, ties with the fastest program, the comparison of two runs (an
// exact rank test of the ratio NEW/OLD, Bonferroni-corrected across cells, judged against
// each network's factor), the judgement of a noisy machine and the growth exponent of a
// scaling series.
//
// Plain data and free functions over seconds per iteration; only the standard library.
// Every random draw comes from SplitMix64 below, seeded with a documented value, so the same
// input gives the same output on every machine and standard library.
// docs/statistics.md explains each method and why it is the one used.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace apsp::stats {

// ---- Seconds per iteration -------------------------------------------------------------

// The one rule for turning a run's reading into seconds per iteration:
//  - a failed run, a run of fewer than one iteration and a negative or non-finite time
//    have no value;
//  - a time of zero has no value either: it says only that the run took less than one step
//    of the clock (the programs report whole milliseconds), so it is shown as "below
//    resolution" and never enters a median, an interval or a ratio;
//  - a time so small that divided by the iteration count it is no normal number (5e-324 in a
//    saved file) has no value either, for the same reason;
//  - any other positive time divided by the iteration count is the value.
// A cell whose successful samples include a reading without a value has no median: its runs
// are too short to time (calibrated runs never are), and the cell reads "below resolution".
std::optional<double> seconds_per_iteration(double seconds, long iterations, bool succeeded);

// ---- Medians and intervals -------------------------------------------------------------

struct Interval {
    double low = 0;
    double high = 0;
};

// The median: the middle value, or the mean of the two middle values of an even count.
// Throws std::invalid_argument for no values.
double median(std::vector<double> values);

// The ranks (1-based, in ascending order) of the distribution-free confidence interval for
// the median of `count` samples: the narrowest symmetric pair [k, count + 1 - k] whose
// coverage 1 - 2 P(B <= k - 1), B ~ Binomial(count, 1/2), is at least `confidence`. When
// even [1, count] falls short (95 % needs 6 samples), the ranks are [1, count] and
// `coverage` is what they attain: 75 % for 3 samples, 87.5 % for 4, 93.75 % for 5.
// Throws std::invalid_argument for count < 1 or a confidence outside (0, 1).
struct RankInterval {
    int low = 1;
    int high = 1;
    double coverage = 0;
};
RankInterval median_ranks(int count, double confidence);

// The interval of the median of `values` (any numbers, zeros included) at those ranks.
// Throws std::invalid_argument for no values.
Interval median_interval(std::vector<double> values, double confidence = 0.95);

// One cell's samples (seconds per iteration, each > 0) summed up.
struct SampleSummary {
    int count = 0;
    double median = 0;
    Interval interval;      // of the median, from median_ranks
    double confidence = 0;  // coverage the interval attains (below the asked one for < 6)
    double min = 0;
    double cv = 0;              // sample standard deviation over the mean; 0 for one sample
    std::vector<bool> outlier;  // per sample, in the order given
};

// Throws std::invalid_argument for no samples, a sample that is not a positive finite
// number, or a confidence outside (0, 1).
SampleSummary summarize(const std::vector<double>& samples, double confidence = 0.95);

// Outlying samples: modified z-score 0.6745 (x - median) / MAD above 3.5 in size, where MAD
// is the median absolute deviation from the median. When MAD is 0 (more than half the
// samples equal the median, as the clock's steps make common), the mean absolute deviation
// times 1.253314 takes its place; when that is 0 too, all samples are equal and none is
// outlying. A sample within 1 % of the median is never outlying: no finding turns on it.
std::vector<bool> outliers(const std::vector<double>& samples);

// ---- Adaptive sampling -----------------------------------------------------------------

// The tool's defaults of adaptive sampling are these, stated here once: the command line,
// the run settings and the study presets start from them.
struct SamplingRule {
    int min_samples = 3;
    int max_samples = 10;
    double target_half_width = 0.03;  // relative to the median, on each side
    double budget_seconds = 1.0;      // per cell, processor seconds over its samples
    double confidence = 0.95;
};

// Exactly `count` samples, whatever their interval and time.
SamplingRule fixed_samples(int count);

// True when the summary's interval attains the rule's confidence and is not too_wide.
bool meets_target(const SampleSummary& summary, const SamplingRule& rule);

// True while a cell needs another sample: always below min_samples; never at max_samples,
// once `spent_seconds` reaches budget_seconds, or once a sample reads 0 (the cell is below the
// clock's resolution and no further sample gives it a median); otherwise until meets_target
// holds. A fixed
// number of samples N is the rule min_samples = max_samples = N.
bool needs_more_samples(const std::vector<double>& samples, const SamplingRule& rule,
                        double spent_seconds);

// True when the interval reaches further than target_half_width * median below or above
// the median, whatever its coverage. A cell whose sampling has ended (at the cap or the
// budget) and is still too wide counts as wide at the cap in the NoiseReport.
bool too_wide(const SampleSummary& summary, const SamplingRule& rule);

// The project's small generator (SplitMix64): 64-bit output, a fixed sequence for a seed.
struct SplitMix64 {
    std::uint64_t state = 0;
};
std::uint64_t next(SplitMix64& rng);
// Uniform in [0, 1), 53 bits.
double next_unit(SplitMix64& rng);

// 0, 1, ..., count - 1 in an order drawn from `rng` (Fisher-Yates; every order equally
// likely). Empty for count < 1.
std::vector<int> shuffled(int count, SplitMix64& rng);

// One round of samples: every cell whose `needs_more` entry is true, once, in an order drawn
// from `rng`, so that no program has a fixed place in the rounds (after the same program, on
// memory left by the same program) and a bias that follows a place becomes variance between
// samples. The runner asks for rounds until one comes back empty.
std::vector<int> next_round(const std::vector<bool>& needs_more, SplitMix64& rng);

// ---- Ties with the fastest -------------------------------------------------------------

// True when the two medians' intervals overlap.
bool tied(const SampleSummary& a, const SampleSummary& fastest);

// a's median over the fastest one's, with the conservative interval from the bounds:
// [a.low / fastest.high, a.high / fastest.low]. Its low end is at most 1 exactly when the
// two are tied.
struct Multiple {
    double ratio = 0;
    Interval interval;
};
Multiple multiple_of_fastest(const SampleSummary& a, const SampleSummary& fastest);

// The index of the fastest cell (the lowest median; the first of equal ones), or -1 when no
// summary has a time. Summaries with count 0 (cells without a time) take no part.
int fastest(const std::vector<SampleSummary>& summaries);

// The indices of the fastest cell (lowest median) and of every cell tied with it, in
// ascending order. Summaries with count 0 (cells without a time) take no part. Empty when
// no summary has a time.
std::vector<int> fastest_set(const std::vector<SampleSummary>& summaries);

// ---- The bootstrap of a ratio ---------------------------------------------------------

// The seed of the bootstraps (cell_ratio's interval of a ratio to a yardstick).
inline constexpr std::uint64_t default_seed = 20261212;

// The ratio median(NEW) / median(OLD) over `resamples` bootstrap resamples (each side drawn
// with replacement at its own size), sorted ascending. Throws std::invalid_argument for an
// empty side, a sample that is not a positive finite number, or resamples < 1.
std::vector<double> bootstrap_ratios(const std::vector<double>& old_samples,
                                     const std::vector<double>& new_samples, int resamples,
                                     std::uint64_t seed);

// The percentile interval of sorted bootstrap values at `confidence`: the values at positions
// floor((1 - c) / 2 * B) and ceil((1 + c) / 2 * B) - 1 of the B sorted values.
Interval percentile_interval(const std::vector<double>& sorted, double confidence);

// ---- The exact rank interval of a ratio -----------------------------------------------

// The distribution of the Mann-Whitney count U (pairs (old, new) with the new sample below
// the old one) when both sides come from one distribution: lower_tail[u] = P(U <= u), for
// u = 0 .. old_count * new_count. Exact (every arrangement of the samples counted) while
// old_count * new_count <= 2500; above that the normal approximation with a continuity
// correction. Throws std::invalid_argument for a side below 1.
std::vector<double> rank_lower_tail(int old_count, int new_count);

// The ratio NEW/OLD as a scale factor between the two runs' samples: the exact
// distribution-free interval that inverts the two-sided rank test (Mann-Whitney) on the
// logarithms of the times. With the pairwise ratios new_j / old_i sorted, it is
// [r(k), r(N + 1 - k)], N = old * new, k the largest rank with 2 P(U <= k - 1) <= 1 - c;
// its coverage is 1 - 2 P(U <= k - 1) under any continuous distribution of the noise. The
// interval excludes a factor f exactly when the rank test of NEW / f against OLD rejects at
// level 1 - c. `reached` is false when even [r(1), r(N)] falls short of c (too few
// samples: 2 / C(old + new, old) > 1 - c); the interval is then [r(1), r(N)] with the
// coverage it attains (0 for one sample a side).
struct RatioInterval {
    Interval interval;
    double coverage = 0;
    bool reached = false;
};
RatioInterval rank_ratio_interval(const std::vector<double>& old_samples,
                                  const std::vector<double>& new_samples, double confidence);
// The same from the sorted pairwise ratios and rank_lower_tail of the two sides' counts.
RatioInterval rank_interval_of(const std::vector<double>& sorted_ratios,
                               const std::vector<double>& lower_tail, double confidence);

// The fewest samples a side with which the rank interval can reach `confidence`: the least
// s with 2 / C(2s, s) <= 1 - confidence (4 at 95 %, 7 at 1 - 0.05 / 72).
int samples_needed(double confidence);

// ---- Comparing two runs ----------------------------------------------------------------

// `too_few_samples`: the cell's samples cannot reach the corrected level, so no change can be
// shown and none is denied.
enum class Verdict { faster, slower, same, too_few_samples };
// "faster", "slower", "same", "too few samples"
const char* verdict_name(Verdict verdict);

// `same` when the interval contains `reference` or ratio / reference lies within
// `threshold` of 1; otherwise `slower` above the reference and `faster` below it.
Verdict judge(double ratio, const Interval& interval, double reference, double threshold);

// What a cell is judged against when its network has no factor of its own.
enum class Reference {
    one,  // 1: the machine is taken as steady
    run,  // the run-wide factor (runs made at different times or on different machines)
};

// A network has a factor of its own only with at least this many cells: then programs that
// really changed, as long as they are fewer than half, cannot carry the median past the
// unchanged ones, and the factor's interval of the median over the cells reaches 95 %
// (median_ranks: 6 values).
inline constexpr int min_cells_for_factor = 6;

struct DiffOptions {
    double confidence = 0.95;             // family-wise over all cells of the diff
    double threshold = 0.05;              // changes below this fraction read `same`
    Reference fallback = Reference::one;  // for networks with too few cells for a factor
    bool network_factors = true;  // false: every cell against the fallback (a steady machine)
    // Compare families and sizes across different instances instead of cells (diff --families).
    bool families = false;
};

// One (network, program) cell of both runs, seconds per iteration; `group` is its network.
struct SamplePair {
    std::vector<double> old_samples;
    std::vector<double> new_samples;
    int group = 0;
};

struct CellDiff {
    double ratio = 0;                // median(NEW) / median(OLD)
    // The median of the pairwise ratios new_j / old_i (the Hodges-Lehmann estimate): the
    // change the rank test estimates, steadier than the ratio of medians when a cell's
    // samples fall into two clusters. A program's verdict reads it.
    double shift = 0;
    int group = 0;                   // the cell's network (SamplePair::group)
    Interval interval;               // rank interval at DiffOptions::confidence (or widest)
    double coverage = 0;             // what `interval` attains
    Interval adjusted;               // at adjusted_confidence: the interval the verdict reads
    double adjusted_confidence = 0;  // 1 - (1 - confidence) / cells (Bonferroni)
    double reference = 1;            // what the cell was judged against
    // The factor of the cell's network where the network has one of its own (enough cells),
    // whether or not the machine moved there; 0 where it has none. A program's verdict reads
    // its cells against it.
    double network_factor = 0;
    Verdict verdict = Verdict::same;
};

// A factor: the median of the cells' ratios, with the order-statistic interval of that
// median over the cells (median_ranks, `coverage` as attained). The cells moved together
// when there are at least min_cells_for_factor of them, the interval excludes 1, the factor differs
// from 1 by at least the threshold, and at least 80 % of the cells' ratios lie within the threshold
// of the factor.
struct RunFactor {
    double factor = 1;
    Interval interval;
    double coverage = 0;
    bool moved_together = false;
};
RunFactor run_factor(const std::vector<double>& ratios, double confidence, double threshold);

// One network's factor. `own` when it has min_cells_for_factor cells or more; `moved` when,
// besides, its interval excludes 1: the machine moved during that network's stretch of the
// run, and the factor is the reference of the network's cells. Where the interval holds 1,
// the factor cannot be told from 1, and judging against an estimate would only add its
// noise to every cell's: the cells are judged against the fallback.
struct GroupFactor {
    int group = 0;
    int cells = 0;
    RunFactor factor;
    bool own = false;
    bool moved = false;
};

struct RunDiff {
    std::vector<CellDiff> cells;      // in the order of the pairs
    RunFactor factor;                 // run-wide
    std::vector<GroupFactor> groups;  // in order of the groups' first cells
    double reference = 1;             // the fallback reference: 1 or the run-wide factor
    int too_few = 0;                  // cells whose verdict is too_few_samples
    int samples_needed = 0;           // samples a side a verdict needs at the adjusted level
};

// Every cell's ratio, intervals and verdict, the run-wide factor and each network's. A cell
// is judged against its network's factor where the machine moved on that network, else
// against the fallback; its verdict is too_few_samples where its samples cannot reach the
// adjusted level. Throws std::invalid_argument for no pairs or for bad options or samples.
RunDiff diff_runs(const std::vector<SamplePair>& pairs, const DiffOptions& options = {});

// ---- A noisy machine -------------------------------------------------------------------

struct NoiseReport {
    int cells = 0;
    int cells_with_outliers = 0;
    int cells_wide_at_cap = 0;
    double stolen_seconds = 0;  // taken by the host during the run (steal time)
    double run_seconds = 0;     // wall time of the run
    int twins_apart = 0;        // twin pairs (the same computation) whose times differ
};

// What made the run noisy: outliers in more than 10 % of the cells, any cell wide at the
// cap, more than 1 % of the run's wall time and at least 0.1 s stolen by the host, or any twin
// pair apart.
struct NoiseFindings {
    bool many_outliers = false;
    bool wide_at_cap = false;
    bool stolen = false;
    bool twins_apart = false;
};
NoiseFindings judge_noise(const NoiseReport& report);
bool noisy(const NoiseFindings& findings);

// ---- Growth exponent -------------------------------------------------------------------

// The least-squares slope of log(seconds) over log(n), or nothing with fewer than two usable
// points; points with n or seconds not above 0 are left out.
struct Point {
    double n = 0;
    double seconds = 0;
};
std::optional<double> growth_exponent(const std::vector<Point>& points);

}  // namespace apsp::stats

/*
 * Implements per-cell and per-run statistics: checks on samples and confidence, the median with
 * its exact binomial rank interval, outlier marks by modified z-score, the sampling rule that
 * decides whether a cell needs more samples, a random order for the next round, the fastest cell
 * and its ties, SplitMix64 draws, bootstrap median ratios, the Mann-Whitney distribution behind a
 * rank interval for a ratio of two cells, and the comparison of two runs. summarize feeds
 * needs_more_samples and fastest_set, and median_ranks also serves run_factor. diff_runs chains
 * pairwise_ratios, rank_lower_tail, rank_interval_of, run_factor and judge in that order; it needs
 * every cell's ratio before it can choose any cell's reference.
 */
#include "tools/compare/stats/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace apsp::stats {

namespace {

void check_confidence(double confidence) {
    // The negated form rejects NaN as well as the ends 0 and 1.
    if (!(confidence > 0 && confidence < 1)) {
        throw std::invalid_argument("confidence must lie between 0 and 1, not " +
                                    std::to_string(confidence));
    }
}

void check_samples(const std::vector<double>& samples) {
    // Rejects an empty list and any value that is zero, negative, NaN or infinite.
    if (samples.empty()) {
        throw std::invalid_argument("no samples");
    }
    for (const double x : samples) {
        if (!(std::isfinite(x) && x > 0)) {
            throw std::invalid_argument("a sample is not a positive number of seconds: " +
                                        std::to_string(x));
        }
    }
}

// The value at position `at` (0-based) of `sorted` with each rank r repeated counts[r]
// times.
double value_at(const std::vector<double>& sorted, const std::vector<int>& counts, int at) {
    // Walks the cumulative counts until they pass `at`. Example: sorted {1, 2, 3} with counts {0,
    // 2, 1}: at 0 and at 1 read 2, at 2 reads 3; an `at` past the total reads the largest value.
    int seen = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
        seen += counts[r];
        if (at < seen) {
            return sorted[r];
        }
    }
    return sorted.back();
}

// The median of one resample of `sorted` drawn with replacement, without sorting it: the
// draws only count how often each rank comes up.
double resampled_median(const std::vector<double>& sorted, std::vector<int>& counts,
                        SplitMix64& rng) {
    const auto size = static_cast<std::uint64_t>(sorted.size());
    // counts must have one entry per value of sorted; it is cleared for each resample.
    std::fill(counts.begin(), counts.end(), 0);
    for (std::uint64_t i = 0; i < size; ++i) {
        // A rank below `size` from the draw's upper 32 bits by a multiply and a shift: the
        // bias is below size / 2^32, nothing a few thousand resamples can show.
        ++counts[((next(rng) >> 32) * size) >> 32];
    }
    // Position (n - 1) / 2 is the single middle for odd n; for n = 4 positions 1 and 2 are
    // averaged.
    const int n = static_cast<int>(size);
    const double low = value_at(sorted, counts, (n - 1) / 2);
    return n % 2 == 1 ? low : (low + value_at(sorted, counts, n / 2)) / 2;
}

double relative_half_width(const SampleSummary& summary) {
    // The wider side of the interval around the median, relative to it. Example: median 10 with
    // interval [9, 12] gives 2 / 10 = 0.2.
    const double reach =
        std::max(summary.median - summary.interval.low, summary.interval.high - summary.median);
    return reach / summary.median;
}

}  // namespace

std::optional<double> seconds_per_iteration(double seconds, long iterations, bool succeeded) {
    // A failed run, no iterations, or a non-finite or non-positive time gives no value.
    if (!succeeded || iterations < 1 || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    const double value = seconds / static_cast<double>(iterations);
    // std::isnormal also drops a quotient that underflows to a subnormal or zero.
    return std::isnormal(value) ? std::optional<double>(value) : std::nullopt;
}

// values is taken by value, so the partial reorder never reaches the caller.
double median(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("the median of no values");
    }
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) {
        return upper;
    }
    // After nth_element everything left of mid is no larger, so the lower middle is their maximum.
    // Example: {4, 1, 3, 2}: upper 3, lower 2, median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + mid);
    return (lower + upper) / 2;
}

// Finds the narrowest symmetric rank pair [k, count + 1 - k] of the sorted samples whose chance of
// holding the median, 1 - 2 P(B <= k - 1), still reaches `confidence`.
RankInterval median_ranks(int count, double confidence) {
    if (count < 1) {
        throw std::invalid_argument("an interval needs at least one sample");
    }
    check_confidence(confidence);
    // tail[j] = P(B <= j) for B ~ Binomial(count, 1/2), summed in logs so that no term
    // underflows however many samples there are.
    const double n = count;
    double log_term = -n * std::log(2.0);  // log P(B = 0)
    double tail = 0;
    // The widest pair [1, count] is the fallback and is returned even when its coverage falls
    // short: 3 samples give 1 - 2/8 = 0.75 below 0.95.
    RankInterval best{1, count, 1 - 2 * std::exp(log_term)};
    // 2k <= count + 1 keeps k at or below count + 1 - k. Example: count 10 at 0.95: k = 1 covers
    // 0.998, k = 2 covers 1 - 22/1024 ≈ 0.979, k = 3 drops to 0.891, so the result is [2, 9] at
    // 0.979.
    for (int k = 1; 2 * k <= count + 1; ++k) {
        // Coverage of [k, count + 1 - k] is 1 - 2 P(B <= k - 1).
        tail += std::exp(log_term);
        const double coverage = 1 - 2 * tail;
        if (coverage < confidence) {
            break;
        }
        best = {k, count + 1 - k, coverage};
        log_term += std::log((n - (k - 1)) / k);  // P(B = k) from P(B = k - 1)
    }
    return best;
}

std::vector<bool> outliers(const std::vector<double>& samples) {
    std::vector<bool> marked(samples.size(), false);
    // An empty input has nothing to mark.
    if (samples.empty()) {
        return marked;
    }
    const double middle = median(samples);
    std::vector<double> deviations;
    deviations.reserve(samples.size());
    double mean_deviation = 0;
    for (const double x : samples) {
        deviations.push_back(std::abs(x - middle));
        mean_deviation += deviations.back();
    }
    mean_deviation /= static_cast<double>(samples.size());
    // The modified z-score is 0.6745 d / MAD; with MAD 0, d / (1.253314 mean deviation).
    const double mad = median(deviations);
    const double scale = mad > 0 ? mad / 0.6745 : 1.253314 * mean_deviation;
    // All samples equal: no spread, so none is marked.
    if (scale <= 0) {
        return marked;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A sample is marked when its score exceeds 3.5 and it also lies more than 1 % of the
        // median away, so a very tight cell does not mark tiny deviations.
        marked[i] = deviations[i] / scale > 3.5 && deviations[i] > 0.01 * middle;
    }
    return marked;
}

Interval median_interval(std::vector<double> values, double confidence) {
    // median_ranks throws on an empty list; ranks are 1-based, hence the - 1.
    const RankInterval ranks = median_ranks(static_cast<int>(values.size()), confidence);
    std::sort(values.begin(), values.end());
    return {values[static_cast<std::size_t>(ranks.low - 1)],
            values[static_cast<std::size_t>(ranks.high - 1)]};
}

SampleSummary summarize(const std::vector<double>& samples, double confidence) {
    check_samples(samples);
    check_confidence(confidence);
    // A sorted copy serves the median and the rank interval; outliers reads the input itself, so
    // its marks line up with the caller's order.
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    SampleSummary s;
    s.count = static_cast<int>(sorted.size());
    s.median = median(sorted);
    const RankInterval ranks = median_ranks(s.count, confidence);
    s.interval = {sorted[ranks.low - 1], sorted[ranks.high - 1]};
    // The coverage actually reached, which can be below the requested confidence when there are
    // few samples.
    s.confidence = ranks.coverage;
    s.min = sorted.front();
    // The coefficient of variation needs at least two samples; one sample leaves cv at its
    // default.
    if (s.count > 1) {
        double mean = 0;
        for (const double x : sorted) {
            mean += x;
        }
        mean /= s.count;
        double squares = 0;
        for (const double x : sorted) {
            squares += (x - mean) * (x - mean);
        }
        s.cv = std::sqrt(squares / (s.count - 1)) / mean;
    }
    s.outlier = outliers(samples);
    return s;
}

bool too_wide(const SampleSummary& summary, const SamplingRule& rule) {
    return relative_half_width(summary) > rule.target_half_width;
}

SamplingRule fixed_samples(int count) {
    SamplingRule rule;
    // Exactly `count` samples (at least 1) with no time budget, so only the count ends sampling.
    rule.min_samples = rule.max_samples = std::max(count, 1);
    rule.budget_seconds = std::numeric_limits<double>::infinity();
    return rule;
}

bool meets_target(const SampleSummary& summary, const SamplingRule& rule) {
    // Both the reached coverage and the relative half-width must satisfy the rule.
    return summary.confidence >= rule.confidence && !too_wide(summary, rule);
}

bool needs_more_samples(const std::vector<double>& samples, const SamplingRule& rule,
                        double spent_seconds) {
    if (rule.min_samples < 1 || rule.max_samples < rule.min_samples) {
        throw std::invalid_argument("the sampling rule needs 1 <= min_samples <= max_samples");
    }
    const int count = static_cast<int>(samples.size());
    // Order matters: the minimum is reached first, then the cap or budget stops sampling, then a
    // zero reading, and only then is the width checked.
    if (count < rule.min_samples) {
        return true;
    }
    if (count >= rule.max_samples || spent_seconds >= rule.budget_seconds) {
        return false;
    }
    // summarize would throw on a 0 reading, and more samples at the clock's step cannot give it a
    // positive median.
    if (std::any_of(samples.begin(), samples.end(), [](double x) { return !(x > 0); })) {
        return false;  // below the clock's resolution: no sample can give it a median
    }
    return !meets_target(summarize(samples, rule.confidence), rule);
}

std::vector<int> shuffled(int count, SplitMix64& rng) {
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
        order.push_back(i);
    }
    // Fisher-Yates from the back: each position i swaps with a uniform j in [0, i].
    for (int i = count - 1; i > 0; --i) {
        // A position in [0, i] from the draw's upper 32 bits, as in resampled_median.
        const auto j =
            static_cast<int>(((next(rng) >> 32) * static_cast<std::uint64_t>(i + 1)) >> 32);
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    }
    return order;
}

// The indices of the cells that want more samples, in random order. Example: {false, true, true}
// gives {1, 2} or {2, 1}.
std::vector<int> next_round(const std::vector<bool>& needs_more, SplitMix64& rng) {
    std::vector<int> wanting;
    for (std::size_t cell = 0; cell < needs_more.size(); ++cell) {
        if (needs_more[cell]) {
            wanting.push_back(static_cast<int>(cell));
        }
    }
    std::vector<int> order;
    for (const int at : shuffled(static_cast<int>(wanting.size()), rng)) {
        order.push_back(wanting[static_cast<std::size_t>(at)]);
    }
    return order;
}

bool tied(const SampleSummary& a, const SampleSummary& fastest) {
    // Closed intervals: touching ends count as tied.
    return a.interval.low <= fastest.interval.high && fastest.interval.low <= a.interval.high;
}

// The ratio's interval pairs opposite ends, the lowest possible over the highest and the highest
// over the lowest, so it spans every ratio of values within the two intervals.
Multiple multiple_of_fastest(const SampleSummary& a, const SampleSummary& fastest) {
    return {a.median / fastest.median,
            {a.interval.low / fastest.interval.high, a.interval.high / fastest.interval.low}};
}

int fastest(const std::vector<SampleSummary>& summaries) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(summaries.size()); ++i) {
        // Summaries with count 0 take no part; the strict comparison keeps the first of equal
        // medians.
        if (summaries[i].count > 0 && (best < 0 || summaries[i].median < summaries[best].median)) {
            best = i;
        }
    }
    return best;
}

std::vector<int> fastest_set(const std::vector<SampleSummary>& summaries) {
    const int best = fastest(summaries);
    std::vector<int> set;
    // The fastest is tied with itself, so it is always in a nonempty set; with no counted summary
    // the set is empty.
    for (int i = 0; best >= 0 && i < static_cast<int>(summaries.size()); ++i) {
        if (summaries[i].count > 0 && tied(summaries[i], summaries[best])) {
            set.push_back(i);
        }
    }
    return set;
}

std::uint64_t next(SplitMix64& rng) {
    // Each call advances the state by a fixed increment and mixes it with shifts, xors and
    // multiplies, so one seed gives one fixed sequence.
    std::uint64_t z = (rng.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double next_unit(SplitMix64& rng) {
    // The top 53 bits scaled by 2^-53: a double in [0, 1) on a grid of 2^-53.
    return static_cast<double>(next(rng) >> 11) * 0x1.0p-53;
}

std::vector<double> bootstrap_ratios(const std::vector<double>& old_samples,
                                     const std::vector<double>& new_samples, int resamples,
                                     std::uint64_t seed) {
    check_samples(old_samples);
    check_samples(new_samples);
    if (resamples < 1) {
        throw std::invalid_argument("a bootstrap needs at least one resample");
    }
    // The rank draw multiplies a 32-bit value by the size; a size of at most 2^32 keeps that
    // product inside 64 bits.
    if (old_samples.size() > UINT32_MAX || new_samples.size() > UINT32_MAX) {
        throw std::invalid_argument("more than 2^32 samples");
    }
    std::vector<double> old_sorted = old_samples;
    std::vector<double> new_sorted = new_samples;
    std::sort(old_sorted.begin(), old_sorted.end());
    std::sort(new_sorted.begin(), new_sorted.end());
    std::vector<int> old_counts(old_sorted.size());
    std::vector<int> new_counts(new_sorted.size());
    SplitMix64 rng{seed};
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(resamples));
    for (int b = 0; b < resamples; ++b) {
        // Old median before new within each resample: the draws come from one stream, so swapping
        // them changes every ratio for a given seed.
        const double old_median = resampled_median(old_sorted, old_counts, rng);
        ratios.push_back(resampled_median(new_sorted, new_counts, rng) / old_median);
    }
    // Sorted so that percentile_interval can read it directly.
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

Interval percentile_interval(const std::vector<double>& sorted, double confidence) {
    check_confidence(confidence);
    if (sorted.empty()) {
        throw std::invalid_argument("a percentile interval of no values");
    }
    const double count = static_cast<double>(sorted.size());
    // The small allowance keeps 0.975 * 2000 from landing on 1950 plus a rounding error.
    const double low = std::floor((1 - confidence) / 2 * count + 1e-9);
    const double high = std::ceil((1 + confidence) / 2 * count - 1e-9) - 1;
    const auto last = sorted.size() - 1;
    return {sorted[std::min(static_cast<std::size_t>(std::max(low, 0.0)), last)],
            sorted[std::min(static_cast<std::size_t>(std::max(high, 0.0)), last)]};
}

// tail[u] = P(U <= u) for the count U of (old, new) pairs with the old sample above, one entry for
// each u from 0 to n·m.
std::vector<double> rank_lower_tail(int old_count, int new_count) {
    if (old_count < 1 || new_count < 1) {
        throw std::invalid_argument("a rank test needs a sample on each side");
    }
    const int n = old_count;
    const int m = new_count;
    const long long pairs = static_cast<long long>(n) * m;
    std::vector<double> tail(static_cast<std::size_t>(pairs) + 1);
    // Past 2500 pairs a normal curve with mean nm/2, standard deviation sqrt(nm(n + m + 1)/12) and
    // a continuity correction of 0.5 replaces the exact count.
    if (pairs > 2500) {
        const double mean = static_cast<double>(pairs) / 2;
        const double sd = std::sqrt(static_cast<double>(pairs) * (n + m + 1) / 12.0);
        for (long long u = 0; u <= pairs; ++u) {
            tail[static_cast<std::size_t>(u)] =
                0.5 * std::erfc(-((static_cast<double>(u) + 0.5 - mean) / sd) / std::sqrt(2.0));
        }
        return tail;
    }
    // ways[j][u]: arrangements of i old and j new samples with U = u, built up over i. The
    // largest of i old and j new samples is either an old one, which lies above all j new
    // ones (u grows by j), or a new one, which adds nothing.
    std::vector<std::vector<double>> ways(static_cast<std::size_t>(m) + 1, std::vector<double>{1});
    // The counts are doubles because their total, C(n + m, n), outgrows 64-bit integers: 50
    // samples on each side give C(100, 50), about 1e29. Example: one sample each gives counts {1,
    // 1} and tails {0.5, 1}.
    for (int i = 1; i <= n; ++i) {
        std::vector<std::vector<double>> row(static_cast<std::size_t>(m) + 1);
        row[0] = {1};
        for (int j = 1; j <= m; ++j) {
            std::vector<double>& here = row[static_cast<std::size_t>(j)];
            here.assign(static_cast<std::size_t>(i) * j + 1, 0);
            const std::vector<double>& old_last = ways[static_cast<std::size_t>(j)];
            for (std::size_t u = 0; u < old_last.size(); ++u) {
                here[u + static_cast<std::size_t>(j)] += old_last[u];
            }
            const std::vector<double>& new_last = row[static_cast<std::size_t>(j) - 1];
            for (std::size_t u = 0; u < new_last.size(); ++u) {
                here[u] += new_last[u];
            }
        }
        ways = std::move(row);
    }
    const std::vector<double>& counts = ways[static_cast<std::size_t>(m)];
    double total = 0;
    for (const double c : counts) {
        total += c;
    }
    double running = 0;
    for (std::size_t u = 0; u < counts.size(); ++u) {
        running += counts[u];
        // Each count over the total of arrangements, accumulated into the lower tail.
        tail[u] = running / total;
    }
    return tail;
}

RatioInterval rank_interval_of(const std::vector<double>& sorted_ratios,
                               const std::vector<double>& lower_tail, double confidence) {
    check_confidence(confidence);
    // The tail must have one entry per possible U, i.e. one more than the number of ratios.
    if (sorted_ratios.empty() || lower_tail.size() != sorted_ratios.size() + 1) {
        throw std::invalid_argument("the ratios and the rank distribution do not match");
    }
    const std::size_t pairs = sorted_ratios.size();
    const double allowed = (1 - confidence) / 2;
    // The largest k with P(U <= k - 1) within the allowance; the interval is symmetric in
    // rank, k <= (pairs + 1) / 2.
    std::size_t k = 0;
    // Each step admits one more rank from each end while P(U <= k) stays within (1 - confidence) /
    // 2; the 1e-12 factor lets an exact hit survive rounding.
    while (k + 1 <= (pairs + 1) / 2 && lower_tail[k] <= allowed * (1 + 1e-12)) {
        ++k;
    }
    RatioInterval result;
    // Not reached when even the outermost ranks exceed the allowance; the full range [min, max] is
    // returned with its smaller coverage. Example: one sample per side has P(U = 0) = 0.5, so
    // coverage reads 0.
    result.reached = k >= 1;
    const std::size_t low = std::max<std::size_t>(k, 1);
    result.interval = {sorted_ratios[low - 1], sorted_ratios[pairs - low]};
    result.coverage = std::max(0.0, 1 - 2 * lower_tail[low - 1]);
    return result;
}

namespace {

// Every new / old ratio, sorted.
std::vector<double> pairwise_ratios(const std::vector<double>& old_samples,
                                    const std::vector<double>& new_samples) {
    // Every new/old pair, n·m ratios, sorted for rank_interval_of.
    std::vector<double> ratios;
    ratios.reserve(old_samples.size() * new_samples.size());
    for (const double o : old_samples) {
        for (const double n : new_samples) {
            ratios.push_back(n / o);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

}  // namespace

RatioInterval rank_ratio_interval(const std::vector<double>& old_samples,
                                  const std::vector<double>& new_samples, double confidence) {
    check_samples(old_samples);
    check_samples(new_samples);
    return rank_interval_of(
        pairwise_ratios(old_samples, new_samples),
        rank_lower_tail(static_cast<int>(old_samples.size()), static_cast<int>(new_samples.size())),
        confidence);
}

// The smallest s with 2 / C(2s, s) <= 1 - confidence: with s samples per side the most extreme
// arrangement is as rare as the rank interval needs. Example: at 0.95 C(8, 4) = 70 gives 0.029,
// while C(6, 3) = 20 gives 0.1, so s = 4.
int samples_needed(double confidence) {
    check_confidence(confidence);
    // C(2s, s) grows by (2s + 1)(2s + 2) / (s + 1)^2 from s to s + 1.
    double central = 2;  // C(2, 1)
    int s = 1;
    while (2 / central > 1 - confidence) {
        central *= (2.0 * s + 1) * (2.0 * s + 2) / ((s + 1.0) * (s + 1.0));
        ++s;
    }
    return s;
}

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::faster:
            return "faster";
        case Verdict::slower:
            return "slower";
        case Verdict::too_few_samples:
            return "too few samples";
        case Verdict::same:
            break;
    }
    // `same` and any value outside the listed cases read "same".
    return "same";
}

Verdict judge(double ratio, const Interval& interval, double reference, double threshold) {
    // Same when the interval holds the reference or the ratio lies within the threshold of it.
    // Example: ratio 1.015 against 1 with threshold 0.02 reads same even if the interval excludes
    // 1.
    if ((interval.low <= reference && reference <= interval.high) ||
        std::abs(ratio / reference - 1) < threshold) {
        return Verdict::same;
    }
    return ratio > reference ? Verdict::slower : Verdict::faster;
}

RunFactor run_factor(const std::vector<double>& ratios, double confidence, double threshold) {
    check_samples(ratios);
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    RunFactor f;
    // The median of the cells' ratios, with the rank interval of the median at the plain
    // confidence.
    f.factor = median(sorted);
    const RankInterval ranks = median_ranks(static_cast<int>(sorted.size()), confidence);
    f.interval = {sorted[ranks.low - 1], sorted[ranks.high - 1]};
    f.coverage = ranks.coverage;
    const bool excludes_one = f.interval.low > 1 || f.interval.high < 1;
    std::size_t close = 0;
    for (const double r : sorted) {
        close += std::abs(r / f.factor - 1) <= threshold ? 1 : 0;
    }
    // Too few cells say nothing of every cell: one cell's ratio is its own interval.
    f.moved_together = sorted.size() >= static_cast<std::size_t>(min_cells_for_factor) &&
                       excludes_one && std::abs(f.factor - 1) >= threshold &&
                       static_cast<double>(close) >= 0.8 * static_cast<double>(sorted.size());
    return f;
}

RunDiff diff_runs(const std::vector<SamplePair>& pairs, const DiffOptions& options) {
    if (pairs.empty()) {
        throw std::invalid_argument("no cells to compare");
    }
    check_confidence(options.confidence);
    if (!(std::isfinite(options.threshold) && options.threshold >= 0)) {
        throw std::invalid_argument("the threshold must be a fraction of at least 0");
    }
    RunDiff diff;
    const double cells = static_cast<double>(pairs.size());
    // Bonferroni over the cells: each cell's adjusted interval holds at this level so that all
    // hold together at the chosen confidence.
    const double adjusted_confidence = 1 - (1 - options.confidence) / cells;
    diff.samples_needed = samples_needed(adjusted_confidence);
    // The rank distribution depends only on the two counts: one per pair of counts.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> tails;
    std::vector<double> ratios;
    for (const SamplePair& pair : pairs) {
        check_samples(pair.old_samples);
        check_samples(pair.new_samples);
        const auto counts = std::make_pair(pair.old_samples.size(), pair.new_samples.size());
        auto tail = tails.find(counts);
        if (tail == tails.end()) {
            tail = tails
                       .emplace(counts, rank_lower_tail(static_cast<int>(counts.first),
                                                        static_cast<int>(counts.second)))
                       .first;
        }
        const std::vector<double> pairwise = pairwise_ratios(pair.old_samples, pair.new_samples);
        const RatioInterval plain = rank_interval_of(pairwise, tail->second, options.confidence);
        const RatioInterval adjusted =
            rank_interval_of(pairwise, tail->second, adjusted_confidence);
        CellDiff cell;
        // Two estimates: the ratio of medians, used for the run factor and the verdict, and the
        // median of every pairwise ratio as the shift.
        cell.ratio = median(pair.new_samples) / median(pair.old_samples);
        cell.shift = median(pairwise);
        cell.group = pair.group;
        cell.interval = plain.interval;
        cell.coverage = plain.coverage;
        cell.adjusted = adjusted.interval;
        cell.adjusted_confidence = adjusted_confidence;
        // Provisional: a reached interval reads same until the cell's reference is known below.
        cell.verdict = adjusted.reached ? Verdict::same : Verdict::too_few_samples;
        diff.cells.push_back(cell);
        ratios.push_back(cell.ratio);
    }
    diff.factor = run_factor(ratios, options.confidence, options.threshold);
    // The fallback reference: the run factor, or 1.
    diff.reference = options.fallback == Reference::run ? diff.factor.factor : 1;
    // Each network's factor, from its cells' ratios.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto known =
            std::find_if(diff.groups.begin(), diff.groups.end(),
                         [&](const GroupFactor& g) { return g.group == pairs[i].group; });
        // Networks are listed in order of first appearance; each is built once, from that cell on.
        if (known == diff.groups.end()) {
            GroupFactor group;
            group.group = pairs[i].group;
            std::vector<double> own;
            for (std::size_t j = i; j < pairs.size(); ++j) {
                if (pairs[j].group == group.group) {
                    own.push_back(diff.cells[j].ratio);
                }
            }
            group.cells = static_cast<int>(own.size());
            group.factor = run_factor(own, options.confidence, options.threshold);
            // A network has its own factor only when asked for and with enough cells; it moves
            // when that factor's interval excludes 1, without the threshold and 80 % tests of
            // moved_together.
            group.own = options.network_factors && group.cells >= min_cells_for_factor;
            group.moved =
                group.own && (group.factor.interval.low > 1 || group.factor.interval.high < 1);
            diff.groups.push_back(group);
        }
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        CellDiff& cell = diff.cells[i];
        const auto group =
            std::find_if(diff.groups.begin(), diff.groups.end(),
                         [&](const GroupFactor& g) { return g.group == pairs[i].group; });
        // A moved network's factor replaces the run-wide reference for its cells.
        cell.reference = group->moved ? group->factor.factor : diff.reference;
        // 0 marks a network without its own factor; program_log_changes reads it that way.
        cell.network_factor = group->own ? group->factor.factor : 0;
        // Cells without a reached interval keep their verdict and are counted instead of judged.
        if (cell.verdict == Verdict::too_few_samples) {
            ++diff.too_few;
        } else {
            cell.verdict = judge(cell.ratio, cell.adjusted, cell.reference, options.threshold);
        }
    }
    return diff;
}

NoiseFindings judge_noise(const NoiseReport& report) {
    NoiseFindings findings;
    findings.many_outliers =
        static_cast<double>(report.cells_with_outliers) > 0.1 * static_cast<double>(report.cells);
    findings.wide_at_cap = report.cells_wide_at_cap > 0;
    // The kernel counts steal time in ticks of 0.01 s: a few ticks in a run of a second say
    // nothing, so the host's share counts from 0.1 s on.
    findings.stolen =
        report.stolen_seconds >= 0.1 && report.stolen_seconds > 0.01 * report.run_seconds;
    findings.twins_apart = report.twins_apart > 0;
    return findings;
}

bool noisy(const NoiseFindings& findings) {
    // Any single finding makes the run noisy.
    return findings.many_outliers || findings.wide_at_cap || findings.stolen ||
           findings.twins_apart;
}

// The least-squares slope of log seconds against log n, the exponent of a power law n^k. Example:
// (100, 1 s) and (200, 8 s) give ln 8 / ln 2 = 3.
std::optional<double> growth_exponent(const std::vector<Point>& points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::size_t count = 0;
    for (const Point& p : points) {
        // Points with a non-positive size or time have no logarithm and are skipped.
        if (p.n <= 0 || p.seconds <= 0) {
            continue;
        }
        const double x = std::log(p.n);
        const double y = std::log(p.seconds);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++count;
    }
    const double spread = count * sxx - sx * sx;
    // Fewer than two usable points, or all at one n, leave the slope undefined.
    if (count < 2 || spread <= 0) {
        return std::nullopt;
    }
    return (count * sxy - sx * sy) / spread;
}

}  // namespace apsp::stats

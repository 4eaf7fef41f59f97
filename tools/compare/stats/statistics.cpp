#include "tools/compare/stats/statistics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace apsp::stats {

namespace {

void check_confidence(double confidence) {
    if (!(confidence > 0 && confidence < 1)) {
        throw std::invalid_argument("confidence must lie between 0 and 1, not " +
                                    std::to_string(confidence));
    }
}

void check_samples(const std::vector<double>& samples) {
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
    std::fill(counts.begin(), counts.end(), 0);
    for (std::uint64_t i = 0; i < size; ++i) {
        // A rank below `size` from the draw's upper 32 bits by a multiply and a shift: the
        // bias is below size / 2^32, nothing a few thousand resamples can show.
        ++counts[((next(rng) >> 32) * size) >> 32];
    }
    const int n = static_cast<int>(size);
    const double low = value_at(sorted, counts, (n - 1) / 2);
    return n % 2 == 1 ? low : (low + value_at(sorted, counts, n / 2)) / 2;
}

double relative_half_width(const SampleSummary& summary) {
    const double reach =
        std::max(summary.median - summary.interval.low, summary.interval.high - summary.median);
    return reach / summary.median;
}

}  // namespace

std::optional<double> seconds_per_iteration(double seconds, long iterations, bool succeeded) {
    if (!succeeded || iterations < 1 || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return seconds / static_cast<double>(iterations);
}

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
    const double lower = *std::max_element(values.begin(), values.begin() + mid);
    return (lower + upper) / 2;
}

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
    RankInterval best{1, count, 1 - 2 * std::exp(log_term)};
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
    if (scale <= 0) {
        return marked;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        marked[i] = deviations[i] / scale > 3.5 && deviations[i] > 0.01 * middle;
    }
    return marked;
}

Interval median_interval(std::vector<double> values, double confidence) {
    const RankInterval ranks = median_ranks(static_cast<int>(values.size()), confidence);
    std::sort(values.begin(), values.end());
    return {values[static_cast<std::size_t>(ranks.low - 1)],
            values[static_cast<std::size_t>(ranks.high - 1)]};
}

SampleSummary summarize(const std::vector<double>& samples, double confidence) {
    check_samples(samples);
    check_confidence(confidence);
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    SampleSummary s;
    s.count = static_cast<int>(sorted.size());
    s.median = median(sorted);
    const RankInterval ranks = median_ranks(s.count, confidence);
    s.interval = {sorted[ranks.low - 1], sorted[ranks.high - 1]};
    s.confidence = ranks.coverage;
    s.min = sorted.front();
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

bool meets_target(const SampleSummary& summary, const SamplingRule& rule) {
    return summary.confidence >= rule.confidence && !too_wide(summary, rule);
}

bool needs_more_samples(const std::vector<double>& samples, const SamplingRule& rule,
                        double spent_seconds) {
    if (rule.min_samples < 1 || rule.max_samples < rule.min_samples) {
        throw std::invalid_argument("the sampling rule needs 1 <= min_samples <= max_samples");
    }
    const int count = static_cast<int>(samples.size());
    if (count < rule.min_samples) {
        return true;
    }
    if (count >= rule.max_samples || spent_seconds >= rule.budget_seconds) {
        return false;
    }
    if (std::any_of(samples.begin(), samples.end(), [](double x) { return !(x > 0); })) {
        return false;  // below the clock's resolution: no sample can give it a median
    }
    return !meets_target(summarize(samples, rule.confidence), rule);
}

std::vector<int> next_round(const std::vector<bool>& needs_more, int round) {
    const int cells = static_cast<int>(needs_more.size());
    std::vector<int> order;
    if (cells == 0 || round < 0) {
        return order;
    }
    const int first = round % cells;
    for (int step = 0; step < cells; ++step) {
        const int cell = (first + step) % cells;
        if (needs_more[cell]) {
            order.push_back(cell);
        }
    }
    return order;
}

bool tied(const SampleSummary& a, const SampleSummary& fastest) {
    return a.interval.low <= fastest.interval.high && fastest.interval.low <= a.interval.high;
}

Multiple multiple_of_fastest(const SampleSummary& a, const SampleSummary& fastest) {
    return {a.median / fastest.median,
            {a.interval.low / fastest.interval.high, a.interval.high / fastest.interval.low}};
}

int fastest(const std::vector<SampleSummary>& summaries) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(summaries.size()); ++i) {
        if (summaries[i].count > 0 && (best < 0 || summaries[i].median < summaries[best].median)) {
            best = i;
        }
    }
    return best;
}

std::vector<int> fastest_set(const std::vector<SampleSummary>& summaries) {
    const int best = fastest(summaries);
    std::vector<int> set;
    for (int i = 0; best >= 0 && i < static_cast<int>(summaries.size()); ++i) {
        if (summaries[i].count > 0 && tied(summaries[i], summaries[best])) {
            set.push_back(i);
        }
    }
    return set;
}

std::uint64_t next(SplitMix64& rng) {
    std::uint64_t z = (rng.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double next_unit(SplitMix64& rng) {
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
        const double old_median = resampled_median(old_sorted, old_counts, rng);
        ratios.push_back(resampled_median(new_sorted, new_counts, rng) / old_median);
    }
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

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::faster:
            return "faster";
        case Verdict::slower:
            return "slower";
        case Verdict::same:
            break;
    }
    return "same";
}

Verdict judge(double ratio, const Interval& interval, double reference, double threshold) {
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
    f.factor = median(sorted);
    const RankInterval ranks = median_ranks(static_cast<int>(sorted.size()), confidence);
    f.interval = {sorted[ranks.low - 1], sorted[ranks.high - 1]};
    f.coverage = ranks.coverage;
    const bool excludes_one = f.interval.low > 1 || f.interval.high < 1;
    std::size_t close = 0;
    for (const double r : sorted) {
        close += std::abs(r / f.factor - 1) <= threshold ? 1 : 0;
    }
    f.moved_together = excludes_one && std::abs(f.factor - 1) >= threshold &&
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
    const double adjusted_confidence = 1 - (1 - options.confidence) / cells;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const SamplePair& pair = pairs[i];
        const std::vector<double> boot = bootstrap_ratios(pair.old_samples, pair.new_samples,
                                                          options.resamples, options.seed + i);
        CellDiff cell;
        cell.ratio = median(pair.new_samples) / median(pair.old_samples);
        cell.interval = percentile_interval(boot, options.confidence);
        cell.adjusted = percentile_interval(boot, adjusted_confidence);
        cell.adjusted_confidence = adjusted_confidence;
        diff.cells.push_back(cell);
        ratios.push_back(cell.ratio);
    }
    diff.factor = run_factor(ratios, options.confidence, options.threshold);
    diff.reference = options.against_factor ? diff.factor.factor : 1;
    for (CellDiff& cell : diff.cells) {
        cell.verdict = judge(cell.ratio, cell.adjusted, diff.reference, options.threshold);
    }
    return diff;
}

NoiseFindings judge_noise(const NoiseReport& report) {
    NoiseFindings findings;
    findings.many_outliers =
        static_cast<double>(report.cells_with_outliers) > 0.1 * static_cast<double>(report.cells);
    findings.wide_at_cap = report.cells_wide_at_cap > 0;
    findings.stolen = report.stolen_seconds > 0.01 * report.run_seconds;
    return findings;
}

bool noisy(const NoiseFindings& findings) {
    return findings.many_outliers || findings.wide_at_cap || findings.stolen;
}

std::optional<double> growth_exponent(const std::vector<Point>& points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::size_t count = 0;
    for (const Point& p : points) {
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
    if (count < 2 || spread <= 0) {
        return std::nullopt;
    }
    return (count * sxy - sx * sy) / spread;
}

}  // namespace apsp::stats

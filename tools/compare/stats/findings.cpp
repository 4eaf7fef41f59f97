/*
 * Computes statements across networks: Student's t from a continued-fraction incomplete beta, a
 * family's multiples of a reference over its instances with a two-level bootstrap interval,
 * per-program verdicts over networks with a Bonferroni-adjusted t interval, the per-family log
 * changes that feed those verdicts, and Welch's interval for a family's shift between runs.
 * family_finding reads each cell through summarize and tied and draws only from a SplitMix64
 * seeded from its options, so equal cells and seed give equal findings. program_log_changes turns
 * a RunDiff into the vectors program_changes consumes; both t-based functions rest on
 * student_t_quantile, which inverts student_t_cdf by bisection.
 */
#include "tools/compare/stats/findings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace apsp::stats {

namespace {

// The continued fraction of the regularized incomplete beta function (modified Lentz).
double beta_fraction(double a, double b, double x) {
    // Lentz's method divides by c and d; any value whose magnitude falls below 1e-300 is replaced
    // by it, so a zero denominator turns into a huge finite number instead of an infinity or NaN.
    constexpr double tiny = 1e-300;
    double c = 1;
    // The first convergent: c starts at 1 and h at d = 1 / (1 - (a + b) x / (a + 1)); the terms
    // for m >= 1 then multiply h by successive d·c factors.
    double d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::abs(d) < tiny ? tiny : d);
    double h = d;
    // Each m folds in two terms, the even one m(b - m)x / ... and the odd one -(a + m)(a + b + m)x
    // / ...; the loop stops once the last factor d·c lies within 1e-15 of 1, or after 500 rounds,
    // returning the convergent reached then.
    for (int m = 1; m <= 500; ++m) {
        const double m2 = 2.0 * m;
        for (const double numerator : {m * (b - m) * x / ((a + m2 - 1) * (a + m2)),
                                       -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1))}) {
            d = 1 + numerator * d;
            d = 1 / (std::abs(d) < tiny ? tiny : d);
            c = 1 + numerator / c;
            c = std::abs(c) < tiny ? tiny : c;
            h *= d * c;
        }
        if (std::abs(d * c - 1) < 1e-15) {
            break;
        }
    }
    return h;
}

// I_x(a, b).
double incomplete_beta(double a, double b, double x) {
    // Outside (0, 1) the result is clamped, where log(x) or log1p(-x) below would be infinite.
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    // x^a (1 - x)^b / B(a, b), formed in logs through lgamma so that large a or b cannot overflow
    // the gamma functions.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction converges fast below (a + 1) / (a + b + 2); above it the symmetry I_x(a, b) = 1
    // - I_(1-x)(b, a) runs the mirrored fraction. Example: a = 5, b = 0.5 gives the split 6 / 7.5
    // = 0.8, so x = 0.9 takes the second branch.
    return x < (a + 1) / (a + b + 2) ? front * beta_fraction(a, b, x) / a
                                     : 1 - front * beta_fraction(b, a, 1 - x) / b;
}

// Sorts the caller's vector in place and averages the two middle values on an even size; the
// vector must be nonempty, which family_finding ensures by skipping cells without samples.
double sample_median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The index of the lowest positive median among the cells that may be a reference, or -1.
int fastest_of(const std::vector<double>& medians, const std::vector<bool>& eligible) {
    // A median of 0 marks a cell without a time (family_finding leaves those at 0), so only
    // positive medians compete; the strict comparison keeps the lower index on equal medians.
    int best = -1;
    for (std::size_t p = 0; p < medians.size(); ++p) {
        if (eligible[p] && medians[p] > 0 &&
            (best < 0 || medians[p] < medians[static_cast<std::size_t>(best)])) {
            best = static_cast<int>(p);
        }
    }
    return best;
}

// The reference's index on one instance, or -1 when it has none.
int reference_of(const std::vector<double>& medians, const std::vector<bool>& eligible,
                 int chosen) {
    // With no chosen program the reference is the instance's fastest eligible cell; with one, it
    // is that program only if eligible and timed, and -1 otherwise, with no fallback to the
    // fastest.
    if (chosen < 0) {
        return fastest_of(medians, eligible);
    }
    const auto c = static_cast<std::size_t>(chosen);
    return eligible[c] && medians[c] > 0 ? chosen : -1;
}

// 0 when a and b are tied (their intervals overlap), -1 when a is faster, 1 when slower.
int order_of(const SampleSummary& a, const SampleSummary& b) {
    // Overlapping median intervals count as no order even when the medians differ.
    if (tied(a, b)) {
        return 0;
    }
    return a.median < b.median ? -1 : 1;
}

}  // namespace

double student_t_cdf(double t, double df) {
    // The negated test also rejects a NaN df.
    if (!(df > 0) || std::isnan(t)) {
        throw std::invalid_argument("Student's t needs df > 0 and a number");
    }
    if (std::isinf(t)) {
        return t > 0 ? 1 : 0;
    }
    // 0.5 I_x(df/2, 1/2) with x = df / (df + t²) is the one-sided tail beyond |t|. Example: t = 0
    // gives x = 1, I = 1, tail 0.5 and a result of 0.5.
    const double tail = 0.5 * incomplete_beta(df / 2, 0.5, df / (df + t * t));
    return t > 0 ? 1 - tail : tail;
}

double student_t_quantile(double p, double df) {
    if (!(p > 0 && p < 1) || !(df > 0)) {
        throw std::invalid_argument("Student's t quantile needs p in (0, 1) and df > 0");
    }
    // By symmetry of t about 0, so the search below only looks for a root at or above 0.
    if (p < 0.5) {
        return -student_t_quantile(1 - p, df);
    }
    double low = 0;
    double high = 1;
    // Doubles the upper bound from 1 until it brackets p; if the quantile lies beyond 1e12, the
    // first bound past it (2^40) is returned instead of a root.
    while (student_t_cdf(high, df) < p) {
        high *= 2;
        if (high > 1e12) {
            return high;
        }
    }
    // Bisection keeps cdf(low) < p <= cdf(high) and stops at a relative width of 1e-12 or after
    // 200 halvings.
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = (low + high) / 2;
        (student_t_cdf(middle, df) < p ? low : high) = middle;
    }
    return (low + high) / 2;
}

FamilyFinding family_finding(const std::vector<std::vector<InstanceCell>>& cells,
                             const FamilyOptions& options) {
    if (cells.empty()) {
        throw std::invalid_argument("a family needs at least one instance");
    }
    const std::size_t width = cells.front().size();
    for (const auto& instance : cells) {
        if (instance.size() != width) {
            throw std::invalid_argument("every instance of a family needs the same programs");
        }
        for (const InstanceCell& cell : instance) {
            for (const double x : cell.samples) {
                if (!(std::isfinite(x) && x > 0)) {
                    throw std::invalid_argument("a sample must be a positive finite number");
                }
            }
        }
    }
    // A reference below -1 passes this check; -1 and any index inside the width are the values the
    // rest of the code reads.
    if (options.reference >= static_cast<int>(width) || options.resamples < 1) {
        throw std::invalid_argument("the reference is no program of the family");
    }
    const std::size_t count = cells.size();
    // Each cell's summary, median and eligibility as a reference.
    std::vector<std::vector<std::optional<SampleSummary>>> summaries(count);
    // A cell without samples keeps median 0 and is never eligible; a timed cell with a wrong sum
    // has a median but is not eligible, so it can get a multiple below yet never be the reference
    // or among the fastest.
    std::vector<std::vector<double>> medians(count, std::vector<double>(width, 0));
    std::vector<std::vector<bool>> eligible(count, std::vector<bool>(width, false));
    for (std::size_t i = 0; i < count; ++i) {
        summaries[i].resize(width);
        for (std::size_t p = 0; p < width; ++p) {
            const InstanceCell& cell = cells[i][p];
            if (!cell.samples.empty()) {
                summaries[i][p] = summarize(cell.samples);
                medians[i][p] = summaries[i][p]->median;
                eligible[i][p] = !cell.wrong;
            }
        }
    }
    FamilyFinding finding;
    finding.instances = static_cast<int>(count);
    std::vector<ProgramFinding> programs(width);
    std::vector<double> log_sums(width, 0);
    for (std::size_t p = 0; p < width; ++p) {
        programs[p].program = static_cast<int>(p);
        // Starting at [infinity, 0] lets the first multiple set both ends.
        programs[p].range = {std::numeric_limits<double>::infinity(), 0};
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int reference = reference_of(medians[i], eligible[i], options.reference);
        // The fastest and its ties, for the wins.
        std::vector<SampleSummary> timed;
        std::vector<std::size_t> timed_program;
        for (std::size_t p = 0; p < width; ++p) {
            // Wrongness is collected from every instance, timed or not.
            programs[p].wrong = programs[p].wrong || cells[i][p].wrong;
            if (eligible[i][p]) {
                timed.push_back(*summaries[i][p]);
                timed_program.push_back(p);
            }
        }
        // Only without a chosen reference: every eligible cell tied with the instance's fastest
        // gets a win; when no cell is eligible, fastest_set returns nothing.
        if (options.reference < 0) {
            for (const int at : fastest_set(timed)) {
                ++programs[timed_program[static_cast<std::size_t>(at)]].wins;
            }
        }
        if (reference < 0) {
            continue;
        }
        const auto r = static_cast<std::size_t>(reference);
        for (std::size_t p = 0; p < width; ++p) {
            // Only a positive median gates a multiple, so the reference itself contributes 1 (log
            // 0) on every instance where it is the reference.
            if (medians[i][p] <= 0) {
                continue;
            }
            const double multiple = medians[i][p] / medians[i][r];
            ProgramFinding& f = programs[p];
            ++f.instances;
            log_sums[p] += std::log(multiple);
            f.range.low = std::min(f.range.low, multiple);
            f.range.high = std::max(f.range.high, multiple);
            // With a chosen reference a win needs a lower median and an interval apart from the
            // reference's.
            if (options.reference >= 0 && p != r && multiple < 1 &&
                order_of(*summaries[i][p], *summaries[i][r]) < 0) {
                ++f.wins;
            }
        }
    }
    // Pairs whose order differs between instances.
    for (std::size_t a = 0; a < width; ++a) {
        for (std::size_t b = 0; b < width; ++b) {
            bool faster = false;
            bool slower = false;
            // The condition a != b skips a program against itself; the pair is scanned in both
            // orders, so when b is in a's list, a is in b's too.
            for (std::size_t i = 0; i < count && a != b; ++i) {
                if (summaries[i][a] && summaries[i][b]) {
                    const int order = order_of(*summaries[i][a], *summaries[i][b]);
                    faster = faster || order < 0;
                    slower = slower || order > 0;
                }
            }
            if (faster && slower) {
                programs[a].order_varies.push_back(static_cast<int>(b));
            }
        }
    }
    // The two-level resampling: instances, then each drawn instance's samples.
    SplitMix64 rng{options.seed};
    std::vector<std::vector<double>> draws(width);
    std::vector<double> resampled(width);
    std::vector<double> values;
    for (int b = 0; b < options.resamples; ++b) {
        std::vector<double> sums(width, 0);
        std::vector<int> counts(width, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const auto i =
                static_cast<std::size_t>(next_unit(rng) * static_cast<double>(count)) % count;
            for (std::size_t p = 0; p < width; ++p) {
                const std::vector<double>& samples = cells[i][p].samples;
                // 0 marks an untimed cell, as in medians, so reference_of and the positive test
                // below skip it.
                resampled[p] = 0;
                if (samples.empty()) {
                    continue;
                }
                values.clear();
                for (std::size_t s = 0; s < samples.size(); ++s) {
                    values.push_back(
                        samples[static_cast<std::size_t>(next_unit(rng) *
                                                         static_cast<double>(samples.size())) %
                                samples.size()]);
                }
                resampled[p] = sample_median(values);
            }
            // The reference is chosen again on the resampled medians, so in fastest mode it can
            // differ from draw to draw; eligibility still comes from the original cells.
            const int reference = reference_of(resampled, eligible[i], options.reference);
            if (reference < 0) {
                continue;
            }
            for (std::size_t p = 0; p < width; ++p) {
                if (resampled[p] > 0) {
                    sums[p] +=
                        std::log(resampled[p] / resampled[static_cast<std::size_t>(reference)]);
                    ++counts[p];
                }
            }
        }
        // One draw per resample: the geometric mean of the program's multiples over the drawn
        // instances where it and the reference had times; a resample with none yields no draw, so
        // draws[p] can be shorter than `resamples`.
        for (std::size_t p = 0; p < width; ++p) {
            if (counts[p] > 0) {
                draws[p].push_back(std::exp(sums[p] / counts[p]));
            }
        }
    }
    for (std::size_t p = 0; p < width; ++p) {
        ProgramFinding& f = programs[p];
        // Programs without any multiple are left out of the finding.
        if (f.instances == 0) {
            continue;
        }
        // The geometric mean of the multiples. Example: 1.2 and 1.5 on two instances give exp((ln
        // 1.2 + ln 1.5) / 2) = sqrt(1.8) ≈ 1.342.
        f.ratio = std::exp(log_sums[p] / f.instances);
        std::sort(draws[p].begin(), draws[p].end());
        // Sorted because percentile_interval reads order statistics; with no draws the interval
        // collapses to the ratio.
        f.interval = draws[p].empty() ? Interval{f.ratio, f.ratio}
                                      : percentile_interval(draws[p], options.confidence);
        finding.programs.push_back(f);
    }
    // stable_sort keeps programs with equal ratios in index order.
    std::stable_sort(
        finding.programs.begin(), finding.programs.end(),
        [](const ProgramFinding& a, const ProgramFinding& b) { return a.ratio < b.ratio; });
    return finding;
}

std::vector<ProgramChange> program_changes(const std::vector<std::vector<double>>& log_changes,
                                           const ProgramDiffOptions& options) {
    // min_networks below 2 is refused because the standard error needs n - 1 > 0.
    if (!(options.confidence > 0 && options.confidence < 1) ||
        !(std::isfinite(options.threshold) && options.threshold >= 0) || options.min_networks < 2) {
        throw std::invalid_argument("bad options of a program's verdict");
    }
    std::vector<ProgramChange> changes;
    // Bonferroni over the programs: confidence 0.95 over 5 programs gives 1 - 0.05 / 5 = 0.99; an
    // empty list keeps the divisor at 1.
    const double adjusted =
        1 - (1 - options.confidence) /
                static_cast<double>(std::max<std::size_t>(1, log_changes.size()));
    for (const std::vector<double>& values : log_changes) {
        ProgramChange change;
        change.networks = static_cast<int>(values.size());
        change.adjusted_confidence = adjusted;
        double sum = 0;
        for (const double v : values) {
            if (!std::isfinite(v)) {
                throw std::invalid_argument("a change must be a finite number");
            }
            sum += v;
        }
        const double n = static_cast<double>(values.size());
        // An empty program gives mean 0 and ratio 1, then falls to the too-few branch since
        // min_networks is at least 2.
        const double mean = values.empty() ? 0 : sum / n;
        change.ratio = std::exp(mean);
        if (change.networks < options.min_networks) {
            // Too few networks: the ratio is still reported, but the interval is the whole
            // half-line and no direction is judged.
            change.interval = {0, std::numeric_limits<double>::infinity()};
            change.verdict = Verdict::too_few_samples;
            changes.push_back(change);
            continue;
        }
        double squares = 0;
        for (const double v : values) {
            squares += (v - mean) * (v - mean);
        }
        // Standard error of the mean: sample variance (over n - 1) divided by n, then the root.
        const double error = std::sqrt(squares / (n - 1) / n);
        // Two-sided quantile: at adjusted 0.99 this reads t at 0.995 with n - 1 degrees of
        // freedom. The interval is built on the log scale and exponentiated, so it is not
        // symmetric about the ratio.
        const double t = student_t_quantile(1 - (1 - adjusted) / 2, n - 1);
        change.interval = {std::exp(mean - t * error), std::exp(mean + t * error)};
        change.verdict = judge(change.ratio, change.interval, 1, options.threshold);
        changes.push_back(change);
    }
    return changes;
}

std::vector<std::vector<double>> program_log_changes(const RunDiff& diff,
                                                     const std::vector<int>& programs,
                                                     const std::vector<int>& families,
                                                     CommonChange common) {
    // The three vectors run in parallel: programs[i] and families[i] describe diff.cells[i].
    if (programs.size() != diff.cells.size() || families.size() != diff.cells.size()) {
        throw std::invalid_argument("one program and one family per cell of the diff");
    }
    // Each network's reference: the median of its cells' shifts, where it has a factor.
    std::map<int, std::vector<double>> shifts;
    for (const CellDiff& cell : diff.cells) {
        // diff_runs leaves network_factor at 0 for a network without a factor of its own, so only
        // such networks get a reference from their shifts.
        if (cell.network_factor > 0) {
            shifts[cell.group].push_back(cell.shift);
        }
    }
    std::map<int, double> network_reference;
    for (const auto& [group, values] : shifts) {
        network_reference[group] = median(values);
    }
    // When the whole run moved together and the programs are blamed, every cell is measured
    // against 1.
    const bool against_one = diff.factor.moved_together && common == CommonChange::programs;
    // Per program, per family: the sum and the count of its networks' log changes.
    std::vector<std::map<int, std::pair<double, int>>> by_family;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (programs[i] < 0) {
            throw std::invalid_argument("a program's index is at least 0");
        }
        const auto p = static_cast<std::size_t>(programs[i]);
        // The outer vector grows to the highest program index; an index without cells keeps an
        // empty list, which program_changes reads as too few networks.
        if (by_family.size() <= p) {
            by_family.resize(p + 1);
        }
        const CellDiff& cell = diff.cells[i];
        // Order of choice: the network's own median shift, else the run factor when the run moved
        // together, else 1.
        double reference = 1;
        if (!against_one) {
            const auto own = network_reference.find(cell.group);
            reference = own != network_reference.end() ? own->second
                        : diff.factor.moved_together   ? diff.factor.factor
                                                       : 1;
        }
        // The first use of a family creates its entry as a zero sum and count.
        auto& [sum, count] = by_family[p][families[i]];
        sum += std::log(cell.shift / reference);
        ++count;
    }
    std::vector<std::vector<double>> changes(by_family.size());
    for (std::size_t p = 0; p < by_family.size(); ++p) {
        for (const auto& [family, total] : by_family[p]) {
            // One mean per family, in ascending family id, because std::map iterates in key order.
            changes[p].push_back(total.first / total.second);
        }
    }
    return changes;
}

FamilyShift family_shift(const std::vector<double>& before, const std::vector<double>& after,
                         double confidence) {
    FamilyShift shift;
    // The default result: log change 0, interval [0, infinity], not reached.
    shift.interval = {0, std::numeric_limits<double>::infinity()};
    if (before.empty() || after.empty()) {
        return shift;
    }
    // Returns the mean and the squared standard error (variance / n); a single value has variance
    // 0.
    const auto moments = [](const std::vector<double>& v) {
        double mean = 0;
        for (const double x : v) {
            mean += x;
        }
        mean /= static_cast<double>(v.size());
        double squares = 0;
        for (const double x : v) {
            squares += (x - mean) * (x - mean);
        }
        const double variance = v.size() > 1 ? squares / static_cast<double>(v.size() - 1) : 0;
        return std::pair{mean, variance / static_cast<double>(v.size())};
    };
    const auto [mean_before, error_before] = moments(before);
    const auto [mean_after, error_after] = moments(after);
    shift.log_change = mean_after - mean_before;
    // With one value on a side the change is reported but no interval is formed.
    if (before.size() < 2 || after.size() < 2) {
        return shift;
    }
    const double error = error_before + error_after;
    // Both sides constant: the interval shrinks to the point change and counts as reached.
    if (error <= 0) {
        shift.interval = {std::exp(shift.log_change), std::exp(shift.log_change)};
        shift.reached = true;
        return shift;
    }
    // Welch-Satterthwaite degrees of freedom.
    const double df = error * error /
                      (error_before * error_before / static_cast<double>(before.size() - 1) +
                       error_after * error_after / static_cast<double>(after.size() - 1));
    // A two-sided quantile at fractional Welch degrees of freedom; student_t_quantile takes a real
    // df.
    const double t = student_t_quantile(1 - (1 - confidence) / 2, df);
    // Half-width on the log scale: t times the root of the summed squared errors.
    const double half = t * std::sqrt(error);
    shift.interval = {std::exp(shift.log_change - half), std::exp(shift.log_change + half)};
    shift.reached = true;
    return shift;
}

}  // namespace apsp::stats

/*
 * Turns each cell's raw clock readings into per-iteration times, flags and a timing summary, then
 * compares cells: medians against each other with an interval, which cells are fastest, and
 * whether two twin cells differ. summarize_cell builds the CellSummary that every other function
 * here reads, and only cells with timing are compared.
 */
#include "tools/compare/stats/cells.h"

#include <cmath>

namespace apsp::stats {

// Negative child or wall seconds count as unknown and get no flag. For example, with wall 2 s and
// child 1 s, 1 < 1.8 minus clock_step for any step under 0.8, so the reading is marked waited.
std::string clock_flag(const Reading& reading) {
    if (reading.child_seconds < 0 || reading.wall_seconds < 0) {
        return "";
    }
    if (reading.seconds > reading.child_seconds + clock_step) {
        return "clocks disagree";
    }
    if (reading.child_seconds < 0.9 * reading.wall_seconds - clock_step) {
        return "waited";
    }
    return "";
}

CellSummary summarize_cell(const std::vector<Reading>& readings, long iterations, bool succeeded) {
    CellSummary cell;
    cell.resolution = iterations >= 1 ? clock_step / static_cast<double>(iterations) : 0;
    std::vector<double> values;
    for (const Reading& reading : readings) {
        const std::optional<double> value =
            seconds_per_iteration(reading.seconds, iterations, succeeded);
        cell.per_iteration.push_back(value);
        cell.flags.push_back(clock_flag(reading));
        if (value) {
            values.push_back(*value);
        } else if (succeeded && iterations >= 1) {
            cell.below_resolution = true;
        }
    }
    if (!values.empty() && !cell.below_resolution) {
        cell.timing = summarize(values);
    }
    return cell;
}

std::optional<double> median_of(const CellSummary& cell) {
    return cell.timing ? std::optional<double>(cell.timing->median) : std::nullopt;
}

// An untimed cell gives an empty vector, and a timed one gives its readings' values in order.
std::vector<double> timed_values(const CellSummary& cell) {
    std::vector<double> values;
    if (cell.timing) {
        for (const std::optional<double>& value : cell.per_iteration) {
            values.push_back(*value);
        }
    }
    return values;
}

std::optional<CellRatio> cell_ratio(const CellSummary& numerator, const CellSummary& denominator) {
    if (!numerator.timing || !denominator.timing) {
        return std::nullopt;
    }
    // The fixed default_seed makes the interval the same for the same samples.
    constexpr int resamples = 2000;
    const std::vector<double> sorted = bootstrap_ratios(
        timed_values(denominator), timed_values(numerator), resamples, default_seed);
    return CellRatio{numerator.timing->median / denominator.timing->median,
                     percentile_interval(sorted, 0.95)};
}

Fastest fastest_cells(const std::vector<const CellSummary*>& cells) {
    std::vector<SampleSummary> summaries;
    for (const CellSummary* cell : cells) {
        // Null or untimed cells become an empty SampleSummary, so that positions still match
        // `cells`.
        summaries.push_back(cell != nullptr && cell->timing ? *cell->timing : SampleSummary{});
    }
    return {fastest(summaries), fastest_set(summaries)};
}

std::optional<TwinRatio> twin_ratio(const CellSummary& first, const CellSummary& second,
                                    double threshold) {
    if (!first.timing || !second.timing) {
        return std::nullopt;
    }
    TwinRatio twin;
    twin.ratio = second.timing->median / first.timing->median;
    twin.interval = rank_ratio_interval(timed_values(first), timed_values(second), 0.95);
    // Fewer than three samples on either side leaves the pair unjudged, so it is never apart.
    twin.judged = first.timing->count >= 3 && second.timing->count >= 3;
    const Interval& i = twin.interval.interval;
    // For example, a ratio of 1.04 with interval [1.01, 1.07] and threshold 0.05 is not apart,
    // because 0.04 < 0.05.
    twin.apart = twin.judged && (i.low > 1 || i.high < 1) && std::abs(twin.ratio - 1) >= threshold;
    return twin;
}

}  // namespace apsp::stats

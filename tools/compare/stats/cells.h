// The statistics of one cell (a program on a network), computed once after its sums are
// judged and stored with its record (model/results.h): each sample's seconds per iteration
// under the one rule, the clocks' flags on each sample, the median with its interval and
// outliers, or that the cell is below the clock's resolution. Every table, file, plot and
// comparison of runs reads this summary; none works a time out on its own.
//
// Plain data over plain numbers, like statistics.h; only the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/compare/stats/statistics.h"

namespace apsp::stats {

// The processor clock the programs report: whole milliseconds.
inline constexpr double clock_step = 0.001;

// One sample as the runner measured it: the program's own processor seconds over all
// iterations, and what the operating system saw of it (user + system processor seconds, wall
// seconds, peak resident memory in bytes; negative when not measured).
struct Reading {
    double seconds = 0;
    double child_seconds = -1;
    double wall_seconds = -1;
    std::int64_t peak_bytes = -1;
};

// Why a sample's time is not to be trusted, or empty: the program's own processor time
// exceeds what the operating system charged it by more than the clock's step ("clocks
// disagree"), or the program had the processor for less than 90 % of its wall time, the host
// or another process having taken it ("waited").
std::string clock_flag(const Reading& reading);

struct CellSummary {
    // Each sample's seconds per iteration under seconds_per_iteration's rule, in order.
    std::vector<std::optional<double>> per_iteration;
    std::vector<std::string> flags;  // clock_flag of each sample, in order
    // The cell ran cleanly but a sample reads 0 on the clock: it has no median, no interval
    // and no ratio, and reads "below resolution".
    bool below_resolution = false;
    // One step of the clock per iteration: what a cell below resolution took at most.
    double resolution = 0;
    // Median, interval, minimum, spread and outliers of per_iteration: present exactly when
    // the cell ran cleanly with at least one sample and none reads 0.
    std::optional<SampleSummary> timing;
};

// The summary of a cell from its readings and iteration count; `succeeded` is false for a
// run that did not end cleanly (it has no time at all).
CellSummary summarize_cell(const std::vector<Reading>& readings, long iterations, bool succeeded);

// The cell's median seconds per iteration, or nothing.
std::optional<double> median_of(const CellSummary& cell);

// The values of a timed cell: every sample's seconds per iteration (empty without a median).
std::vector<double> timed_values(const CellSummary& cell);

// The ratio of two cells' medians, numerator's over denominator's, with the 95 % bootstrap
// percentile interval of that ratio (each side resampled at its own size, 2000 resamples, the
// default seed). Nothing when either cell has no median.
struct CellRatio {
    double ratio = 0;
    Interval interval;
};
std::optional<CellRatio> cell_ratio(const CellSummary& numerator, const CellSummary& denominator);

// Two cells that run the same computation (twins): the second's median over the first's,
// with the exact rank interval of that ratio (95 %, or the widest the samples allow, with its
// coverage). Judged with at least three samples on each side; `apart` when its interval
// excludes 1 and the ratio lies at least `threshold` from 1. Nothing when either cell has no
// median.
struct TwinRatio {
    double ratio = 0;
    RatioInterval interval;
    bool judged = false;
    bool apart = false;
};
std::optional<TwinRatio> twin_ratio(const CellSummary& first, const CellSummary& second,
                                    double threshold);

// The fastest of `cells` (the lowest median) and every cell tied with it (fastest_set);
// cells without a median take no part.
struct Fastest {
    int best = -1;         // -1 when no cell has a median
    std::vector<int> set;  // ascending, `best` among them
};
Fastest fastest_cells(const std::vector<const CellSummary*>& cells);

}  // namespace apsp::stats

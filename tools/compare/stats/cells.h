// Statistics of one cell (a program on a network): its seconds per iteration under one rule
// for zero times and failures, the summary of its samples, whether the runner should take
// another sample of it, and the marks on a sample whose timing cannot be trusted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

// The median of the samples divided by the iteration count. Nothing for a run that did not
// end cleanly, and nothing when the median reads 0: the processor clock has millisecond
// steps, and a time below one step is no number to divide by.
std::optional<double> seconds_per_iteration(const RunRecord& record);

// The summary of the cell's seconds per iteration (median, its 95 % interval, minimum,
// coefficient of variation, outliers); nothing when the cell did not run cleanly or a sample
// reads 0 on the clock.
std::optional<stats::SampleSummary> cell_summary(const RunRecord& record);

// The ratio of two cells' seconds per iteration, the median of `numerator`'s over the median
// of `denominator`'s, with the 95 % bootstrap percentile interval of that ratio (each side
// resampled at its own size, 2000 resamples, a fixed seed). Nothing when either cell has no
// clean samples (cell_summary).
struct CellRatio {
    double ratio = 0;
    stats::Interval interval;
};
std::optional<CellRatio> cell_ratio(const RunRecord& numerator, const RunRecord& denominator);

// The rule the runner samples by: `repeat` samples exactly, or with `adaptive` at least
// `min_samples`, then more until the interval is within `target_width` of the median, `repeat`
// samples are taken or the cell's budget is spent.
stats::SamplingRule sampling_rule(const RunSettings& settings);
bool wants_another_sample(const RunRecord& record, const RunSettings& settings);

// Why a sample's time is not to be trusted, or empty: the program's own processor time
// exceeds what the operating system charged it by more than the clock's step, or the program
// had the processor for less than 90 % of its wall time (the host or another process took
// it).
std::string sample_mark(const Sample& sample);

// Processor time the host took from this virtual machine since boot (the steal column of
// /proc/stat), in seconds; negative where the kernel does not say.
double stolen_seconds_now();

}  // namespace apsp::compare

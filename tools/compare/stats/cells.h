// Statistics of one cell (a program on a network): its seconds per iteration under one rule
// for zero times and failures, and whether the runner should take another sample of it.
#pragma once

#include <optional>

#include "tools/compare/model/results.h"
#include "tools/compare/run/runner.h"

namespace apsp::compare {

// The median of the samples divided by the iteration count. Nothing for a run that did not
// end cleanly, and nothing when the median reads 0: the processor clock has millisecond
// steps, and a time below one step is no number to divide by.
std::optional<double> seconds_per_iteration(const RunRecord& record);

// Whether the runner takes one more sample of a cell that ran: a fixed number of samples
// (`repeat`), or with `adaptive` until the median's interval is narrow enough, the cap is
// reached or the cell's budget is spent.
bool wants_another_sample(const RunRecord& record, const RunSettings& settings);

}  // namespace apsp::compare

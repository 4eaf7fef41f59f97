// What a run shows once its records are judged, whether they were run here, read from a
// results file or merged from a campaign: the table of every run, the ratios to the
// baselines, the summary, the growth of each series, the exported files and the report.
// Every mode ends here, through the exporters (exporters.h).
#pragma once

#include <iosfwd>

#include "tools/compare/model/results.h"
#include "tools/compare/present/exporters.h"

namespace apsp::compare {

// Checks the outputs before a run: the files can be written, the report folder made.
void check_result_outputs(const ResultOutputs& outputs);

// Prints the table, the ratios, the summary and the growth exponents on `out`, writes the
// files and the report (its warnings to `warnings`). Returns false after an interrupt, when
// no file was written. Throws std::runtime_error when a file cannot be written.
bool present_results(std::ostream& out, std::ostream& warnings, const Results& results,
                     const ResultOutputs& outputs);

// diff's verdicts on `out`, and its report when one is asked for; `results` are the new
// run's. Returns false after an interrupt.
bool present_diff(std::ostream& out, std::ostream& warnings, const DiffView& diff,
                  const Results& results, const ResultOutputs& outputs);

}  // namespace apsp::compare

// diff's document: two settled runs compared cell by cell (modes.h, diff_saved, says how), each
// program given one verdict over the networks both runs share, or with --families the runs'
// families compared across their instances, as the rows and lines of a DiffView that the
// exporters render. The judging lives here, beside a run's findings; diff_saved only reads the
// two runs and hands them over.
#pragma once

#include <string>

#include "tools/compare/model/results.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

struct DiffFindings {
    DiffView view;
    int slower = 0;               // cells judged slower
    bool program_slower = false;  // a program judged slower over the networks or families
    bool interrupted = false;     // a stop signal came: nothing was judged
};

// The comparison of `before` (named `old_name`) and `after` (`new_name`), both settled.
// With options.families, the runs' families and sizes instead, each program's time relative to
// its instance. Throws std::runtime_error for runs of different networks (without --families),
// a cell twice in one run, no cell in common, or (with --families) no family in common.
DiffFindings build_diff(const Results& before, const Results& after, const std::string& old_name,
                        const std::string& new_name, const stats::DiffOptions& options,
                        const std::string& command);

// The verdicts as data, for a script to read (diff --json): {"format": "apsp-compare diff",
// "version": 1, "command", "old", "new", "differs", "programs" (table_json: program, units,
// ratio, interval, verdict), "program_notes", "cells" (network, program, ratio, interval,
// against, verdict) or with --families "families" (family, program, instances, ratio,
// interval, verdict), "notes", "unjudged"}.
Json diff_json(const DiffView& view);

}  // namespace apsp::compare

// The modes of apsp-compare, each a composition of the one pipeline:
//
//   sources (files, a study's cached networks, a scaling series, saved results)
//     -> networks with their facts -> the runner (probe, calibration, interleaved samples)
//     -> run records -> judging of sums and counters -> statistics per cell
//     -> views (tables, multiples, ratios, growth) -> renderers, exporters, plots, report
//
// A mode only chooses its sources and settings; what follows the records is the same for all.
// Every mode returns the exit status: 0 when every program ran or was skipped and every sum
// agrees or differs for a known reason, 1 otherwise, 130 after an interrupt.
#pragma once

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/compare/present/present.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/scale_series.h"
#include "tools/compare/source/study.h"

namespace apsp::compare {

// The tail's first part, the same for every mode: judges the records' sums, then computes
// each cell's summary (model/results.h), and fills in the machine and the date when they are
// missing. Nothing reads a record's times before this.
void settle_results(Results& results);

// The tail of every mode: settle_results, then presents the results and returns the exit
// status.
int finish_run(Results& results, const ResultOutputs& outputs, std::ostream& out,
               std::ostream& warnings);

// Network files named on the command line (files or folders of .gr and .gr.gz files).
int compare_files(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& programs, const RunSettings& settings,
                  const ResultOutputs& outputs, bool quiet, std::ostream& out,
                  std::ostream& progress);

// A study: its networks from the cache, made by apsp-gen where missing; the summary follows
// the table.
int run_study(const Study& study, const RunSettings& settings,
              const std::vector<std::string>& programs, const NetworkCache& cache,
              const ResultOutputs& outputs, bool quiet, std::ostream& out, std::ostream& progress);

// A scaling study: the series' networks made in the workspace; a program that timed out is
// not run on the larger networks; the growth exponents and the log-log plot follow the table.
int run_scaling(const ScaleSettings& scale, RunSettings settings,
                const std::vector<std::string>& programs, const ResultOutputs& outputs, bool quiet,
                std::ostream& out, std::ostream& progress);

// Reads a campaign's results folder, merges its results, prints the comparison and a line on
// the campaign's completeness and processors; returns the exit status of a local run, or 1
// when jobs are missing.
int print_merged(const std::filesystem::path& results, const ResultOutputs& outputs,
                 std::ostream& out);

// A stop signal (SIGINT, SIGTERM, SIGHUP) came while saved results were read.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

// Results saved by --json (a file of at most results_file_bound bytes, schema.h) or a
// campaign (its results folder). Throws Interrupted when a stop signal comes while it reads,
// std::runtime_error naming the file for anything else.
Results load_saved(const std::filesystem::path& saved);

// Two saved runs compared cell by cell: for every network and program in both, the ratio of
// medians NEW/OLD with its 95 % interval (the exact rank interval of the ratio) and a
// verdict, `faster`, `slower`, `same` or `too few samples`, judged at a family-wise level
// over all cells (Bonferroni); `same` when the interval holds the reference or the change is
// below the options' `threshold`. The reference is the cell's network's factor where the
// machine moved on that network (a factor of six cells or more whose interval excludes 1), else
// the options' `fallback` (1 or the run-wide factor); without `network_factors` always the
// latter. A network
// whose factor excludes 1 is named ("machine moved on ..."); a twin pair apart in either run marks
// the verdicts less certain. A sum or work counter that differs is reported first; cells of one run
// only are listed, and not judged. Returns 0 when no cell is slower and nothing differs, 1
// otherwise, 130 after a stop signal; throws std::runtime_error (status 2) for runs of different
// networks, a cell twice in one run, or no cell in common.
// With a report folder in `outputs`, report.md and report.html show the verdicts too.
int diff_saved(const std::filesystem::path& old_run, const std::filesystem::path& new_run,
               const stats::DiffOptions& options, std::ostream& out,
               const ResultOutputs& outputs = {}, std::ostream& warnings = std::cerr);

// Several saved results as one: their networks side by side (a label that repeats takes a
// "#2", "#3" of its file), their records, their user programs; the latest date, the first
// machine, and a line in `notes` for each file whose processor differs from the first's.
// Networks of one family, size and instance in several files are one instance of the
// findings per family, their samples pooled.
Results merge_saved_results(const std::vector<Results>& runs, std::vector<std::string>& notes);

// Saved results: a file written by --json, or a campaign's results folder; with several,
// their merge.
int show_saved_files(const std::vector<std::filesystem::path>& saved, const ResultOutputs& outputs,
                     std::ostream& out);

// Saved results: a file written by --json, or a campaign's results folder.
int show_saved(const std::filesystem::path& saved, const ResultOutputs& outputs, std::ostream& out);

}  // namespace apsp::compare

// What a comparison shows at a glance, and the report folder.
//
// The summary gives, per network, the fastest program with its seconds per iteration and
// every program's time as a multiple of the fastest, then every program's work per iteration.
// The report folder holds report.md (networks, summary, every run) and plots drawn by
// gnuplot: seconds and work per iteration by program on each network (log scale), and for
// each growing series of networks (labels "<name>-n<N>") a log-log plot against n.
//
// Both take the records and the networks only, so any run that has records (a study, a
// comparison of files, results merged from elsewhere) gets the same summary.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/compare/compare.h"

namespace apsp::compare {

// Seconds per iteration of a record (median over repeats); nothing when it did not run to
// the end or read as 0 on the clock.
std::optional<double> seconds_per_iteration(const RunRecord& record);

// "x1.0", "x2.4", "x37": a time as a multiple of the fastest.
std::string multiple_text(double ratio);
// 802, "1.21M", "1.92G": a work count in three significant digits.
std::string work_text(std::uint32_t work);

// The two summary tables as rows of cells, header first.
std::vector<std::vector<std::string>> time_summary_rows(const std::vector<RunRecord>& records,
                                                        const std::vector<Network>& networks);
std::vector<std::vector<std::string>> work_summary_rows(const std::vector<RunRecord>& records,
                                                        const std::vector<Network>& networks);

void print_summary(std::ostream& out, const std::vector<RunRecord>& records,
                   const std::vector<Network>& networks);

struct ReportSettings {
    std::string folder;
    std::string title = "Comparison";
    std::string command;  // the command line that made the runs
    std::string gnuplot = "gnuplot";
    std::vector<std::string> network_notes;  // per network, Markdown; may be empty
};

// Creates the folder when needed and checks that a file can be written in it; throws
// std::runtime_error naming the folder and the cause.
void prepare_report_folder(const std::string& folder);

// Writes report.md and the plots. Without gnuplot, report.md is written without plots and
// one line on `warnings` says what to install. Throws std::runtime_error when a file cannot
// be written or gnuplot fails.
void write_report(const ReportSettings& settings, const std::vector<RunRecord>& records,
                  const std::vector<Network>& networks, std::ostream& warnings);

// Everything a comparison shows and writes besides its progress lines.
struct ResultOutputs {
    OutputFiles files;
    bool summary = false;   // the summary after the table (always with a report)
    ReportSettings report;  // no report when report.folder is empty
};

// What a comparison shows once its records are in, whether they were run here or merged from
// a campaign's result files: judges the agreement, prints the table, the ratios to the
// baselines and the summary, writes the files and the report (its warnings to `warnings`).
void report_results(std::ostream& out, std::ostream& warnings, std::vector<RunRecord>& records,
                    const std::vector<Network>& networks, const ResultOutputs& outputs);

}  // namespace apsp::compare

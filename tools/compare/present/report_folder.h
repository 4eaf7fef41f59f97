// The report folder: report.md (command, machine and date, networks, summary, plots, every
// run) and the plots beside it. A plot that gnuplot cannot draw is named in report.md and in
// one warning line; it never costs the report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"

namespace apsp::compare {

struct ReportSettings {
    std::string folder;
    std::string title = "Comparison";
    std::string command;  // the command line that made the runs
    std::string gnuplot = "gnuplot";
    std::vector<std::string> network_notes;  // per network, Markdown; may be empty
    Machine machine;                         // the run's; processor empty: this machine
    std::string date;                        // the run's; empty: now
};

// Creates the folder when needed and checks that a file can be written in it; throws
// std::runtime_error naming the folder and the cause.
void prepare_report_folder(const std::string& folder);

// Writes report.md and the plots. Without gnuplot, report.md is written without plots and
// one line on `warnings` says what to install. Throws std::runtime_error when report.md
// cannot be written.
void write_report(const ReportSettings& settings, const std::vector<RunRecord>& records,
                  const std::vector<Network>& networks, std::ostream& warnings);

}  // namespace apsp::compare

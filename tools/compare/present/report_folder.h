// The report folder: report.md (command, machine and date, networks, summary, plots, every
// run), report.html (the same as one self-contained page) and the plots as PNG files beside
// them. A plot that gnuplot cannot draw is named in both reports and in one warning line; it
// never costs the report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/present/exporters.h"

namespace apsp::compare {

// Creates the folder when needed and checks that a file can be written in it; throws
// std::runtime_error naming the folder and the cause.
void prepare_report_folder(const std::string& folder);

// Draws the report's plots (the time and work bars, one log-log plot per growing series) as
// PNG and SVG. Without gnuplot: none, and one line on `warnings` says what to install; a plot
// that fails carries its reason and one line on `warnings`. After an interrupt no further plot
// is drawn.
std::vector<DrawnPlot> draw_report_plots(const Results& results, const Findings& findings,
                                         const std::string& gnuplot, std::ostream& warnings);

// The report's title, command, machine and date, as plain text (the renderers escape them).
struct ReportHeading {
    std::string title;
    std::string command;
    std::string machine;  // with the load average when the run was made here
    std::string date;
};
ReportHeading report_heading(const Document& document);

}  // namespace apsp::compare

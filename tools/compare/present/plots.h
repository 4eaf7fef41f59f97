// The plots of a run: seconds and work per iteration by program on each network (clustered
// bars, log scale), and for each growing series seconds per iteration against n (log-log),
// with the median's interval as error bars where a cell has several samples.
#pragma once

#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/views.h"

namespace apsp::compare {

// Bars of every program on every network, each program in its catalogue colour (the user's
// programs in theirs, from the results' catalogue).
Plot time_bar_plot(const Results& results);
Plot work_bar_plot(const Results& results);

// The log-log plot of one series into `file`, titled `title`, with the series' exponents
// already fitted (growth_of); every program a line in its catalogue colour (the second program
// of a module dashed), its growth exponent in the key. An empty plot (file "") when no run of
// the series took a measurable time.
Plot series_plot(const std::string& series, const std::string& file, const std::string& title,
                 const Results& results, const std::vector<Growth>& growth);

}  // namespace apsp::compare

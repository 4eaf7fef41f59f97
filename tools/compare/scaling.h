// The scaling study: networks of growing size from apsp-gen, every chosen program run on
// each, a fitted growth exponent per program, and a log-log plot drawn by gnuplot.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/compare/compare.h"

namespace apsp::compare {

struct ScaleSettings {
    std::string family = "random";    // random, grid or complete
    std::vector<std::int32_t> sizes;  // n (random, complete) or the side of a square grid
    std::int32_t min_n = 40;
    std::int32_t max_n = 400;
    std::int32_t steps = 6;
    std::int32_t degree = 4;  // random: arcs per node
    std::int32_t max_weight = 1000;
    std::uint64_t seed = 1;
    std::string plot = "scaling.png";  // .png or .svg; empty: no plot
    std::string gnuplot = "gnuplot";
    std::string gen;  // the apsp-gen executable
};

// `steps` sizes from `min_n` to `max_n`, spaced evenly on a log scale, each moved off powers
// of two: neither n nor the table's row length n + 1 is a power of two. Grid sizes are sides.
std::vector<std::int32_t> study_sizes(const std::string& family, std::int32_t min_n,
                                      std::int32_t max_n, std::int32_t steps);

// The least-squares slope of log(seconds) over log(n), or nothing with fewer than two points.
struct Point {
    double n = 0;
    double seconds = 0;
};
std::optional<double> growth_exponent(const std::vector<Point>& points);

// The gnuplot terminals that can draw the plot file `plot`, best first, chosen by its
// extension (.png or .svg); throws std::runtime_error for any other file name.
std::vector<std::string> plot_terminals(const std::string& plot);

// The absolute path of `name` on PATH (or `name` itself when it holds a '/'), or empty.
std::string find_executable(const std::string& name);

// Runs the study and prints the table and the exponents; returns the exit status.
int run_scaling(const ScaleSettings& scale, RunSettings settings,
                const std::vector<std::string>& programs, const OutputFiles& outputs, bool quiet,
                std::ostream& out, std::ostream& progress);

}  // namespace apsp::compare

// `apsp-compare explain NETWORK`: where each search spends its work, node by node. Counts
// every program's scans and counted steps per node with the instrumented copies
// (counting.h), then writes into the output folder, each file whole:
// - work.csv: program,node,scans,work; for `--source all` each program's work column adds
//   up, modulo 2^32, to the counter it prints for one iteration;
// - PROGRAM.png and PROGRAM.svg, panel.png and progress.png (pictures.h), when gnuplot is
//   found;
// - explain.md: the network, the source, per program the total scans and the busiest node,
//   and a few sentences drawn from the numbers;
// - with `html`, explain.html: the page that plays each search step by step (page.h).
// The folder holds one run's set: files of the set an earlier run wrote and this one does
// not are removed after the new set is written. With `trace`, the step tables of a small
// network go to the output stream and no file is written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace apsp::compare::explain {

struct ExplainSettings {
    std::string network;
    std::vector<std::string> programs;  // empty: the six, Floyd-Warshall only up to big_n
    std::string source = "1";           // a node number, or "all"
    std::string coordinates;            // a .co file; empty: a grid's made-by line, if any
    std::string out = "explain";
    std::string gnuplot = "gnuplot";
    std::string command;     // the command line, for explain.md
    bool html = false;       // also explain.html, the page that plays the search
    bool own_scale = false;  // each program's pictures on its own colour scale
    std::string trace;       // "md" or "csv": print the step tables instead of writing files
};

// Above this many nodes the default programs leave out Floyd-Warshall (n^3 steps).
inline constexpr std::int32_t big_n = 2000;

// Throws std::runtime_error (InputError for bad input) with a one-line message; returns 0,
// or 130 when interrupted (nothing is written then).
int run_explain(const ExplainSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace apsp::compare::explain

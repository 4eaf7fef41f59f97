// Views: what the tables show, derived from the records. Each view is a function from the
// results to a table of typed cells (table.h: named, its columns typed, rendered by every
// output): every run, the networks, the summary of times as multiples of the fastest and of
// work, the twins, the ratios to the baselines, and the growth exponents of growing series.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/compare/model/catalogue.h"
#include "tools/compare/model/results.h"
#include "tools/compare/present/table.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

// The programs in the order they first appear in the records.
std::vector<std::string> programs_of(const std::vector<RunRecord>& records);
// The record of `program` on network `network`, or nullptr.
const RunRecord* find_record(const std::vector<RunRecord>& records, std::size_t network,
                             const std::string& program);

// Every run ("runs"): network, n, m, program, iterations, sum, s/iteration, work/iteration,
// peak resident memory (MiB, the most of its samples), agrees.
Table runs_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks);
// A record's seconds per iteration from its summary: the median, with its interval when it
// has several samples, a bound below the clock's resolution (a sample read 0), "-" without a
// run; marked when the time is the process's own.
Cell seconds_cell(const RunRecord& record);
// The networks ("networks"): label, n, m, and what it is (the study's note, else its path).
Table networks_table(const Results& results);

// On the largest network with a measured peak (most nodes, then arcs): each program's peak
// beside the memory estimate_memory gives it, and their ratio ("memory", its heading naming
// the network); no rows without such a network.
Table memory_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks);

// The two summary tables, "time" and "work". "fastest" names the fastest program and every
// program whose median's interval overlaps its interval (a tie); a multiple carries its
// interval when both cells have several samples, or "(tie)" when the intervals overlap.
Table time_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks);
Table work_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks);
// The lines under the summary: each network on which no program is named fastest because a
// program's cell reads <clock (its time per iteration lies anywhere below one clock step).
std::vector<std::string> summary_notes(const std::vector<RunRecord>& records,
                                       const std::vector<Network>& networks);
// One line naming every cell whose sum differs with no known reason ("WRONG SUM: ..."), or
// empty. Such a cell is marked in every table, never named fastest and never a reference.
std::string wrong_sums_line(const std::vector<RunRecord>& records,
                            const std::vector<Network>& networks);
// What a reader must know about a network to read its sums: no arcs at all, or shortest paths
// that may reach 9999999, which the programs count as no path (with the true pairs and sum
// from a 64-bit reference search when there is one). One line per such network.
std::vector<std::string> network_warnings(const std::vector<Network>& networks);
// Notes on the user's programs: times that are the process's own (no time line), and sums
// judged against spheap's from one run.
std::vector<std::string> own_program_notes(const std::vector<RunRecord>& records,
                                           const std::vector<Network>& networks);
// The notes under a run's table: the networks' warnings, then the user's programs' notes.
std::vector<std::string> run_notes(const std::vector<RunRecord>& records,
                                   const std::vector<Network>& networks);

// The twins of a run (twin_pairs: the same computation in two forms) on each network where
// both ran cleanly, judged by stats::twin_ratio with twin_threshold: a pair `apart` says that
// something other than the programs, such as their place in the order of the samples, made
// one of them slower for the whole run.
inline constexpr double twin_threshold = 0.05;
struct TwinCheck : stats::TwinRatio {
    std::size_t network = 0;
    std::string first;
    std::string second;
};
std::vector<TwinCheck> twin_checks(const std::vector<RunRecord>& records);
// "pape_batch / pape on grid-long: 1.252 [1.218-1.281] 90 %".
std::string twin_text(const TwinCheck& twin, const std::vector<Network>& networks);
// The twins as a table ("twins"): network, pair, ratio, interval, and "APART" or "too few
// samples".
Table twins_table(const std::vector<TwinCheck>& twins, const std::vector<Network>& networks);

// The signs of a noisy machine in a run: outlying samples in many cells, intervals still wide
// at the sample cap, time stolen by the host, twins apart (from the twins already judged).
stats::NoiseReport noise_report(const Results& results, const std::vector<TwinCheck>& twins);
// Those figures as a table ("noise"), for the JSON.
Table noise_table(const stats::NoiseReport& report);
// One paragraph when the machine was noisy, saying so and what to do; else empty.
std::string noise_paragraph(const Results& results, const std::vector<TwinCheck>& twins,
                            const stats::NoiseReport& report);

// One program's time beside its yardsticks on one network. A ratio is the program's seconds
// per iteration over the yardstick's; it is missing when the yardstick did not run cleanly
// (failed, or a sum that differs with no known reason) or a time is below the clock's step.
struct ProgramRatios {
    std::size_t network = 0;
    std::string program;
    AlgorithmKind kind = AlgorithmKind::dijkstra;
    double seconds = 0;  // per iteration
    std::string fastest_library;
    double fastest_library_seconds = 0;
    std::optional<double> to_fastest_library;
    stats::Interval to_fastest_library_interval;  // 95 %, bootstrap (stats::cell_ratio)
    std::string plain_port;
    double plain_port_seconds = 0;
    std::optional<double> to_plain_port;
    stats::Interval to_plain_port_interval;
    bool wrong_sum = false;  // the program's own sum differs with no known reason
};
// One entry per record of the nine programs that ran, in the records' order.
std::vector<ProgramRatios> program_ratios(const std::vector<RunRecord>& records);
// True when some record is a baseline's: only then are ratios shown.
bool any_baseline(const std::vector<RunRecord>& records);
// The ratios as a table ("ratios"): network, program, kind, its seconds, the fastest library,
// its seconds and the ratio to it, the plain port, its seconds and the ratio to it.
Table ratios_table(const std::vector<ProgramRatios>& ratios, const std::vector<Network>& networks);
// Each of the suite's programs against every library baseline of its kind that ran cleanly on
// the same network ("library ratios"): the library's seconds per iteration and the ratio with
// its interval.
Table library_ratios_table(const std::vector<RunRecord>& records,
                           const std::vector<Network>& networks);

// A growing series: networks whose labels are "<name>-n<digits>", a ".gr" or ".gr.gz" ending
// allowed. The series' name, or nothing.
std::optional<std::string> series_of(const std::string& label);
// The series of the networks, each with two members or more, in order of first appearance.
std::vector<std::string> series_in(const std::vector<Network>& networks);

// Per program, its growth exponent over a series (least-squares slope of log seconds per
// iteration over log n) and the number of sizes it rests on.
struct Growth {
    std::string program;
    std::optional<double> exponent;
    std::size_t sizes = 0;
    bool wrong_sum = false;  // a size's sum differs with no known reason
};
std::vector<Growth> growth_of(const std::string& series, const std::vector<RunRecord>& records,
                              const std::vector<Network>& networks);
// The exponents of one series as a table ("growth", its heading the series): program, k,
// sizes.
Table growth_table(const std::string& series, const std::vector<Growth>& growth);

}  // namespace apsp::compare

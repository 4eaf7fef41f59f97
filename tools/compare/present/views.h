// Views: what the tables show, derived from the records. Each view is a function from the
// results to rows of cells (table.h renders them as text or Markdown): every run, the summary
// of times as multiples of the fastest and of work, the ratios to the baselines, and the
// growth exponents of growing series.
#pragma once

#include <cstdint>
#include <iosfwd>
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

// Every run: network, n, m, program, iterations, sum, s/iteration, work/iteration, peak
// resident memory (MiB, the most of its samples), agrees.
Table runs_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks);

// The most resident memory of any of the record's samples, in bytes; -1 when none was measured.
std::int64_t peak_of(const RunRecord& record);
// Bytes in MiB with one decimal; "-" for a negative count.
std::string mebibytes_text(std::int64_t bytes);
// On the largest network with a measured peak (most nodes, then arcs): each program's peak
// beside the memory estimate_memory gives it, and their ratio; no rows without such a network.
Rows memory_summary_rows(const std::vector<RunRecord>& records,
                         const std::vector<Network>& networks);
// The line above that table, naming the network; "" when there is none.
std::string memory_summary_heading(const std::vector<RunRecord>& records,
                                   const std::vector<Network>& networks);

// The two summary tables as rows of cells, header first. "fastest" names the fastest program
// and every program whose median's interval overlaps its interval (a tie); a multiple carries
// its interval when both cells have several samples, or "(tie)" when the intervals overlap.
Rows time_summary_rows(const std::vector<RunRecord>& records, const std::vector<Network>& networks);
// The lines under the summary: each network on which no program is named fastest because a
// program's cell reads <clock (its time per iteration lies anywhere below one clock step).
std::vector<std::string> summary_notes(const std::vector<RunRecord>& records,
                                       const std::vector<Network>& networks);
// One line naming every cell whose sum differs with no known reason ("WRONG SUM: ..."), or
// empty. Such a cell is marked in every table, never named fastest and never a reference.
std::string wrong_sums_line(const std::vector<RunRecord>& records,
                            const std::vector<Network>& networks);
inline constexpr const char* wrong_sum_mark = "WRONG SUM";
Rows work_summary_rows(const std::vector<RunRecord>& records, const std::vector<Network>& networks);
extern const char* const time_summary_heading;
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
// The twins as a table: network, pair, ratio, interval, and "apart" or "too few samples".
Table twins_table(const std::vector<TwinCheck>& twins, const std::vector<Network>& networks);
extern const char* const twins_heading;

// One paragraph when the machine was noisy (outlying samples in many cells, intervals still
// wide at the sample cap, time stolen by the host, twins apart), saying so and what to do;
// else empty; from the twins already judged (twin_checks of the results' records).
std::string noise_paragraph(const Results& results, const std::vector<TwinCheck>& twins);
extern const char* const work_summary_heading;
extern const char* const time_summary_align;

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
Table ratios_table(const std::vector<ProgramRatios>& ratios, const std::vector<Network>& networks);
extern const char* const ratios_heading;
// Each of the nine programs against every library baseline of its kind that ran cleanly on
// the same network: the library's seconds per iteration and the ratio with its interval.
Table library_ratios_table(const std::vector<RunRecord>& records,
                           const std::vector<Network>& networks);
extern const char* const library_ratios_heading;
// The ratio columns of the CSV rows: the header's names, and one record's cells (empty for
// a record that is not one of the nine programs or has no yardstick).
std::string ratio_csv_header();
std::string ratio_csv_cells(const std::vector<RunRecord>& records, const RunRecord& record);
// The same from the record's ratios (nullptr: a record with none).
std::string ratio_csv_cells(const ProgramRatios* ratios);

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
// The exponents as lines: "  spheap          1.98  (5 sizes)".
void print_growth(std::ostream& out, const std::vector<Growth>& growth);

}  // namespace apsp::compare

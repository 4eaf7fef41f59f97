// Baselines in a comparison: the library baselines (Boost.Graph, LEMON and igraph running
// the same all-pairs computation) and the plain ports of the suite's algorithms, which kind
// of algorithm each one is, which of them `--baselines` runs, and every program's time per
// iteration as a ratio to the fastest library baseline of its kind and to its plain port.
//
// Every baseline is a program `NAME FILE COUNT` with the short report, started from the
// folder of the nine programs. A library baseline computes the searches' distances on every
// network (node 0 included, the lightest of parallel arcs, INF or more as no path), so its
// sum is judged as a search's is, whatever its kind; it has no work counter. A plain port
// sums and counts as the program it ports, and shares that program's known refusals and
// known differences.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/compare/compare.h"

namespace apsp::compare {

enum class AlgorithmKind { dijkstra, bellman_ford, floyd_warshall };

std::string_view kind_name(AlgorithmKind kind);

struct BaselineInfo {
    ProgramInfo program;  // name, front end and report, summed like a search or not
    AlgorithmKind kind;
    std::string_view library;  // "Boost.Graph", "LEMON", "igraph"; empty for a plain port
    std::string_view package;  // the Debian package of the library; empty for a plain port
    std::string_view ports;    // the program a plain port ports; empty for a library
};

// The plain ports, then the library baselines.
const std::vector<BaselineInfo>& all_baselines();
// nullptr for a name that is no baseline.
const BaselineInfo* find_baseline(std::string_view name);

// The kind of one of the nine programs; throws std::out_of_range for any other name.
AlgorithmKind program_kind(std::string_view program);
// The plain port of one of the nine programs: plain-<name without _batch>.
std::string plain_port_of(std::string_view program);

// The baselines `--baselines` asks for: "all" (alone) takes every baseline present in
// `bin_dir`; a list names baselines, each of which must be there. Throws std::runtime_error
// for an unknown name, for "all" beside other names, for a name given twice, for a named
// baseline that is missing (naming the package to install), and for "all" when none is there.
std::vector<std::string> chosen_baselines(const std::vector<std::string>& names,
                                          const std::filesystem::path& bin_dir);

// Bytes a baseline's table, graph and library structures need on this network.
std::uint64_t baseline_memory(const BaselineInfo& baseline, const NetworkFacts& facts);

// One program's time beside its yardsticks on one network. A ratio is the program's seconds
// per iteration over the yardstick's (median over repeats, divided by the iteration count);
// it is missing when the yardstick did not run cleanly (failed, or a sum that differs with no
// known reason) or a time is below the clock's resolution.
struct ProgramRatios {
    std::size_t network = 0;
    std::string program;
    AlgorithmKind kind = AlgorithmKind::dijkstra;
    double seconds = 0;  // per iteration
    std::string fastest_library;
    double fastest_library_seconds = 0;
    std::optional<double> to_fastest_library;
    std::string plain_port;
    double plain_port_seconds = 0;
    std::optional<double> to_plain_port;
};

// One entry per record of the nine programs that ran, in the records' order.
std::vector<ProgramRatios> program_ratios(const std::vector<RunRecord>& records);

// True when some record is a baseline's: only then are ratios shown.
bool any_baseline(const std::vector<RunRecord>& records);

// The ratios as a section after the table: plain text, and Markdown. Both print nothing when
// no baseline ran.
void print_ratios(std::ostream& out, const std::vector<RunRecord>& records,
                  const std::vector<Network>& networks);
void write_ratios_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                           const std::vector<Network>& networks);

// The ratio columns of the CSV rows: the header's names, and one record's cells (empty for
// a record that is not one of the nine programs or has no yardstick).
std::string ratio_csv_header();
std::string ratio_csv_cells(const std::vector<RunRecord>& records, const RunRecord& record);

}  // namespace apsp::compare

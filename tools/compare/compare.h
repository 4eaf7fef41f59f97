// Running the suite's programs on networks through their real front ends, and comparing
// what they report.
//
// Each run happens in a private workspace: inputs/ holds a link to every network and work/
// is the programs' working directory, in which inputs/ points at ../inputs, so both
// "../inputs/" and "./inputs/" reach every network. A program's iteration count is either
// fixed or calibrated: a one-iteration probe first gives the work per iteration, then the
// count grows until one run takes at least the chosen processor time. Every later run must
// repeat the probe's sum, and its counter must equal the probe's counter times the count
// modulo 2^32; a program whose numbers drift is reported as failed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/run_benchmark.h"
#include "tools/compare/network_facts.h"

namespace apsp::compare {

struct ProgramInfo {
    std::string_view name;
    RunProfile profile;
    bool floyd_warshall = false;  // builds a table from the arcs instead of searching
};

// The nine programs, in the suite's order.
const std::vector<ProgramInfo>& suite_programs();
// One of the nine programs or a baseline (tools/compare/baselines.h); throws
// std::out_of_range for any other name.
const ProgramInfo& program_info(std::string_view name);

// How a program is asked to run `link` `count` times: its arguments and its standard input.
// A profile without a folder prefix is given the path from work/, "inputs/<link>".
struct Invocation {
    std::vector<std::string> args;
    std::string input;
};
Invocation invocation_for(const RunProfile& profile, const std::string& link, std::int32_t count);

struct Network {
    std::string label;  // shown in the table
    std::string path;   // the file
    std::string link;   // its name inside the workspace's inputs/
    NetworkFacts facts;
    std::string facts_error;  // set when the suite's reader rejects the file
};

// The private directory of a comparison; removed with everything in it on destruction. One
// left by a run killed outright (SIGKILL) is removed by the next run that makes a workspace.
struct Workspace {
    std::filesystem::path root;
    int owner_lock = -1;  // held while the workspace is in use

    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::filesystem::path inputs() const { return root / "inputs"; }
    std::filesystem::path work() const { return root / "work"; }

    // Links `file` into inputs/ under a unique name without white space; returns the name.
    std::string add_network(const std::filesystem::path& file);
};

// Reads the facts of `path` and links it into `workspace`; a gzip-compressed file is unpacked
// into the workspace first (throws std::runtime_error when it is truncated or corrupt).
Network prepare_network(Workspace& workspace, const std::filesystem::path& path, std::string label);

struct RunSettings {
    std::filesystem::path bin_dir;  // where the nine programs are
    std::int32_t iterations = 0;    // fixed count; 0 calibrates
    double min_time = 0.1;          // calibration: processor seconds one run must reach
    double timeout = 30;            // per program run, wall-clock seconds; 0 waits for ever
    int repeat = 1;
    std::uint64_t memory_budget = 0;  // bytes a program may use; 0 means no check
};

// `missing` and `cancelled` occur in merged campaigns only: a job without a result, and a job
// stopped by a signal (a cancelled or expired batch task) before it could finish.
enum class Outcome { ok, failed, rejected, timeout, skipped, interrupted, missing, cancelled };

// The outcome's word in the CSV, JSON and result files; outcome_named throws
// std::invalid_argument for a word that is none of them.
const char* outcome_name(Outcome outcome);
Outcome outcome_named(std::string_view name);

struct RunRecord {
    std::size_t network = 0;  // index into the networks
    std::string program;
    Outcome outcome = Outcome::ok;
    std::string message;  // why it failed, was rejected or was skipped
    std::int32_t iterations = 0;
    std::vector<double> seconds;  // processor seconds over all iterations, one per repeat
    std::int32_t sum = 0;
    std::optional<std::uint32_t> work_per_iteration;
    std::string agreement;
    bool unexplained = false;  // a failure or a sum difference with no known reason
};

// Bytes the program's tables and stores need on this network.
std::uint64_t estimate_memory(const ProgramInfo& program, const NetworkFacts& facts);

// Why the program refuses this network by design, or empty.
std::string known_rejection(const ProgramInfo& program, const NetworkFacts& facts);
// Why the program's sum on this network differs from the searches' sum, or empty.
std::string known_difference(const ProgramInfo& program, const NetworkFacts& facts,
                             bool reference_is_floyd_warshall);

RunRecord run_program(const Workspace& workspace, const std::vector<Network>& networks,
                      std::size_t network, const ProgramInfo& program, const RunSettings& settings);

// Runs every program on every network, networks in the outer loop, with a progress line
// ("[3/45] spdial on chain4.gr") on `progress` before each; stops early on an interrupt.
std::vector<RunRecord> run_programs(const Workspace& workspace,
                                    const std::vector<Network>& networks,
                                    const std::vector<std::string>& programs,
                                    const RunSettings& settings, std::ostream& progress);

// Fills `agreement` and `unexplained` of every record: per network, the reference sum is the
// most common sum of the searches that ran (of all programs when no search ran).
void judge_agreement(std::vector<RunRecord>& records, const std::vector<Network>& networks);

// 0 when every program ran or was skipped and sums agree or differ for a known reason.
int exit_status_for(const std::vector<RunRecord>& records);

double median(std::vector<double> values);
std::string seconds_per_iteration_text(const RunRecord& record);
std::string format_seconds(double seconds);

// Rows of cells, header first, as aligned text (a line of dashes under the header) or as a
// Markdown table. Column c is aligned left where align[c] is 'l', right otherwise and beyond
// the end of `align`.
void print_aligned_table(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                         const std::string& align);
void print_markdown_table(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                          const std::string& align);

void print_table(std::ostream& out, const std::vector<RunRecord>& records,
                 const std::vector<Network>& networks);
void write_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                    const std::vector<Network>& networks);
void write_csv(std::ostream& out, const std::vector<RunRecord>& records,
               const std::vector<Network>& networks);
void write_json(std::ostream& out, const std::vector<RunRecord>& records,
                const std::vector<Network>& networks);

// Writes the formats that were asked for ("-" is standard output); throws std::runtime_error
// when a file cannot be written.
struct OutputFiles {
    std::string csv;
    std::string json;
    std::string markdown;
};
void write_outputs(const OutputFiles& files, const std::vector<RunRecord>& records,
                   const std::vector<Network>& networks);

}  // namespace apsp::compare

// The results model: the networks of a run with their facts, one record per network and
// program with every sample's raw numbers, and the machine and date the run was made on.
// Every mode produces these and every view, renderer and exporter reads them; the JSON
// schema (schema.h) writes and reads exactly this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/compare/stats/cells.h"

namespace apsp::compare {

// What the comparison needs to know about a network before running programs on it: its size,
// the memory its tables take, and the features on which the programs' sums are known to
// differ or on which a program refuses the network (source/network_facts.h reads them).
struct NetworkFacts {
    std::int32_t n = 0;
    std::int32_t m = 0;
    std::int64_t arc_lines = 0;
    std::int32_t largest_weight = 0;  // over arcs whose tail is 1..n; 0 when there is none
    // Pairs tail != head (both 1..n) with several arc lines whose last line is not the
    // lightest: Floyd-Warshall keeps the last line, the searches use the lightest.
    std::int64_t heavier_last_parallel = 0;
    bool heavy_weight = false;       // some weight >= 9999999
    bool zero_weight_cycle = false;  // a cycle of zero-weight arcs, self-loops included
    bool node0_transit = false;      // arcs into and out of node 0: paths can pass through it
    bool node_out_of_range = false;  // a tail or head above n
    // Some shortest path may weigh 9999999 or more (n - 1 times the largest weight reaches
    // it), where the programs count a pair as having no path.
    bool may_reach_inf = false;
    // When it may: from a 64-bit reference search (-1 when the network was too large to
    // search), the pairs whose true distance is 9999999 or more, and the sum of all finite
    // distances between nodes 1..n.
    std::int64_t pairs_beyond_inf = -1;
    std::int64_t true_sum = -1;
};

struct Network {
    std::string label;  // shown in the table
    std::string path;   // the file, or the command that made it
    std::string link;   // its name inside the workspace's inputs/ (a local run only)
    std::string hash;   // of the file's bytes (a local run only)
    NetworkFacts facts;
    std::string facts_error;  // set when the suite's reader rejects the file
    // spheap's sum from one run, when none of the nine ran and a user's program did: the sum
    // the user's programs are judged against.
    std::optional<std::int32_t> reference_sum;
    // Where a study's network comes from: its family (the study's label without instance and
    // size: random-w1000, grid-wide, road, gothenburg, ...), its size (nodes; empty family and 0
    // for a named file) and its instance (the generator's seed, or the centre of a piece of a real
    // network), as text.
    std::string family;
    std::int32_t size = 0;
    std::string instance;
};

// `missing` and `cancelled` occur in merged campaigns only: a job without a result, and a job
// stopped by a signal (a cancelled or expired batch task) before it could finish.
enum class Outcome { ok, failed, rejected, timeout, skipped, interrupted, missing, cancelled };

// The outcome's word in the CSV and JSON files; outcome_named throws std::invalid_argument
// for a word that is none of them.
const char* outcome_name(Outcome outcome);
Outcome outcome_named(std::string_view name);

// A program named by the user: how it is started (templates, see catalogue.h) and its kind.
struct OwnProgram {
    std::string name;
    std::vector<std::string> command;
    std::string input;  // standard input; empty: none
    std::string kind = "other";
    // The executable the command's first word resolved to when the run was made, with its
    // SHA-256 and size in bytes; empty and 0 when not recorded (older files, job lists). Not
    // part of the program's identity: two runs of one command compare as one program.
    std::string executable;
    std::string executable_sha256;
    std::uint64_t executable_size = 0;
    bool operator==(const OwnProgram& other) const {
        return name == other.name && command == other.command && input == other.input &&
               kind == other.kind;
    }
};

// One calibrated run of a program (stats/cells.h): its own processor time over all
// iterations, and what the operating system saw of the child (user + system processor time,
// wall time; negative when not measured, as in files from older runs).
using Sample = stats::Reading;

struct RunRecord {
    std::size_t network = 0;  // index into the networks
    std::string program;
    Outcome outcome = Outcome::ok;
    std::string message;  // why it failed, was rejected or was skipped
    std::int32_t iterations = 0;
    std::vector<Sample> samples;  // one per sample, in the order taken
    // Where each sample was taken, for a campaign's merged records (a node name per sample);
    // empty when not known, as in a local run.
    std::vector<std::string> sample_nodes;
    std::int32_t sum = 0;
    std::optional<std::uint32_t> work_per_iteration;
    std::string agreement;
    bool unexplained = false;   // a failure or a sum difference with no known reason
    bool process_time = false;  // no time line: `seconds` is the process's time (wait4)
    // The cell's statistics, computed by summarize_cells once the records are judged; every
    // table, file and plot reads them from here.
    stats::CellSummary summary;
};

// Computes every record's summary from its samples (stats::summarize_cell). The tail of every
// mode calls it after judging the sums, and a campaign's job before writing its result.
void summarize_cells(std::vector<RunRecord>& records);

// The machine a run was made on.
struct Machine {
    std::string processor;
    int cores = 0;
    std::string kernel;
    std::string compiler;    // that built apsp-compare (the suite is built with it)
    std::string build_type;  // Release, Debug, ...
    std::string revision;    // the suite's source revision, when known
    std::string host;
    std::string version;             // the suite's version (CITATION.cff); empty: unknown
    std::string os_release;          // PRETTY_NAME of /etc/os-release; empty: unknown
    std::uint64_t memory_bytes = 0;  // the machine's memory (MemTotal); 0: unknown
};

// The machine this process runs on.
Machine this_machine();
// "AMD EPYC 7B13, 2 logical cores": processor and cores in one phrase.
std::string machine_text(const Machine& machine);
// Processor time the host took from this virtual machine since boot (the steal column of
// /proc/stat), in seconds; negative where the kernel does not say.
double stolen_seconds_now();

struct Results {
    std::vector<Network> networks;
    std::vector<RunRecord> records;
    Machine machine;
    std::string date;     // when the run ended, UTC, ISO 8601
    std::string command;  // the command line that made it
    std::string title = "Comparison";
    double run_seconds = 0;      // wall time of the runs
    double stolen_seconds = -1;  // processor time the host took meanwhile; negative: unknown
    int sample_cap = 0;          // the most samples a cell could get; 0: unknown
    // the half-width of a median's interval aimed at, relative
    double target_width = stats::SamplingRule{}.target_half_width;
    std::optional<std::uint64_t> order_seed;  // of the samples' shuffled order; none: unknown
    std::vector<std::string> network_notes;   // per network, Markdown; may be empty
    std::vector<OwnProgram> own_programs;     // the user's programs among the records
    // A merged campaign folder: the jobs with a result, the processors and the nodes, a line
    // each, shown after the findings; empty otherwise. Not saved with the results.
    std::vector<std::string> campaign_lines;
    // The program every multiple of the findings per family is a ratio to (--reference);
    // empty: each instance's fastest.
    std::string reference;
};

}  // namespace apsp::compare

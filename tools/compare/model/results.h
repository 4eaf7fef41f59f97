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

#include "tools/compare/source/network_facts.h"

namespace apsp::compare {

struct Network {
    std::string label;  // shown in the table
    std::string path;   // the file, or the command that made it
    std::string link;   // its name inside the workspace's inputs/ (a local run only)
    std::string hash;   // of the file's bytes (a local run only)
    NetworkFacts facts;
    std::string facts_error;  // set when the suite's reader rejects the file
};

// `missing` and `cancelled` occur in merged campaigns only: a job without a result, and a job
// stopped by a signal (a cancelled or expired batch task) before it could finish.
enum class Outcome { ok, failed, rejected, timeout, skipped, interrupted, missing, cancelled };

// The outcome's word in the CSV and JSON files; outcome_named throws std::invalid_argument
// for a word that is none of them.
const char* outcome_name(Outcome outcome);
Outcome outcome_named(std::string_view name);

// One calibrated run of a program: its own processor time over all iterations, and what the
// operating system saw of the child (user + system processor time, wall time; negative when
// not measured, as in files from older runs).
struct Sample {
    double seconds = 0;
    double child_seconds = -1;
    double wall_seconds = -1;
};

struct RunRecord {
    std::size_t network = 0;  // index into the networks
    std::string program;
    Outcome outcome = Outcome::ok;
    std::string message;  // why it failed, was rejected or was skipped
    std::int32_t iterations = 0;
    std::vector<double> seconds;  // processor seconds over all iterations, one per sample
    std::vector<Sample> samples;  // the same samples with the operating system's view
    std::int32_t sum = 0;
    std::optional<std::uint32_t> work_per_iteration;
    std::string agreement;
    bool unexplained = false;  // a failure or a sum difference with no known reason
};

// The machine a run was made on.
struct Machine {
    std::string processor;
    int cores = 0;
    std::string kernel;
    std::string compiler;    // that built apsp-compare (the suite is built with it)
    std::string build_type;  // Release, Debug, ...
    std::string revision;    // the suite's source revision, when known
    std::string host;
};

// The machine this process runs on.
Machine this_machine();
// "AMD EPYC 7B13, 2 logical cores": processor and cores in one phrase.
std::string machine_text(const Machine& machine);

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
    double target_width = 0.03;  // the half-width of a median's interval aimed at, relative
    std::optional<std::uint64_t> order_seed;  // of the samples' shuffled order; none: unknown
    std::vector<std::string> network_notes;   // per network, Markdown; may be empty
};

}  // namespace apsp::compare

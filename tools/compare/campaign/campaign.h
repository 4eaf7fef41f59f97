// Campaigns: a comparison cut into independent jobs that run anywhere (here, through GNU
// parallel, as a Slurm job array) and leave one result file each; merging the result files
// gives the comparison's table. A job is a block (every chosen program on one network for one
// or more rounds, interleaved as a local run interleaves them, so that the programs of a block
// share one node and its moods) or one program on one network for one sample.
//
// The job list is a JSON Lines file, one job a line. A results folder holds a copy of it
// (jobs.jsonl) and one file per finished job (job-000042.json), each written under a
// temporary name and renamed, so a result is either whole or absent. A result names the
// campaign it belongs to (a hash of the job list's bytes), so that a folder never mixes the
// results of two lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/run/runner.h"

namespace apsp::compare {

// A network of a campaign: a file, or the apsp-gen arguments (without -o) that write it.
struct CampaignNetwork {
    std::string label;
    std::string path;                   // absolute; empty for a generated network
    std::vector<std::string> gen_args;  // empty for a file
    // A study's network: its family and instance (model/results.h's Network); empty otherwise.
    std::string family{};
    std::string instance{};
};

struct Job {
    std::size_t index = 0;    // 0-based line number in the job list
    std::size_t network = 0;  // 0-based index of the job's network in the campaign
    CampaignNetwork source;
    // Names of the program registry: one, or a block's programs in the order of the table.
    std::vector<std::string> programs;
    bool block = false;  // the programs run interleaved, `rounds` samples each
    int rounds = 1;
    // The user's programs among them: their commands travel with the job (they must exist at
    // the same path on every node that runs a job).
    std::vector<OwnProgram> own;
    int repeat = 1;  // 1..repeats: the job's place among the jobs of its network and programs
    int repeats = 1;
    RunLimits limits;  // what every job of a campaign shares
};

// How a comparison is cut into jobs.
enum class Cut {
    block,    // a job per network and `rounds_per_job` rounds of every program
    program,  // a job per network, program and sample
};
Cut cut_named(const std::string& name);  // "block" or "program"; throws std::invalid_argument

// One job per network, program and repeat, in that nesting (the order of a local run).
std::vector<Job> plan_campaign(const std::vector<CampaignNetwork>& networks,
                               const std::vector<std::string>& programs, const Catalogue& catalogue,
                               int repeats, const RunLimits& limits);
// Block jobs: per network, the `repeats` rounds cut into jobs of `rounds_per_job` rounds (the
// last may hold fewer), each running every program.
std::vector<Job> plan_blocks(const std::vector<CampaignNetwork>& networks,
                             const std::vector<std::string>& programs, const Catalogue& catalogue,
                             int repeats, int rounds_per_job, const RunLimits& limits);

// "bf on chain4.gr, repeat 1 of 2" or "a block of 9 programs on chain4.gr, 2 rounds, ...".
std::string job_text(const Job& job);

std::string job_line(const Job& job);  // one line of JSON, without the newline

struct JobList {
    std::vector<Job> jobs;
    std::string text;  // the file's bytes
    std::string id;    // the campaign: a hash of `text`
};
// The most bytes a job list may hold (some 100000 jobs), and a job's result (one cell).
constexpr std::uint64_t job_list_bound = std::uint64_t{64} << 20;
constexpr std::uint64_t job_result_bound = std::uint64_t{1} << 20;

JobList job_list_from_text(const std::string& text);  // throws std::runtime_error
// Reads a regular file of at most job_list_bound bytes; throws std::runtime_error naming it.
JobList read_job_list(const std::filesystem::path& file);
std::string campaign_id(const std::string& text);

// The copy of the job list inside a results folder, and a job's result file.
std::filesystem::path job_list_in(const std::filesystem::path& results);
std::filesystem::path result_path(const std::filesystem::path& results, std::size_t index);

// Creates the results folder when needed and places the job list in it; throws when the
// folder holds a different job list.
void adopt_job_list(const JobList& list, const std::filesystem::path& results);

// The wall-clock seconds one job may take: per program the probe and the measured runs, each
// up to the timeout, and calibration runs, and a minute of start-up. 0 when the timeout is 0
// (no limit).
double job_time_limit(const Job& job);

// Where run_job finds the programs and apsp-gen, and which user's programs it may run.
struct JobTools {
    std::filesystem::path bin_dir;
    std::string gen;
    // A job list may come from another machine: a user's program it carries runs only when
    // the user names the same command here (run-job's --program, --program-file), or with
    // `listed_commands_trusted` (--trust-job-commands).
    std::vector<OwnProgram> named;
    bool listed_commands_trusted = false;
};

// Throws std::runtime_error, one line, when `job` would run a command of the job list that
// `tools` does not accept: a user's program whose command and standard input match none of
// `tools.named` of its name. The nine and the baselines always run, from the catalogue.
void accept_job_program(const Job& job, const JobTools& tools);

// Where a job ran: the Slurm node (or the host outside Slurm), the Slurm ids when under
// Slurm, and the host's memory (its processor is in the result's machine).
struct JobNode {
    std::string name;  // SLURMD_NODENAME, else the host name
    std::string slurm_job;
    std::string slurm_array_job;
    std::string slurm_array_task;
    std::string restarts;    // SLURM_RESTART_COUNT: how often Slurm requeued the job
    double memory_mib = -1;  // MemTotal; negative: unknown
};
JobNode this_node(const Machine& machine);

// What one job left behind.
struct JobResult {
    std::string campaign;
    std::size_t index = 0;
    // One per program of the job, in the job's order; the network index is 0; `outcome` is
    // the status of the job's run of that program.
    std::vector<RunRecord> records;
    NetworkFacts facts;
    std::string facts_error;
    Machine machine;   // where it ran
    JobNode node;      // absent from older results: name empty
    std::string date;  // when the job ended, UTC, ISO 8601
};

std::string result_text(const JobResult& result, const Job& job);
// Throws std::runtime_error when the text is not a result of `job` in campaign `campaign`.
JobResult result_from_text(const std::string& text, const Job& job, const std::string& campaign);

// Runs job `index` here and writes its result atomically; a job stopped by SIGTERM or SIGINT
// leaves a result whose unfinished programs have the outcome `cancelled`. Returns the result.
JobResult run_job(const JobList& list, std::size_t index, const std::filesystem::path& results,
                  const JobTools& tools);

// A node the campaign's jobs ran on, and how its times compare with the other nodes'.
struct NodeShare {
    std::size_t jobs = 0;
    std::string processor;
    double memory_mib = -1;
    // The median over the cells sampled on this node and another of (the cell's median on this
    // node) / (the cell's median over every node); none without such a cell.
    std::optional<double> factor;
    std::size_t cells = 0;  // the cells behind the factor
};

// What run-job says of a finished job: "job 3: bf on chain4.gr, repeat 1 of 2: ok, sum 10, 2
// iterations", a block with a line per program; and its exit status: 130 when a program was
// stopped, else 1 when one failed, else 0.
std::string job_result_text(const Job& job, const JobResult& result);
int job_exit_status(const JobResult& result);

// The campaign as one comparison: a record per network and program, its repeats merged.
struct MergedCampaign {
    std::vector<Network> networks;
    std::vector<RunRecord> records;                 // each sample's node in `sample_nodes`
    std::size_t results = 0;                        // jobs with a readable result
    std::map<std::string, std::size_t> processors;  // processor model: jobs run on it
    std::map<std::string, NodeShare> nodes;         // node name ("" for older results)
    std::size_t mixed_cells = 0;                    // cells whose samples come from >1 node
    Machine machine;                                // of the first result
    std::string date;                               // of the latest result
};
MergedCampaign merge_results(const JobList& list, const std::filesystem::path& results);

// The per-node factors of the merged records (fills `nodes[*].factor` and `mixed_cells`).
void judge_nodes(MergedCampaign& merged);

// The jobs a resumed campaign runs again: no readable result, or a cancelled one.
std::vector<std::size_t> unfinished_jobs(const JobList& list, const std::filesystem::path& results);

}  // namespace apsp::compare

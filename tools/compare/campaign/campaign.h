// Campaigns: a comparison cut into independent jobs, one per network, program and repeat,
// that run anywhere (here, through GNU parallel, as a Slurm job array) and leave one result
// file each; merging the result files gives the comparison's table.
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
    std::string program;  // a name of the program registry
    // A user's program: its command travels with the job (it must exist at the same path on
    // every node that runs a job).
    std::optional<OwnProgram> own;
    int repeat = 1;  // 1..repeats
    int repeats = 1;
    RunLimits limits;  // what every job of a campaign shares
};

// One job per network, program and repeat, in that nesting (the order of a local run).
std::vector<Job> plan_campaign(const std::vector<CampaignNetwork>& networks,
                               const std::vector<std::string>& programs, int repeats,
                               const RunLimits& limits);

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

// The wall-clock seconds one job may take: the probe and the measured run, each up to the
// timeout, calibration runs and a minute of start-up. 0 when the timeout is 0 (no limit).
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

// What one job left behind.
struct JobResult {
    std::string campaign;
    std::size_t index = 0;
    RunRecord record;  // the network index is 0; `outcome` is the job's status
    NetworkFacts facts;
    std::string facts_error;
    Machine machine;   // where it ran
    std::string date;  // when the job ended, UTC, ISO 8601
};

std::string result_text(const JobResult& result, const Job& job);
// Throws std::runtime_error when the text is not a result of `job` in campaign `campaign`.
JobResult result_from_text(const std::string& text, const Job& job, const std::string& campaign);

// Runs job `index` here and writes its result atomically; a job stopped by SIGTERM or SIGINT
// leaves a result with the outcome `cancelled`. Returns the result.
JobResult run_job(const JobList& list, std::size_t index, const std::filesystem::path& results,
                  const JobTools& tools);

// The campaign as one comparison: a record per network and program, its repeats merged.
struct MergedCampaign {
    std::vector<Network> networks;
    std::vector<RunRecord> records;
    std::size_t results = 0;                        // jobs with a readable result
    std::map<std::string, std::size_t> processors;  // processor model: jobs run on it
    Machine machine;                                // of the first result
    std::string date;                               // of the latest result
};
MergedCampaign merge_results(const JobList& list, const std::filesystem::path& results);

// The jobs a resumed campaign runs again: no readable result, or a cancelled one.
std::vector<std::size_t> unfinished_jobs(const JobList& list, const std::filesystem::path& results);

}  // namespace apsp::compare

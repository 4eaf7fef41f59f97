// Submitting a campaign to Slurm as job arrays: one array task per job, one core each, every
// task running `apsp-compare run-job` on its own job.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/campaign/campaign.h"

namespace apsp::compare {

struct SubmitOptions {
    std::filesystem::path jobs;     // the job list
    std::filesystem::path results;  // the results folder
    std::string partition;
    std::string time;  // a Slurm time limit per task; empty: from the campaign's timeout
    bool wait = false;
    bool resume = false;
    std::vector<std::string> sbatch_extra;  // passed to sbatch before the script
    std::string sbatch = "sbatch";          // squeue and scontrol are looked up beside it
    std::filesystem::path compare_exe;      // the apsp-compare every task runs
    std::string bin_dir;                    // passed on to run-job when set
    std::string gen;                        // passed on to run-job when set
    // The user's programs a task may run, passed on to run-job: --program texts, a
    // --program-file, --trust-job-commands.
    std::vector<std::string> programs;
    std::string program_file;
    bool trust_job_commands = false;
};

// "0-4,7,9-12": the indices, sorted, in the form sbatch --array takes.
std::string array_ranges(const std::vector<std::size_t>& indices);

// The indices cut into arrays that Slurm accepts: each array runs the jobs base + task id,
// task ids below `max_array_size`.
struct ArrayChunk {
    std::size_t base = 0;
    std::vector<std::size_t> task_ids;
};
std::vector<ArrayChunk> array_chunks(const std::vector<std::size_t>& indices,
                                     std::size_t max_array_size);

// A Slurm time limit in whole minutes for tasks of `seconds` each ("90" minutes; at least 1).
std::string slurm_minutes(double seconds);

// Submits the jobs (all of them, or with `resume` those without a finished result), and with
// `wait` waits for the arrays to end (the caller then merges the results). Returns 0; throws
// std::runtime_error when sbatch is missing or refuses the arrays.
int submit_campaign(const SubmitOptions& options, std::ostream& out, std::ostream& progress);

}  // namespace apsp::compare

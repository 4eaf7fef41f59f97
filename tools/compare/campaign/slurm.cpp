/*
 * Submits a campaign's jobs to Slurm as job arrays and can wait for them to end. submit_campaign
 * reads the job list, places it in the results folder, takes every job or, when resuming, only the
 * unfinished ones, and writes one task script into the folder. It cuts the job indices into chunks
 * that fit the cluster's MaxArraySize and submits each chunk as one array. Each task adds the
 * chunk's base, passed as the script's first argument, to its array index to find its job. With
 * `wait`, it polls squeue until the arrays end or every submitted job has a result.
 */
#include "tools/compare/campaign/slurm.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

// Sorts and drops duplicates, then writes each run of consecutive numbers as "first-last", joined
// by commas: {5,1,2,3,3,9} gives "1-3,5,9". An empty vector gives an empty string.
std::string array_ranges(const std::vector<std::size_t>& indices) {
    std::vector<std::size_t> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    // j walks to the end of the run that starts at i, and the next pass begins just after it.
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) {
            ++j;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(sorted[i]);
        if (j > i) {
            text += '-';
            text += std::to_string(sorted[j]);
        }
        i = j + 1;
    }
    return text;
}

// A new chunk starts whenever an index lies max_array_size or more past the current base, so every
// task id stays below max_array_size. With indices {0,1,1500,2000} and 1001, the chunks are base 0
// with ids {0,1} and base 1500 with ids {0,500}. An empty vector gives no chunks.
std::vector<ArrayChunk> array_chunks(const std::vector<std::size_t>& indices,
                                     std::size_t max_array_size) {
    std::vector<std::size_t> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<ArrayChunk> chunks;
    for (const std::size_t index : sorted) {
        if (chunks.empty() || index - chunks.back().base >= max_array_size) {
            chunks.push_back({index, {}});
        }
        chunks.back().task_ids.push_back(index - chunks.back().base);
    }
    return chunks;
}

// Rounds up to whole minutes with at least 1: 61 s gives "2" and 0 s gives "1".
std::string slurm_minutes(double seconds) {
    return std::to_string(std::max<long long>(1, static_cast<long long>(std::ceil(seconds / 60))));
}

namespace {

// `text` in single quotes for the shell.
std::string shell_quoted(const std::string& text) {
    // Each single quote becomes '\'' (close, escaped quote, reopen), so any text stays one shell
    // word: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A Slurm tool beside the given sbatch (so that a test can stand in for all of them), or on
// PATH.
std::string slurm_tool(const std::string& sbatch, const std::string& name) {
    // A path for sbatch restricts the search to its directory. Callers treat an empty result as
    // not found.
    if (sbatch.find('/') != std::string::npos) {
        return find_executable((fs::path(sbatch).parent_path() / name).string());
    }
    return find_executable(name);
}

// The largest array Slurm accepts here: MaxArraySize of the running configuration.
std::size_t max_array_size(const std::string& sbatch) {
    // Any failure falls back to 1001: no scontrol, no MaxArraySize line, a value that does not
    // parse, or a value of 1 or less. Without '=', npos + 1 wraps to 0 and the whole line reaches
    // stoll, which throws and so also gives the fallback.
    const std::size_t fallback = 1001;  // Slurm's default
    const std::string scontrol = slurm_tool(sbatch, "scontrol");
    if (scontrol.empty()) {
        return fallback;
    }
    const ProcessResult shown = run_process(scontrol, {"show", "config"}, "", ".", 60);
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("MaxArraySize")) {
            const auto equals = line.find('=');
            try {
                const long long size = std::stoll(line.substr(equals + 1));
                return size > 1 ? static_cast<std::size_t>(size) : fallback;
            } catch (const std::exception&) {
                return fallback;
            }
        }
    }
    return fallback;
}

// The batch script every task runs: its job is the chunk's base (the first argument) plus
// the task's index in the array.
std::string task_script(const SubmitOptions& options, const fs::path& results) {
    // exec replaces the shell with run-job. The shell computes the job index, so task 5 of the
    // chunk with base 1500 runs job 1505. bin_dir, gen and program_file are made absolute because
    // sbatch is started from the results folder, not from the caller's directory.
    std::string command = "exec " + shell_quoted(options.compare_exe.string()) + " run-job " +
                          shell_quoted(job_list_in(results).string()) + " --results " +
                          shell_quoted(results.string()) +
                          " --index \"$(($1 + SLURM_ARRAY_TASK_ID))\"";
    if (!options.bin_dir.empty()) {
        command += " --bin-dir " + shell_quoted(fs::absolute(options.bin_dir).string());
    }
    if (!options.gen.empty()) {
        command += " --gen " + shell_quoted(fs::absolute(options.gen).string());
    }
    for (const std::string& program : options.programs) {
        command += " --program " + shell_quoted(program);
    }
    if (!options.program_file.empty()) {
        command += " --program-file " + shell_quoted(fs::absolute(options.program_file).string());
    }
    if (options.trust_job_commands) {
        command += " --trust-job-commands";
    }
    // ${VAR:?message} makes the shell stop with that message when the variable is unset or empty,
    // so running the script outside an array fails at once.
    return "#!/bin/sh\n"
           "# One task of an apsp-compare campaign: runs one job of the list and writes its\n"
           "# result into the results folder.\n"
           ": \"${SLURM_ARRAY_TASK_ID:?runs as a task of a Slurm job array}\"\n" +
           command + "\n";
}

// States in which a task no longer runs. wait_for counts every other state it sees, such as
// PENDING, RUNNING or COMPLETING, as active.
const std::set<std::string> ended_states = {
    "BOOT_FAIL",     "CANCELLED", "COMPLETED", "DEADLINE",     "FAILED", "NODE_FAIL",
    "OUT_OF_MEMORY", "PREEMPTED", "REVOKED",   "SPECIAL_EXIT", "TIMEOUT"};

// Waits until no task of the arrays is pending or running any more, or until every job has a
// finished result while the tasks left are only completing: a task whose node was lost stays
// completing until Slurm declares the node down, minutes later, though its job is done.
void wait_for(const std::string& sbatch, const std::vector<std::string>& ids,
              const std::function<bool()>& all_finished, std::ostream& progress) {
    // squeue gets -h (no header), -r (a line per array task), -t all (every state) and -o %T (the
    // state only), so the output is one state word per task. The loop polls every 3 seconds.
    // failures counts consecutive squeue errors and resets on any success. last_active starts at
    // SIZE_MAX so the first count is always printed.
    const std::string squeue = slurm_tool(sbatch, "squeue");
    if (squeue.empty()) {
        throw std::runtime_error("--wait needs squeue, which was not found beside sbatch");
    }
    std::string list;
    for (const std::string& id : ids) {
        list += (list.empty() ? "" : ",") + id;
    }
    int failures = 0;
    std::size_t last_active = SIZE_MAX;
    while (!interrupt_requested()) {
        const ProcessResult shown =
            run_process(squeue, {"-h", "-r", "-t", "all", "-j", list, "-o", "%T"}, "", ".", 120);
        if (shown.exit_status != 0) {
            // A job that ended long ago is forgotten: squeue calls its id invalid.
            if (shown.err.find("Invalid job id") != std::string::npos) {
                return;
            }
            // Twenty failed polls in a row stop the wait, about a minute of sleeps plus squeue's
            // own time.
            if (++failures >= 20) {
                throw std::runtime_error("squeue keeps failing: " + first_line(shown.err));
            }
        } else {
            failures = 0;
            std::size_t active = 0;
            std::size_t completing = 0;
            std::istringstream states(shown.out);
            for (std::string state; states >> state;) {
                active += ended_states.contains(state) ? 0 : 1;
                completing += state == "COMPLETING" ? 1 : 0;
            }
            if (active == 0) {
                return;
            }
            // This shortcut applies only when every active task is COMPLETING, and only then are
            // the result files checked.
            if (completing == active && all_finished()) {
                progress << "every job has a result; " << completing
                         << (completing == 1 ? " task is" : " tasks are")
                         << " still completing (on a lost node, until Slurm declares it down)"
                         << std::endl;
                return;
            }
            if (active != last_active) {
                progress << "waiting: " << active << " tasks pending or running" << std::endl;
                last_active = active;
            }
        }
        sleep(3);
    }
    throw std::runtime_error(
        "interrupted while waiting; the tasks go on (apsp-compare merge "
        "shows them, scancel " +
        list + " stops them)");
}

}  // namespace

// sbatch is looked up before anything is written. adopt_job_list throws on a different job list
// before any array is submitted. The return value is always 0, and every failure throws.
int submit_campaign(const SubmitOptions& options, std::ostream& out, std::ostream& progress) {
    const std::string sbatch = find_executable(options.sbatch);
    if (sbatch.empty()) {
        throw std::runtime_error("sbatch ('" + options.sbatch +
                                 "') was not found: install Slurm's client (Debian or Ubuntu: "
                                 "apt-get install slurm-client), or run the jobs with "
                                 "apsp-compare run-job, for instance through GNU parallel");
    }
    const JobList list = read_job_list(options.jobs);
    const fs::path results = fs::absolute(options.results).lexically_normal();
    adopt_job_list(list, results);

    // jobs[index] relies on each job's index being its line in the list.
    std::vector<std::size_t> indices;
    if (options.resume) {
        indices = unfinished_jobs(list, results);
    } else {
        for (const Job& job : list.jobs) {
            indices.push_back(job.index);
        }
    }
    std::vector<std::string> ids;
    if (indices.empty()) {
        out << "Every job has a result; nothing to submit.\n";
    } else {
        // The array's time limit covers its slowest job; a job without a timeout sets none.
        double limit = 0;
        bool unlimited = false;
        for (const std::size_t index : indices) {
            const double job_limit = job_time_limit(list.jobs[index]);
            unlimited = unlimited || job_limit == 0;
            limit = std::max(limit, job_limit);
        }
        const std::string time = !options.time.empty() ? options.time
                                 : unlimited           ? ""
                                                       : slurm_minutes(limit);
        // Slurm's own form when given (--time 1:00:00), else whole minutes.
        const std::string time_text = time.empty()           ? ""
                                      : options.time.empty() ? ", " + time + " minutes each"
                                                             : ", time limit " + time + " each";
        // The logs folder must exist before submission because Slurm writes each task's output to
        // logs/<array id>_<task id>.out. The task id is relative to the chunk base, so the array
        // id is needed to tell chunks apart.
        const fs::path logs = results / "logs";
        fs::create_directories(logs);
        const fs::path script = results / "task.sh";
        io::write_file_atomically(script, task_script(options, results));

        // --parsable makes sbatch reply with the job id, optionally followed by ";cluster". The
        // script's only argument is the chunk base.
        for (const ArrayChunk& chunk : array_chunks(indices, max_array_size(sbatch))) {
            std::vector<std::string> args = {"--parsable",
                                             "--job-name=apsp-campaign",
                                             "--array=" + array_ranges(chunk.task_ids),
                                             "--ntasks=1",
                                             "--cpus-per-task=1",
                                             "--hint=nomultithread",
                                             "--requeue",
                                             "--output=" + (logs / "%A_%a.out").string()};
            if (!options.partition.empty()) {
                args.push_back("--partition=" + options.partition);
            }
            if (!time.empty()) {
                args.push_back("--time=" + time);
            }
            args.insert(args.end(), options.sbatch_extra.begin(), options.sbatch_extra.end());
            args.push_back(script.string());
            args.push_back(std::to_string(chunk.base));
            // sbatch runs in the results folder, which becomes the tasks' working directory, with
            // a 300-second limit.
            const ProcessResult submitted = run_process(sbatch, args, "", results.string(), 300);
            const std::string reply = first_line(submitted.out);
            const std::string id = reply.substr(0, reply.find(';'));
            // A failure reports stderr's first line, else the launch error, else the reply. It
            // also reports how many arrays were already submitted, since those stay queued.
            if (submitted.exit_status != 0 || id.empty() ||
                id.find_first_not_of("0123456789") != std::string::npos) {
                std::string why = first_line(submitted.err);
                if (why.empty()) {
                    why = submitted.launch_error.empty() ? "no job id in its reply '" + reply + "'"
                                                         : submitted.launch_error;
                }
                throw std::runtime_error(
                    "sbatch refused the array" +
                    (ids.empty() ? ""
                                 : " after submitting " + std::to_string(ids.size()) + " arrays") +
                    ": " + why);
            }
            ids.push_back(id);
            // The printed jobs are base plus task id, that is, the indices in the job list.
            out << "Submitted job array " << id << ": " << chunk.task_ids.size() << " tasks, jobs "
                << array_ranges([&] {
                       std::vector<std::size_t> jobs;
                       for (const std::size_t task : chunk.task_ids) {
                           jobs.push_back(chunk.base + task);
                       }
                       return jobs;
                   }())
                << time_text << '\n';
        }
        out.flush();
    }
    // Without --wait, the command returns as soon as the arrays are queued.
    if (!options.wait) {
        if (!ids.empty()) {
            out << "When the arrays end: apsp-compare merge " << results.string() << '\n';
        }
        return 0;
    }
    if (!ids.empty()) {
        const std::set<std::size_t> submitted(indices.begin(), indices.end());
        // A submitted job counts as finished once unfinished_jobs no longer lists it, which needs
        // a readable result that was not cancelled. The result files are read again on each call.
        const auto all_finished = [&] {
            for (const std::size_t index : unfinished_jobs(list, results)) {
                if (submitted.contains(index)) {
                    return false;
                }
            }
            return true;
        };
        wait_for(sbatch, ids, all_finished, progress);
    }
    return 0;
}

}  // namespace apsp::compare

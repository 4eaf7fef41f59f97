// `apsp-compare run-job`: one job of a job list, run here, its result written into the
// results folder.
#include <iostream>
#include <memory>

#include "tools/cli_checks.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/text.h"

namespace apsp::compare::cli {

namespace {

// The options of run-job, bound by reference to CLI11 options.
struct RunJobCommand {
    std::string jobs;
    // A 32-bit index, matching the 0..INT32_MAX range checked at parse time.
    std::int32_t index = 0;
    std::string results;
    std::string bin_dir;
    std::string gen;
    bool quiet = false;
};

// One line on standard error: the job and what came of it.
void print_job_line(const Job& job, const RunRecord& record) {
    std::cerr << "job " << job.index << ": " << printable(job.program) << " on "
              << printable(job.source.label) << ", repeat " << job.repeat << " of " << job.repeats
              << ": " << outcome_name(record.outcome);
    // A successful run reports its sum and iteration count; any other outcome reports its message.
    if (record.outcome == Outcome::ok) {
        std::cerr << ", sum " << record.sum << ", " << record.iterations << " iterations";
    } else {
        std::cerr << ": " << printable(record.message);
    }
    // std::endl flushes, so the line appears at once even when standard error is buffered into a
    // log.
    std::cerr << std::endl;
}

// Maps an outcome to an exit status: failed gives 1, cancelled or interrupted gives 130, and every
// other outcome gives 0.
int job_status(Outcome outcome) {
    switch (outcome) {
        case Outcome::failed:
            return 1;
        case Outcome::cancelled:
        case Outcome::interrupted:
            return 130;
        default:
            return 0;
    }
}

int run_job_command(const RunJobCommand& c) {
    const JobList list = read_job_list(c.jobs);
    // The index is at least 0 after parsing, so the cast keeps its value; with 10 jobs, --index 10
    // is refused as "outside 0..9".
    if (static_cast<std::size_t>(c.index) >= list.jobs.size()) {
        throw std::runtime_error("--index " + std::to_string(c.index) + " is outside 0.." +
                                 std::to_string(list.jobs.size() - 1));
    }
    // The results folder is tied to this job list before the job runs.
    adopt_job_list(list, c.results);
    // The programs come from --bin-dir or the tool's own folder, and apsp-gen from --gen or beside
    // the tool.
    const JobResult result =
        run_job(list, c.index, c.results, {bin_folder(c.bin_dir), gen_executable(c.gen)});
    if (!c.quiet) {
        print_job_line(list.jobs[c.index], result.record);
    }
    // The exit status follows the job's outcome, so a scheduler sees a failure or a cancellation.
    return job_status(result.record.outcome);
}

}  // namespace

void add_run_job_command(CLI::App& app, Tool& tool) {
    auto c = std::make_shared<RunJobCommand>();
    CLI::App* run_job = app.add_subcommand(
        "run-job", "run one job of a job list here and write its result into the results folder");
    run_job->add_option("jobs", c->jobs, "the job list")->required()->check(CLI::ExistingFile);
    run_job->add_option("--index", c->index, "the job's line in the list, from 0")
        ->required()
        ->transform(apsp::cli::integer_in(0, INT32_MAX));
    run_job->add_option("--results", c->results, "the results folder")->required();
    run_job->add_flag("-q,--quiet", c->quiet, "no line about the job on standard error");
    add_program_folder_options(*run_job, c->bin_dir, c->gen);
    run_job->callback([run_job, &tool, c] {
        refuse_options_before(*run_job);
        tool.status = run_job_command(*c);
    });
}

}  // namespace apsp::compare::cli

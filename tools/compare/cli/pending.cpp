// `apsp-compare pending`: the indices of a job list's jobs without a result.
#include <iostream>
#include <memory>

#include "tools/compare/campaign/campaign.h"
#include "tools/compare/cli/commands.h"

namespace apsp::compare::cli {

void add_pending_command(CLI::App& app, Tool& tool) {
    struct PendingCommand {
        std::string jobs;
        std::string results;
    };
    auto c = std::make_shared<PendingCommand>();
    CLI::App* pending = app.add_subcommand(
        "pending", "print the indices of the jobs without a result (or with a cancelled one)");
    pending->add_option("jobs", c->jobs, "the job list")->required()->check(CLI::ExistingFile);
    // Not checked for existence, unlike the job list.
    pending->add_option("--results", c->results, "the results folder")->required();
    pending->callback([pending, &tool, c] {
        refuse_options_before(*pending);
        const JobList list = read_job_list(c->jobs);
        // Without a job list in the folder, adoption is skipped.
        if (std::filesystem::exists(job_list_in(c->results))) {
            adopt_job_list(list, c->results);  // refuses the folder of another list
        }
        // One index per line on standard output, in the order unfinished_jobs gives.
        for (const std::size_t index : unfinished_jobs(list, c->results)) {
            std::cout << index << '\n';
        }
        // The status is 0 whether or not any job is unfinished.
        tool.status = 0;
    });
}

}  // namespace apsp::compare::cli

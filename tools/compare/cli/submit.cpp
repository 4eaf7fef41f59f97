// `apsp-compare submit`: a job list submitted to Slurm as job arrays, and with --wait merged
// once they end.
#include <iostream>
#include <memory>
#include <string_view>

#include "tools/compare/campaign/campaign.h"
#include "tools/compare/campaign/slurm.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/modes.h"

namespace apsp::compare::cli {

namespace {

struct SubmitCommand {
    SubmitOptions options;
    std::string jobs;
    std::string results;
    std::string bin_dir;
    std::string gen;
    ResultOutputs outputs;  // --wait: the merge's
};

int run_submit_command(SubmitCommand& c) {
    refuse_shared_outputs(c.outputs);
    (void)read_job_list(c.jobs);  // a list that cannot be read is refused before sbatch runs
    SubmitOptions& o = c.options;
    o.jobs = c.jobs;
    o.results = c.results;
    o.compare_exe = own_folder() / "apsp-compare";
    o.bin_dir = c.bin_dir;
    o.gen = c.gen;
    const int status = submit_campaign(o, std::cout, std::cerr);
    if (!o.wait) {
        return status;
    }
    std::cout << '\n';
    return print_merged(c.results, c.outputs, std::cout);
}

}  // namespace

// CLI11 ends the options at a -- and hands the words after it to the positionals, where
// `submit LIST WORD` would then pass WORD to sbatch without any --; only the words after the
// user's -- go to sbatch, so they are taken off before CLI11 sees the command line.
std::vector<std::string> take_sbatch_arguments(int& argc, char** argv) {
    for (int i = 1, submit_at = 0; i < argc; ++i) {
        if (submit_at == 0 && std::string_view(argv[i]) == "submit") {
            submit_at = i;
        } else if (submit_at > 0 && std::string_view(argv[i]) == "--") {
            std::vector<std::string> extra(argv + i + 1, argv + argc);
            argc = i;
            return extra;
        }
    }
    return {};
}

void add_submit_command(CLI::App& app, Tool& tool, const std::vector<std::string>& sbatch_extra) {
    auto c = std::make_shared<SubmitCommand>();
    c->outputs.command = tool.command;
    SubmitOptions& o = c->options;
    o.sbatch_extra = sbatch_extra;
    CLI::App* submit =
        app.add_subcommand("submit",
                           "submit a job list to Slurm as a job array, one core per task; sbatch "
                           "options may follow a --");
    submit->add_option("jobs", c->jobs, "the job list")->required()->check(CLI::ExistingFile);
    submit->add_option("--results", c->results, "the results folder (on a shared file system)")
        ->required();
    submit->add_option("--partition", o.partition, "the Slurm partition");
    submit
        ->add_option("--time", o.time,
                     "time limit per task in Slurm's form (default: from the jobs' timeout)")
        ->check(CLI::Validator(
            [](std::string& text) {
                return !text.empty() && text.find_first_not_of("0123456789:-") == std::string::npos
                           ? std::string()
                           : "'" + text + "' is not a Slurm time (minutes, H:MM:SS or D-HH)";
            },
            "TIME"));
    submit->footer(
        "Arguments after -- go to sbatch unchanged (-- --account=A --mem=2G). Exit status: 0 "
        "once the arrays are submitted; with --wait, that of merge; 2 on bad use or when sbatch "
        "refuses.");
    submit->add_flag("--wait", o.wait, "wait for the arrays to end, then merge");
    submit->add_flag("--resume", o.resume,
                     "submit only the jobs without a result (or with a cancelled one)");
    submit
        ->add_option("--sbatch", o.sbatch,
                     "the sbatch executable; squeue and scontrol are taken from its folder")
        ->capture_default_str();
    add_report_options(*submit, c->outputs);
    add_program_folder_options(*submit, c->bin_dir, c->gen);
    submit->callback([submit, &tool, c] {
        refuse_options_before(*submit);
        tool.status = run_submit_command(*c);
    });
}

}  // namespace apsp::compare::cli

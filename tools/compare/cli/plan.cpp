// `apsp-compare plan`: a campaign's job list, one job per network, program and repeat.
#include <iostream>
#include <memory>

#include "tools/atomic_file.h"
#include "tools/cli_checks.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/source/networks.h"

namespace apsp::compare::cli {

namespace fs = std::filesystem;

namespace {

struct PlanCommand {
    CLI::App* app = nullptr;
    CommonOptions options;
    std::vector<std::string> networks;
    std::string output;
    std::string study;                   // the study whose networks are planned
    std::uint64_t seed = 1;              // the study's seed
    std::vector<std::string> baselines;  // beside the programs
};

// A study's generated networks, with its timing settings where the command line gives none
// and its baselines unless --baselines names some.
std::vector<CampaignNetwork> study_networks(PlanCommand& c, CommonOptions& o) {
    const Study study = with_seed(study_preset(c.study), c.seed);
    apply_study_defaults(*c.app, study, o);
    std::vector<CampaignNetwork> networks;
    for (const StudyNetwork& network : study.networks) {
        // A piece of a real network is cut from a file of this machine's: not a job.
        if (network.data.empty()) {
            networks.push_back({network.label, "", network.gen_args});
        }
    }
    if (networks.size() < study.networks.size()) {
        std::cerr << "the real family is not planned: its networks are cut from a data "
                     "file of this machine; run it with --study "
                  << study.name << "\n";
    }
    if (c.baselines.empty()) {
        c.baselines = study.baselines;
    }
    return networks;
}

// The network files named, or the bundled inputs/.
std::vector<CampaignNetwork> file_networks(const PlanCommand& c) {
    std::vector<CampaignNetwork> networks;
    for (const fs::path& file : network_files(
             c.networks.empty() ? std::vector<std::string>{APSP_BUNDLED_INPUTS} : c.networks)) {
        networks.push_back(
            {file.filename().string(), fs::absolute(file).lexically_normal().string(), {}});
    }
    return networks;
}

int run_plan_command(PlanCommand& c) {
    settle_sampling_options(*c.app, c.options);
    CommonOptions o = c.options;
    const std::vector<CampaignNetwork> networks =
        c.study.empty() ? file_networks(c) : study_networks(c, o);
    std::vector<std::string> programs = chosen_programs(o);
    if (!c.baselines.empty()) {
        const std::vector<std::string> baselines =
            chosen_baselines(c.baselines, bin_folder(o.bin_dir));
        programs.insert(programs.end(), baselines.begin(), baselines.end());
    }
    const std::vector<Job> jobs = plan_campaign(networks, programs, o.repeat, o.limits);
    std::string text;
    for (const Job& job : jobs) {
        text += job_line(job) + "\n";
    }
    if (c.output == "-") {
        std::cout << text;
    } else {
        apsp::io::write_file_atomically(fs::absolute(c.output), text);
        std::cerr << jobs.size() << " jobs (" << networks.size() << " networks, " << programs.size()
                  << " programs, " << o.repeat << " repeats) written to " << c.output << '\n';
    }
    return 0;
}

}  // namespace

void add_plan_command(CLI::App& app, Tool& tool) {
    auto c = std::make_shared<PlanCommand>();
    c->app = app.add_subcommand(
        "plan", "write a campaign's job list: one job per network, program and repeat");
    CLI::App& plan = *c->app;
    add_run_options(plan, c->options);
    CLI::Option* plan_networks =
        plan.add_option("networks", c->networks,
                        "network files or folders of .gr files (default: the bundled inputs/)");
    plan.add_option("-o,--output", c->output, "the job list to write ('-': stdout)")->required();
    CLI::Option* plan_study =
        plan.add_option("--study", c->study,
                        "plan a study's generated networks instead of files (its timing "
                        "settings apply unless given)")
            ->excludes(plan_networks);
    plan.add_option("--seed", c->seed, "study: the seed of every generated network")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, UINT64_MAX))
        ->needs(plan_study);
    plan.add_option("--baselines", c->baselines,
                    "also plan baselines: all (those built) or a comma-separated list")
        ->type_name("all|NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false);
    plan.callback([&tool, c] {
        refuse_options_before(*c->app);
        tool.status = run_plan_command(*c);
    });
}

}  // namespace apsp::compare::cli

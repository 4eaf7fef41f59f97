// `apsp-compare plan`: a campaign's job list, a block job per network and rounds of every
// program, or one job per network, program and repeat.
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

// The plan subcommand's options, bound by reference to CLI11 options and read after parsing.
struct PlanCommand {
    // Kept so that run_plan_command and study_networks can ask whether an option was given.
    CLI::App* app = nullptr;
    CommonOptions options;
    std::vector<std::string> networks;
    std::string output;
    std::string study;                   // the study whose networks are planned
    std::uint64_t seed = 1;              // the study's seed
    int instances = 0;                   // networks per family and size; 0: the study's
    std::vector<std::string> baselines;  // beside the programs
    std::string cut = "block";           // a job per block of programs, or per program
    int rounds_per_job = 1;              // the rounds of a block job
};

// A study's generated networks, with its timing settings where the command line gives none
// and its baselines unless --baselines names some.
std::vector<CampaignNetwork> study_networks(PlanCommand& c, CommonOptions& o) {
    // The instance count given on the command line overrides the preset's; with the default 0, the
    // preset's count is kept.
    const Study& preset = study_preset(c.study);
    const Study study =
        with_instances(preset, c.instances > 0 ? c.instances : preset.instances, c.seed);
    // Fills the timing options that were not given from the study, writing into o, which is
    // run_plan_command's copy of the parsed options.
    apply_study_defaults(*c.app, study, o);
    std::vector<CampaignNetwork> networks;
    for (const StudyNetwork& network : study.networks) {
        // A piece of a real network is cut from a file of this machine's: not a job.
        if (network.data.empty()) {
            // The path is left empty; the network is described by its generator arguments, family
            // and instance instead of a file.
            networks.push_back({network.label, "", network.gen_args, family_of(network.label),
                                instance_of(network)});
        }
    }
    // A note on standard error when some networks were dropped; the plan still goes on with the
    // rest.
    if (networks.size() < study.networks.size()) {
        std::cerr << "the real family is not planned: its networks are cut from a data "
                     "file of this machine; run it with --study "
                  << study.name << "\n";
    }
    // Writes back into the command, so that run_plan_command appends the study's baselines when
    // --baselines names none.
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
    // Runs first, so that a contradictory --min-samples and --max-samples is refused before any
    // network is read.
    settle_sampling_options(*c.app, c.options);
    // The default of rounds_per_job is 1 in either cut; only an explicit --rounds-per-job
    // conflicts with the program cut.
    if (c.cut == "program" && c.app->get_option("--rounds-per-job")->count() > 0) {
        throw std::runtime_error("--rounds-per-job cuts blocks; --cut program has none");
    }
    // A copy, so that the study defaults applied below do not change c.options.
    CommonOptions o = c.options;
    const std::vector<CampaignNetwork> networks =
        c.study.empty() ? file_networks(c) : study_networks(c, o);
    const ProgramChoice chosen = chosen_programs(o);
    std::vector<std::string> programs = chosen.names;
    // Baselines are appended after the chosen programs, which affects the order of the jobs.
    if (!c.baselines.empty()) {
        const std::vector<std::string> baselines =
            chosen_baselines(c.baselines, bin_folder(o.bin_dir));
        programs.insert(programs.end(), baselines.begin(), baselines.end());
    }
    // The block cut plans jobs of rounds_per_job rounds of every program on a network; the program
    // cut plans a job per network, program and repeat.
    const std::vector<Job> jobs =
        cut_named(c.cut) == Cut::block
            ? plan_blocks(networks, programs, chosen.catalogue, o.repeat, c.rounds_per_job,
                          o.limits)
            : plan_campaign(networks, programs, chosen.catalogue, o.repeat, o.limits);
    // The whole list is built in memory first, so that a file is replaced in one atomic write and
    // never holds a partial list.
    std::string text;
    for (const Job& job : jobs) {
        text += job_line(job) + "\n";
    }
    // With '-' the list goes to standard output and no summary is printed; otherwise the summary
    // line goes to standard error.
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
    c->app = app.add_subcommand("plan",
                                "write a campaign's job list: a job per network and block of "
                                "rounds of every program, or per network, program and repeat");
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
    // The seed may be any 64-bit value and is accepted only together with --study.
    plan.add_option("--seed", c->seed, "study: the seed of every generated network")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, UINT64_MAX))
        ->needs(plan_study);
    // Accepts 1..1000; the 0 that means "the study's count" is reachable only as the default.
    plan.add_option("--instances", c->instances,
                    "study: networks per family and size, from seeds derived from --seed "
                    "(default: the study's)")
        ->transform(apsp::cli::integer_in(1, 1000))
        ->needs(plan_study);
    plan.add_option("--baselines", c->baselines,
                    "also plan baselines: all (those built) or a comma-separated list")
        ->type_name("all|NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false);
    plan.add_option("--cut", c->cut,
                    "block: a job runs every program on one network, interleaved, for "
                    "--rounds-per-job rounds; program: a job runs one program once")
        ->check(CLI::IsMember({"block", "program"}))
        ->capture_default_str();
    plan.add_option("--rounds-per-job", c->rounds_per_job,
                    "block cut: the rounds (samples of every program) of one job")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(1, 1000));
    plan.callback([&tool, c] {
        refuse_options_before(*c->app);
        tool.status = run_plan_command(*c);
    });
}

}  // namespace apsp::compare::cli

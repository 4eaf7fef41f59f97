// The comparison itself, the tool's own command: network files named on the command line,
// the bundled folder (--inputs), or with no network a study of generated, cached networks.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "tools/cli_checks.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/modes.h"

namespace apsp::compare::cli {

namespace fs = std::filesystem;
using apsp::cli::integer_in;

namespace {

// Study options as parsed; `instances` is accepted only from 1 to 1000 on the command line, so 0
// can only mean it was not given, and an empty `cache_dir` means the default folder beside the
// executable.
struct StudyChoice {
    std::string name = "quick";
    std::uint64_t seed = 1;
    int instances = 0;  // networks per family and size; 0: the study's own
    std::string cache_dir;
    bool no_cache = false;
};

// Holds every value the tool's options write into. The option handles are kept so the callback can
// ask `count()` whether the user actually gave `--inputs` or a study option.
struct CompareCommand {
    CommonOptions options;
    std::vector<std::string> networks;
    std::vector<std::string> baselines;
    std::string inputs_dir = APSP_BUNDLED_INPUTS;
    StudyChoice choice;
    ResultOutputs outputs;
    // Set by `add_compare_command`, and `run_compare_command` dereferences it, so it must be
    // registered before the callback runs.
    CLI::Option* inputs_option = nullptr;
    std::vector<CLI::Option*> study_options;  // --study, --seed, --cache, --no-cache
};

// The baselines asked for, after the programs.
std::vector<std::string> with_baselines(std::vector<std::string> programs,
                                        const std::vector<std::string>& baseline_names,
                                        const fs::path& bin_dir) {
    // With no baselines asked for, the list comes back unchanged. Otherwise the names are resolved
    // against `bin_dir` and appended, so the chosen programs keep their order at the front.
    if (!baseline_names.empty()) {
        const std::vector<std::string> baselines = chosen_baselines(baseline_names, bin_dir);
        programs.insert(programs.end(), baselines.begin(), baselines.end());
    }
    return programs;
}

int compare_networks(const CompareCommand& c) {
    const CommonOptions& o = c.options;
    const fs::path bin_dir = bin_folder(o.bin_dir);
    const ProgramChoice chosen = chosen_programs(o);
    // Only the chosen programs are checked here; the baselines come from `chosen_baselines`, which
    // already resolved them against the same folder.
    check_programs(bin_dir, chosen.names, chosen.catalogue);
    const std::vector<std::string> programs = with_baselines(chosen.names, c.baselines, bin_dir);
    return compare_files(c.networks, programs, settings_from(o, bin_dir, chosen.catalogue),
                         c.outputs, o.quiet, std::cout, std::cerr);
}

// The study run when no network is named: its own calibration, repeats and time limit
// unless the command line gives them.
int run_chosen_study(const CLI::App& app, const CompareCommand& c) {
    const StudyChoice& choice = c.choice;
    const Study& preset = study_preset(choice.name);
    // A non-zero `--instances` overrides the preset: with the quick study's 3, `--instances 5`
    // gives 5 networks per family and size, and leaving it out (0) keeps 3.
    const Study study = with_instances(
        preset, choice.instances > 0 ? choice.instances : preset.instances, choice.seed);
    // A copy, so `apply_study_defaults` can fill in the study's calibration, repeats and time
    // limit; `app` lets it tell which of these the user set.
    CommonOptions o = c.options;
    apply_study_defaults(app, study, o);
    const fs::path bin_dir = bin_folder(o.bin_dir);
    const ProgramChoice chosen = chosen_programs(o);
    check_programs(bin_dir, chosen.names, chosen.catalogue);
    const std::vector<std::string> programs =
        with_baselines(chosen.names, c.baselines.empty() ? study.baselines : c.baselines, bin_dir);
    // A given `--reference` must be one of the run's programs. This is checked before any network
    // is generated or cached.
    if (!c.outputs.reference.empty() &&
        std::find(programs.begin(), programs.end(), c.outputs.reference) == programs.end()) {
        throw std::runtime_error("--reference " + c.outputs.reference +
                                 " is not among the programs of the run");
    }
    NetworkCache cache;
    // Without `--cache`, the folder comes from `default_cache_folder` applied to the executable's
    // own folder.
    cache.folder =
        choice.cache_dir.empty() ? default_cache_folder(own_folder()) : fs::path(choice.cache_dir);
    cache.gen = (own_folder() / "apsp-gen").string();
    cache.refresh = choice.no_cache;
    cache.data_folder = APSP_DATA_FOLDER;
    // The generator beside the executable must exist before the study starts.
    check_gen(cache.gen, "build the tools first");
    RunSettings settings = settings_from(o, bin_dir, chosen.catalogue);
    // With `--no-cache` the counts file is an empty path instead of `counts.json` in the cache
    // folder, in line with the flag's promise to calibrate afresh.
    settings.counts_file = choice.no_cache ? fs::path() : cache.folder / "counts.json";
    return run_study(study, settings, programs, cache, c.outputs, o.quiet, std::cout, std::cerr);
}

int run_compare_command(const CLI::App& app, CompareCommand& c) {
    // Runs on both paths, before the study-or-files choice.
    settle_sampling_options(app, c.options);
    refuse_shared_outputs(c.outputs);
    // The four cases are as follows: files with `--inputs` is an error, neither runs the study,
    // only `--inputs` compares that folder, and only files compares them.
    if (!c.networks.empty() && c.inputs_option->count() > 0) {
        throw std::runtime_error(
            "--inputs names the networks to compare; with network files "
            "on the command line it would be ignored");
    }
    if (c.networks.empty() && c.inputs_option->count() == 0) {
        return run_chosen_study(app, c);
    }
    // Reached only when comparing files or a folder, so any study option the user gave would have
    // no effect and is refused.
    for (const CLI::Option* option : c.study_options) {
        if (option->count() > 0) {
            throw std::runtime_error(option->get_name() +
                                     " applies to the study; with network files "
                                     "it would be ignored");
        }
    }
    // Here `--inputs` was given, so `inputs_dir` holds the user's folder and it becomes the single
    // network argument.
    if (c.networks.empty()) {
        c.networks.push_back(c.inputs_dir);
    }
    return compare_networks(c);
}

}  // namespace

void add_compare_command(CLI::App& app, Tool& tool) {
    // Shared so the callback's copy keeps the options alive and sees the values CLI11 parses after
    // this function returns.
    auto c = std::make_shared<CompareCommand>();
    c->outputs.command = tool.command;
    add_common_options(app, c->options, c->outputs.files);
    app.add_option("networks", c->networks,
                   "network files (plain or .gz) or folders of .gr and .gr.gz files (default: "
                   "the quick study)");
    app.add_option("--baselines", c->baselines,
                   "also run baselines: all (the library baselines that were built and the plain "
                   "ports present) or a comma-separated list; shows each program's time as a "
                   "ratio to the fastest library baseline of its kind and to its plain port")
        ->type_name("all|NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false);
    c->inputs_option = app.add_option("--inputs", c->inputs_dir,
                                      "a folder of networks to compare instead of the study "
                                      "(default: the bundled inputs/ of the source tree)")
                           ->check(CLI::ExistingDirectory);
    // Preset names are joined with `|`, for example "a|b" for two presets, for the help text.
    std::string study_names;
    for (const Study& study : study_presets()) {
        study_names += (study_names.empty() ? "" : "|") + study.name;
    }
    c->study_options = {
        app.add_option("--study", c->choice.name,
                       "the study run when no network is named (" + study_names + ")")
            ->capture_default_str(),
        app.add_option("--seed", c->choice.seed, "study: the seed of every generated network")
            ->capture_default_str()
            ->transform(integer_in(0, UINT64_MAX)),
        app.add_option("--instances", c->choice.instances,
                       "study: networks per family and size, from seeds derived from --seed "
                       "(default: the study's; 3 in the quick study)")
            ->transform(integer_in(1, 1000)),
        app.add_option("--cache", c->choice.cache_dir,
                       "study: folder of the generated networks and remembered iteration counts "
                       "(default: study-cache beside apsp-compare)"),
        app.add_flag("--no-cache", c->choice.no_cache,
                     "study: make the networks again and calibrate afresh"),
    };
    app.add_flag("--summary", c->outputs.summary,
                 "print the summary after the table also for named networks");
    app.add_option(
        "--report", c->outputs.report.folder,
        "write report.md and report.html with the table, the summary and plots into this folder");
    app.add_option("--gnuplot", c->outputs.report.gnuplot, "gnuplot executable for --report")
        ->capture_default_str();
    add_reference_option(app, c->outputs);
    // The tool's own callback runs after a subcommand's too: the comparison is the command
    // only when no subcommand was given.
    app.callback([&app, &tool, c] {
        if (app.get_subcommands().empty()) {
            // The errors thrown for conflicting options are not caught here, so they leave the
            // callback and `status` stays unset.
            tool.status = run_compare_command(app, *c);
        }
    });
}

}  // namespace apsp::compare::cli

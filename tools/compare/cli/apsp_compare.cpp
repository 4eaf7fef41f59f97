// apsp-compare: runs the suite's programs on networks through their own front ends and
// prints one table of sums, times and work counters. With no network named it runs a study
// (quick by default) on generated, cached networks and prints a summary; `--report DIR`
// writes report.md with plots. `apsp-compare scale` runs a scaling study and plots it;
// `plan`, `run-job`, `merge`, `submit` and `pending` run a comparison as a campaign of
// independent jobs, on Slurm or anywhere else.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

#include "tools/atomic_file.h"
#include "tools/cli_checks.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/campaign/slurm.h"
#include "tools/compare/explain/counting.h"
#include "tools/compare/explain/explain.h"
#include "tools/compare/model/catalogue.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/run/process.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/source/study.h"
#include "tools/compare/stats/statistics.h"
#include "tools/compare/text.h"
#include "tools/compare/verify.h"

namespace fs = std::filesystem;
using namespace apsp::compare;
using apsp::cli::integer_in;
using apsp::cli::number_in;

namespace {

// The user's programs: --program NAME=COMMAND (repeatable) and --program-file FILE.
struct OwnProgramOptions {
    // Each entry is one NAME=COMMAND text, kept as typed; own_programs turns each into an
    // OwnProgram in the order given.
    std::vector<std::string> named;
    // Empty when --program-file was not given; own_programs then reads no file.
    std::string file;
};

// The options that shape each run, as the command line gives them; settings_from turns them
// into the runner's settings. Their defaults are the runner's and the sampling rule's.
struct CommonOptions {
    // The names given with -p, in order. Empty means every suite program, and the single word
    // "none" means only the user's own programs; chosen_programs enforces both.
    std::vector<std::string> programs;
    OwnProgramOptions own;
    // Filled straight from --iterations, --min-time, --timeout and --memory-limit.
    // apply_study_defaults may replace min_time and timeout when those options were not given.
    RunLimits limits;
    int repeat = 1;                      // -r: a fixed number of samples; a campaign's repeats
    bool fixed_repeat = false;           // -r given: no adaptive sampling
    apsp::stats::SamplingRule sampling;  // adaptive sampling, the target width aside
    // Held in percent because --target-width takes percent. settings_from divides by 100, so
    // --target-width 5 becomes a half width of 0.05.
    double target_percent = apsp::stats::SamplingRule{}.target_half_width * 100;
    std::optional<std::uint64_t> order_seed;  // none: a fresh one
    bool quiet = false;
    // Empty means the folder apsp-compare lies in (see bin_folder).
    std::string bin_dir;
};

// A study's own settings wherever the command line does not give them: its calibration
// target, the most samples and the budget of a cell, its repeats (a campaign's jobs) and its
// time limit. The one place a study's defaults are applied, for a run and for a plan alike.
void apply_study_defaults(const CLI::App& command, const Study& study, CommonOptions& o) {
    // An option counts as given when the command line named it at least once. Every name looked up
    // here must be an option of `command`, which add_run_options provides for both the comparison
    // and plan.
    const auto given = [&](const char* name) { return command.get_option(name)->count() > 0; };
    // --iterations counts too, because a fixed iteration count and a calibration target exclude
    // each other; the study's min_time must not be slipped in beside a count the user fixed.
    if (!given("--min-time") && !given("--iterations")) {
        o.limits.min_time = study.min_time;
    }
    if (!given("--max-samples")) {
        o.sampling.max_samples = study.max_samples;
    }
    if (!given("--cell-budget")) {
        o.sampling.budget_seconds = study.cell_budget;
    }
    // For a plan this becomes the number of repeat jobs per network and program. For a run without
    // -r, fixed_repeat stays false and settings_from ignores it in favour of adaptive sampling.
    if (!given("--repeat")) {
        o.repeat = study.repeat;
    }
    if (!given("--timeout")) {
        o.limits.timeout = study.timeout;
    }
}

// The options that shape each run: which programs, how many iterations, limits.
void add_run_options(CLI::App& command, CommonOptions& o) {
    // The words -p accepts: every suite program's name, and "none".
    std::vector<std::string> names;
    for (const ProgramInfo& program : suite_programs()) {
        names.emplace_back(program.name);
    }
    // "none" is accepted so that -p none can select only the programs named by --program or
    // --program-file.
    names.emplace_back("none");
    // One word per -p (spheap,bf), so that the network files after it stay network files.
    command
        .add_option("-p,--programs", o.programs,
                    "programs to run, comma-separated (-p spheap,bf) or -p repeated "
                    "(default: all nine; none: only the programs named by --program)")
        ->type_name("NAME[,NAME...]|none")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(apsp::cli::one_of(names));
    // Repeatable, one NAME=COMMAND per occurrence. allow_extra_args(false) keeps a following
    // network file from being taken as a second program.
    command
        .add_option("--program", o.own.named,
                    "also run your own program, judged with the nine (docs/own-program.md): "
                    "NAME=COMMAND, the command split into words without a shell, {network} and "
                    "{iterations} replaced; repeatable")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    // The file must exist when parsing; its contents are read and checked later by
    // own_programs_from_file.
    command
        .add_option("--program-file", o.own.file,
                    "also run the programs of a JSON array of {\"name\", \"command\", "
                    "\"stdin\", \"kind\"}")
        ->check(CLI::ExistingFile);
    // Kept in a variable so that --min-time can declare it exclusive. The accepted counts run from
    // 1 to INT32_MAX.
    CLI::Option* iterations =
        command
            .add_option("-i,--iterations", o.limits.iterations, "a fixed iteration count per run")
            ->transform(integer_in(1, INT32_MAX));
    // capture_default_str shows the value the field holds now, so the help text prints the
    // runner's default calibration target.
    command
        .add_option("--min-time", o.limits.min_time,
                    "calibrate: raise the count until one run takes this many processor seconds")
        ->capture_default_str()
        ->check(number_in(0.001, 3600))
        ->excludes(iterations);
    // 0 means no limit; any other value must lie between 0.001 and 1e6 seconds.
    command
        .add_option("-t,--timeout", o.limits.timeout,
                    "wall-clock seconds per program run, at least 0.001 (0: none)")
        ->capture_default_str()
        ->check(apsp::cli::zero_or_number_in(0.001, 1e6));
    // Kept so that the adaptive-sampling options below can exclude it: -r fixes the sample count,
    // and those options only shape adaptive sampling.
    CLI::Option* repeat =
        command
            .add_option("-r,--repeat", o.repeat,
                        "a fixed number of samples per program and network (default: adaptive, "
                        "see --min-samples); the table shows the median and its 95 % interval")
            ->transform(integer_in(1, 1000));
    command
        .add_option("--min-samples", o.sampling.min_samples,
                    "adaptive sampling: samples every cell takes, interleaved round by round")
        ->capture_default_str()
        ->transform(integer_in(1, 1000))
        ->excludes(repeat);
    command
        .add_option("--max-samples", o.sampling.max_samples,
                    "adaptive sampling: the most samples a cell takes while its interval is "
                    "wider than --target-width")
        ->capture_default_str()
        ->transform(integer_in(1, 1000))
        ->excludes(repeat);
    command
        .add_option("--target-width", o.target_percent,
                    "adaptive sampling: the 95 % interval of the median, in percent of the "
                    "median on each side, at which a cell stops")
        ->capture_default_str()
        ->check(number_in(0.1, 100))
        ->excludes(repeat);
    command
        .add_option("--cell-budget", o.sampling.budget_seconds,
                    "adaptive sampling: processor seconds over its samples after which a cell "
                    "stops")
        ->capture_default_str()
        ->check(number_in(0.001, 1e6))
        ->excludes(repeat);
    // Left empty when not given, and settings_from then draws a fresh seed. Giving the recorded
    // seed reproduces the shuffled order.
    command
        .add_option("--order-seed", o.order_seed,
                    "the seed of the shuffled order of the samples, recorded in the results "
                    "(default: a fresh one); the same seed repeats the order")
        ->type_name("N")
        ->transform(integer_in(0, UINT64_MAX));
    // memory_budget in settings_from turns this into the runner's budget. The default when it is
    // not given comes from that function.
    command
        .add_option("--memory-limit", o.limits.memory_limit_mib,
                    "MiB a program may use (default: the memory available now)")
        ->check(number_in(1, 1e12));
}

// The files a comparison's records are written to besides the table.
void add_output_options(CLI::App& command, OutputFiles& outputs) {
    // Together with --json and --markdown, this path is later checked by refuse_shared_outputs so
    // that no two outputs name the same file.
    command.add_option("--csv", outputs.csv, "write every run as CSV to this file ('-': stdout)");
    command.add_option("--json", outputs.json,
                       "write every run as JSON to this file ('-': stdout)");
    command.add_option("--markdown", outputs.markdown, "write the table as Markdown ('-': stdout)");
}

// Used by the top-level comparison and by scale. plan takes only add_run_options, so its
// CommonOptions never receives --bin-dir and its baselines are looked up beside apsp-compare.
void add_common_options(CLI::App& command, CommonOptions& o, OutputFiles& outputs) {
    add_run_options(command, o);
    add_output_options(command, outputs);
    command.add_flag("-q,--quiet", o.quiet, "no progress lines on standard error");
    command
        .add_option("--bin-dir", o.bin_dir,
                    "folder of the nine programs (default: the folder of apsp-compare)")
        ->check(CLI::ExistingDirectory);
}

// Resolves the link /proc/self/exe to find the running executable. If the link cannot be read, it
// falls back to the current directory itself, not that directory's parent.
fs::path own_folder() {
    std::error_code ec;
    // The error_code overload reports a missing /proc as ec instead of throwing.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// The folder of the nine programs: --bin-dir, or the folder apsp-compare lies in.
fs::path bin_folder(const std::string& bin_dir) {
    // An empty text means no --bin-dir was given.
    return bin_dir.empty() ? own_folder() : fs::path(bin_dir);
}

// The files a command writes: no two the same (the later would replace the earlier).
void refuse_shared_outputs(const ResultOutputs& outputs) {
    // Each path is paired with its flag, so a clash can be reported by option name. --report is a
    // folder and --plot a file, yet they are checked among the same set.
    apsp::cli::check_distinct_outputs({{"--csv", outputs.files.csv},
                                       {"--json", outputs.files.json},
                                       {"--markdown", outputs.files.markdown},
                                       {"--report", outputs.report.folder},
                                       {"--plot", outputs.plot.file}});
}

// --min-samples above --max-samples, both given, is a contradiction, not a wish to clamp.
void check_sample_bounds(const CLI::App& command, const CommonOptions& o) {
    // Refused only when both bounds were typed. A --min-samples given alone above the default cap
    // is accepted, and settings_from raises the cap to match it.
    if (command.get_option("--min-samples")->count() > 0 &&
        command.get_option("--max-samples")->count() > 0 &&
        o.sampling.min_samples > o.sampling.max_samples) {
        throw std::runtime_error("--min-samples " + std::to_string(o.sampling.min_samples) +
                                 " is above --max-samples " +
                                 std::to_string(o.sampling.max_samples));
    }
}

// Builds the runner's settings from parsed options. It reads fixed_repeat, so callers must set
// that field first, as run_compare_command and run_scale_command do.
RunSettings settings_from(const CommonOptions& o, const fs::path& bin_dir) {
    RunSettings settings;
    settings.bin_dir = fs::absolute(bin_dir);  // the programs run from the workspace
    settings.limits = o.limits;
    if (o.fixed_repeat) {
        // With -r 5, every cell takes exactly 5 samples and the adaptive options are not used.
        settings.sampling = apsp::stats::fixed_samples(o.repeat);
    } else {
        // --min-samples alone above the default cap raises the cap.
        settings.sampling = o.sampling;
        // For example, if the default cap were 10 and --min-samples 20 were given alone, the cap
        // becomes 20, so the minimum can still be reached.
        settings.sampling.max_samples = std::max(o.sampling.max_samples, o.sampling.min_samples);
        // Converts percent to a fraction: a --target-width of 2.5 gives 0.025 on each side of the
        // median.
        settings.sampling.target_half_width = o.target_percent / 100;
    }
    // std::random_device yields an unsigned int, so a fresh seed spans only that range even though
    // the field holds 64 bits.
    settings.order_seed = o.order_seed ? *o.order_seed : std::random_device{}();
    // Calibrated counts are remembered beside the study cache, so that two runs compare.
    settings.counts_file = default_cache_folder(own_folder()) / "counts.json";
    // The budget is derived from the --memory-limit value as parsed, whether or not one was given.
    settings.memory_budget = memory_budget(o.limits.memory_limit_mib);
    return settings;
}

// The user's programs of --program and --program-file, added to the catalogue; refused with
// one line before anything runs.
std::vector<OwnProgram> own_programs(const OwnProgramOptions& o) {
    // Programs from --program come first, in command-line order, followed by those listed in
    // --program-file.
    std::vector<OwnProgram> own;
    for (const std::string& text : o.named) {
        own.push_back(own_program_from_text(text));
    }
    if (!o.file.empty()) {
        const std::vector<OwnProgram> listed = own_programs_from_file(o.file);
        own.insert(own.end(), listed.begin(), listed.end());
    }
    // Registering makes the names known to program_info, which check_programs and the runs rely
    // on. Every caller therefore goes through here before checking programs.
    register_own_programs(own);
    return own;
}

// Turns -p and the user's programs into the final list to run, refusing repeated names and a
// misused "none".
std::vector<std::string> chosen_programs(const CommonOptions& o) {
    const std::vector<OwnProgram> own = own_programs(o.own);
    std::vector<std::string> chosen = o.programs;
    // Each name is searched for among the names before it, so "spheap,bf,spheap" fails at the
    // third entry with "names spheap twice".
    for (auto it = chosen.begin(); it != chosen.end(); ++it) {
        if (std::find(chosen.begin(), it, *it) != it) {
            throw std::runtime_error("--programs names " + *it + " twice");
        }
    }
    // "none" must stand alone and needs at least one user program. The list is then cleared, so
    // only the user's programs remain after with_own_programs.
    if (std::find(chosen.begin(), chosen.end(), "none") != chosen.end()) {
        if (chosen.size() > 1) {
            throw std::runtime_error("-p none takes no other names");
        }
        if (own.empty()) {
            throw std::runtime_error(
                "-p none runs only the programs of --program or "
                "--program-file, and none is named");
        }
        chosen.clear();
    } else if (chosen.empty()) {
        for (const ProgramInfo& program : suite_programs()) {
            chosen.emplace_back(program.name);
        }
    }
    return with_own_programs(chosen, own);
}

// Every chosen program must be present before anything runs.
void check_programs(const fs::path& bin_dir, const std::vector<std::string>& programs) {
    // Checks that every chosen program can be started, so that a missing file fails before any run
    // begins.
    for (const std::string& program : programs) {
        const ProgramInfo& info = program_info(program);
        // A user program is judged by the first word of its command rather than by the bin folder.
        if (info.role == Role::own) {
            const std::string& first = info.command.front();
            // A first word containing '{' is a placeholder that is only filled at run time, so it
            // cannot be looked up. Any other first word must be found by find_executable.
            if (first.find('{') == std::string::npos && find_executable(first).empty()) {
                throw std::runtime_error("program '" + program + "': '" + first +
                                         "' was not found on PATH");
            }
            // A first word with a '/' is a path, and the file must also be executable by this
            // user.
            if (first.find('/') != std::string::npos && access(first.c_str(), X_OK) != 0) {
                throw std::runtime_error("program '" + program + "': '" + first +
                                         "' is not an executable file");
            }
            continue;
        }
        // A suite program must be an executable file with the program's name inside bin_dir.
        if (access((bin_dir / program).c_str(), X_OK) != 0) {
            throw std::runtime_error("program '" + program + "' was not found in " +
                                     bin_dir.string() +
                                     ": build the suite first, or pass --bin-dir");
        }
    }
}

// Compares the named network files or folders. Baselines are appended after the checked programs,
// and chosen_baselines resolves them against the same bin folder.
int compare_networks(const CommonOptions& o, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& baseline_names, const ResultOutputs& outputs) {
    const fs::path bin_dir = bin_folder(o.bin_dir);
    std::vector<std::string> programs = chosen_programs(o);
    check_programs(bin_dir, programs);
    if (!baseline_names.empty()) {
        const std::vector<std::string> baselines = chosen_baselines(baseline_names, bin_dir);
        programs.insert(programs.end(), baselines.begin(), baselines.end());
    }
    return compare_files(arguments, programs, settings_from(o, bin_dir), outputs, o.quiet,
                         std::cout, std::cerr);
}

// ---- campaigns: plan, run-job, merge, submit, pending ----------------------------------------

struct CampaignCommands {
    // The five campaign subcommands, set by add_campaign_commands. run_campaign_command picks one
    // by asking which was parsed.
    CLI::App* plan = nullptr;
    CLI::App* run_job = nullptr;
    CLI::App* merge = nullptr;
    CLI::App* submit = nullptr;
    CLI::App* pending = nullptr;
    // Filled only by plan's run options. run-job, submit and pending take their settings from the
    // job list.
    CommonOptions plan_options;
    std::vector<std::string> networks;
    std::string output;
    std::string jobs;
    // Range-checked against the job list at run time, then used as a size_t index.
    std::int32_t index = 0;
    std::string results;
    std::string bin_dir;
    std::string gen;
    bool quiet = false;
    SubmitOptions submit_options;
    std::string study;                   // plan: the study whose networks are planned
    // Defaults to 1, the same default as the top-level study's --seed.
    std::uint64_t seed = 1;              // plan: the study's seed
    std::vector<std::string> baselines;  // plan: baselines beside the programs
    // Shared by merge and submit --wait. Both go through refuse_shared_outputs before writing.
    ResultOutputs outputs;               // merge, and submit --wait
};

// The report folder of merge and submit --wait.
void add_report_options(CLI::App& command, ResultOutputs& outputs) {
    // merge and submit get the three record files and a report folder, but no --summary or --plot,
    // so those outputs keep their defaults.
    add_output_options(command, outputs.files);
    command.add_option(
        "--report", outputs.report.folder,
        "write report.md and report.html with the table, the summary and plots into this folder");
    command.add_option("--gnuplot", outputs.report.gnuplot, "gnuplot executable for --report")
        ->capture_default_str();
}

void add_campaign_commands(CLI::App& app, CampaignCommands& c) {
    c.plan = app.add_subcommand(
        "plan", "write a campaign's job list: one job per network, program and repeat");
    add_run_options(*c.plan, c.plan_options);
    CLI::Option* plan_networks =
        c.plan->add_option("networks", c.networks,
                           "network files or folders of .gr files (default: the bundled inputs/)");
    c.plan->add_option("-o,--output", c.output, "the job list to write ('-': stdout)")->required();
    // --study and network arguments exclude each other, so a plan covers either a study's
    // generated networks or files.
    CLI::Option* plan_study =
        c.plan
            ->add_option("--study", c.study,
                         "plan a study's generated networks instead of files (its timing "
                         "settings apply unless given)")
            ->excludes(plan_networks);
    // needs(plan_study): --seed is refused without --study, since only generated networks take a
    // seed.
    c.plan->add_option("--seed", c.seed, "study: the seed of every generated network")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX))
        ->needs(plan_study);
    c.plan
        ->add_option("--baselines", c.baselines,
                     "also plan baselines: all (those built) or a comma-separated list")
        ->type_name("all|NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false);

    c.run_job = app.add_subcommand(
        "run-job", "run one job of a job list here and write its result into the results folder");
    c.run_job->add_option("jobs", c.jobs, "the job list")->required()->check(CLI::ExistingFile);
    // Only the lower bound is checked here; the index is checked against the list's length in
    // run_campaign_command.
    c.run_job->add_option("--index", c.index, "the job's line in the list, from 0")
        ->required()
        ->transform(integer_in(0, INT32_MAX));
    c.run_job->add_option("--results", c.results, "the results folder")->required();
    c.run_job->add_flag("-q,--quiet", c.quiet, "no line about the job on standard error");

    c.merge = app.add_subcommand(
        "merge",
        "print the table of saved results: a campaign's results folder (jobs without a result "
        "show as missing) or a file written by --json");
    // ExistingPath lets one argument name either a results folder or a --json file.
    c.merge->add_option("results", c.results, "the results folder, or a --json file")
        ->required()
        ->check(CLI::ExistingPath);
    add_report_options(*c.merge, c.outputs);
    c.merge->footer(
        "Exit status: as a local comparison's, and 1 while a job has no result or was "
        "cancelled.");

    c.submit =
        app.add_subcommand("submit",
                           "submit a job list to Slurm as a job array, one core per task; sbatch "
                           "options may follow a --");
    SubmitOptions& o = c.submit_options;
    c.submit->add_option("jobs", c.jobs, "the job list")->required()->check(CLI::ExistingFile);
    c.submit->add_option("--results", c.results, "the results folder (on a shared file system)")
        ->required();
    c.submit->add_option("--partition", o.partition, "the Slurm partition");
    c.submit
        ->add_option("--time", o.time,
                     "time limit per task in Slurm's form (default: from the jobs' timeout)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A text passes when it is non-empty and made only of digits, ':' and '-'. For
                // example, 90, 1:30:00 and 2-12 pass, while 90m is refused.
                return !text.empty() && text.find_first_not_of("0123456789:-") == std::string::npos
                           ? std::string()
                           : "'" + text + "' is not a Slurm time (minutes, H:MM:SS or D-HH)";
            },
            "TIME"));
    c.submit->footer(
        "Arguments after -- go to sbatch unchanged (-- --account=A --mem=2G). Exit status: 0 "
        "once the arrays are submitted; with --wait, that of merge; 2 on bad use or when sbatch "
        "refuses.");
    c.submit->add_flag("--wait", o.wait, "wait for the arrays to end, then merge");
    c.submit->add_flag("--resume", o.resume,
                       "submit only the jobs without a result (or with a cancelled one)");
    c.submit
        ->add_option("--sbatch", o.sbatch,
                     "the sbatch executable; squeue and scontrol are taken from its folder")
        ->capture_default_str();
    add_report_options(*c.submit, c.outputs);

    c.pending = app.add_subcommand(
        "pending", "print the indices of the jobs without a result (or with a cancelled one)");
    c.pending->add_option("jobs", c.jobs, "the job list")->required()->check(CLI::ExistingFile);
    c.pending->add_option("--results", c.results, "the results folder")->required();

    // run-job and submit write --bin-dir and --gen into the same fields. Submit passes them on as
    // typed to every task's run-job.
    for (CLI::App* command : {c.run_job, c.submit}) {
        command
            ->add_option("--bin-dir", c.bin_dir,
                         "folder of the nine programs (default: the folder of apsp-compare)")
            ->check(CLI::ExistingDirectory);
        command->add_option("--gen", c.gen, "apsp-gen executable (default: beside apsp-compare)");
    }
}

// Handles plan, merge, pending, submit and run-job in that order. Every branch after merge needs
// the job list, read once.
int run_campaign_command(CampaignCommands& c, const std::string& inputs_dir) {
    if (c.plan->parsed()) {
        // Checked on the options as typed, before any study default replaces them.
        check_sample_bounds(*c.plan, c.plan_options);
        // A copy, so that study defaults are applied without changing the parsed options.
        CommonOptions o = c.plan_options;
        std::vector<CampaignNetwork> networks;
        if (!c.study.empty()) {
            // with_seed gives the preset's generated networks the --seed value, which is 1 unless
            // given.
            const Study study = with_seed(study_preset(c.study), c.seed);
            apply_study_defaults(*c.plan, study, o);
            for (const StudyNetwork& network : study.networks) {
                // A piece of a real network is cut from a file of this machine's: not a job.
                if (network.data.empty()) {
                    // An empty file path with the generator's arguments: the job makes its network
                    // itself instead of reading a file.
                    networks.push_back({network.label, "", network.gen_args});
                }
            }
            // Fewer networks than the study has means some were skipped above. The message names
            // the study so the user can run that family locally.
            if (networks.size() < study.networks.size()) {
                std::cerr << "the real family is not planned: its networks are cut from a data "
                             "file of this machine; run it with --study "
                          << study.name << "\n";
            }
            // The study's own baselines apply only when --baselines was not given.
            if (c.baselines.empty()) {
                c.baselines = study.baselines;
            }
        } else {
            // Without network arguments the bundled inputs folder is planned. Because any
            // top-level option before `plan` is refused, inputs_dir always holds its default here.
            for (const fs::path& file : network_files(
                     c.networks.empty() ? std::vector<std::string>{inputs_dir} : c.networks)) {
                networks.push_back(
                    {file.filename().string(), fs::absolute(file).lexically_normal().string(), {}});
            }
        }
        // This also registers the user's programs. Unlike a run, a plan does not check that the
        // programs exist on this machine.
        std::vector<std::string> programs = chosen_programs(o);
        if (!c.baselines.empty()) {
            const std::vector<std::string> baselines =
                chosen_baselines(c.baselines, bin_folder(o.bin_dir));
            programs.insert(programs.end(), baselines.begin(), baselines.end());
        }
        // One job per network, program and repeat: 3 networks, 4 programs and 2 repeats give 24
        // jobs.
        const std::vector<Job> jobs = plan_campaign(networks, programs, o.repeat, o.limits);
        std::string text;
        for (const Job& job : jobs) {
            // One line per job, in plan order. A job's line number is the index that run-job
            // --index takes.
            text += job_line(job) + "\n";
        }
        // With '-' only the list goes to stdout; the count line is skipped so the output stays a
        // pure job list.
        if (c.output == "-") {
            std::cout << text;
        } else {
            // Written atomically, so a reader never sees a half-written list.
            apsp::io::write_file_atomically(fs::absolute(c.output), text);
            std::cerr << jobs.size() << " jobs (" << networks.size() << " networks, "
                      << programs.size() << " programs, " << o.repeat << " repeats) written to "
                      << c.output << '\n';
        }
        return 0;
    }
    // Both merge and submit write results files, so clashing output paths are refused before
    // anything runs.
    if (c.merge->parsed() || c.submit->parsed()) {
        refuse_shared_outputs(c.outputs);
    }
    if (c.merge->parsed()) {
        return show_saved(c.results, c.outputs, std::cout);
    }
    // pending, submit and run-job all take a required job list. Reading it here fails early on a
    // missing or malformed list.
    const JobList list = read_job_list(c.jobs);
    if (c.pending->parsed()) {
        // A results folder without a job list yet is only read. pending records nothing there.
        if (fs::exists(job_list_in(c.results))) {
            adopt_job_list(list, c.results);  // refuses the folder of another list
        }
        // One index per line on stdout, in the order unfinished_jobs returns them.
        for (const std::size_t index : unfinished_jobs(list, c.results)) {
            std::cout << index << '\n';
        }
        return 0;
    }
    const fs::path bin_dir = bin_folder(c.bin_dir);
    // The default generator lies beside apsp-compare. submit passes the raw --gen value instead,
    // so each task's run-job makes this same choice itself.
    const std::string gen = c.gen.empty() ? (own_folder() / "apsp-gen").string() : c.gen;
    if (c.submit->parsed()) {
        SubmitOptions& o = c.submit_options;
        o.jobs = c.jobs;
        o.results = c.results;
        // Every task runs the apsp-compare in this executable's folder, so that folder must be
        // visible to the compute nodes.
        o.compare_exe = own_folder() / "apsp-compare";
        o.bin_dir = c.bin_dir;
        o.gen = c.gen;
        const int status = submit_campaign(o, std::cout, std::cerr);
        // Without --wait, the arrays are submitted and the tool ends without merging.
        if (!o.wait) {
            return status;
        }
        // A blank line separates submit's messages from the merged table.
        std::cout << '\n';
        return print_merged(c.results, c.outputs, std::cout);
    }
    // run-job
    if (static_cast<std::size_t>(c.index) >= list.jobs.size()) {
        throw std::runtime_error("--index " + std::to_string(c.index) + " is outside 0.." +
                                 std::to_string(list.jobs.size() - 1));
    }
    // Done before running, so results are never written into a folder that belongs to another
    // list.
    adopt_job_list(list, c.results);
    // run_job takes the bin folder and generator resolved above. Its record holds the outcome
    // reported below.
    const JobResult result = run_job(list, c.index, c.results, {bin_dir, gen});
    const RunRecord& record = result.record;
    if (!c.quiet) {
        const Job& job = list.jobs[c.index];
        std::cerr << "job " << job.index << ": " << printable(job.program) << " on "
                  << printable(job.source.label) << ", repeat " << job.repeat << " of "
                  << job.repeats << ": " << outcome_name(record.outcome);
        if (record.outcome == Outcome::ok) {
            std::cerr << ", sum " << record.sum << ", " << record.iterations << " iterations";
        } else {
            std::cerr << ": " << printable(record.message);
        }
        std::cerr << std::endl;
    }
    // The status lets a scheduler tell outcomes apart: 1 for a failed run, 130 for a cancelled or
    // interrupted one, and 0 for every other outcome.
    switch (record.outcome) {
        case Outcome::failed:
            return 1;
        case Outcome::cancelled:
        case Outcome::interrupted:
            return 130;
        default:
            return 0;
    }
}

// The options given on the command line itself, not in a subcommand.
std::vector<std::string> top_level_options_given(const CLI::App& app) {
    // Only options of `app` itself are examined, not those of its subcommands. Positional
    // arguments are left out because network names are reported separately.
    std::vector<std::string> given;
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 0 && !option->get_positional()) {
            given.push_back(option->get_name());
        }
    }
    return given;
}

// The study run when no network is named, with its defaults: the quick preset and seed 1.
struct StudyChoice {
    std::string name = "quick";
    std::uint64_t seed = 1;
    // Empty means the default cache folder beside apsp-compare.
    std::string cache_dir;
    bool no_cache = false;
};

// The study run when no network is named: its own calibration, repeats and time limit
// unless the command line gives them.
int run_chosen_study(const CLI::App& app, const CommonOptions& given, const StudyChoice& choice,
                     const std::vector<std::string>& baseline_names, const ResultOutputs& outputs) {
    // Preset, seed and study defaults are applied as they are for plan, so a plan and a run of one
    // study use the same settings.
    const Study study = with_seed(study_preset(choice.name), choice.seed);
    CommonOptions o = given;
    apply_study_defaults(app, study, o);
    const fs::path bin_dir = bin_folder(o.bin_dir);
    std::vector<std::string> programs = chosen_programs(o);
    check_programs(bin_dir, programs);
    // Baselines from the command line replace the study's; otherwise the study's own list is used.
    const std::vector<std::string>& wanted =
        baseline_names.empty() ? study.baselines : baseline_names;
    if (!wanted.empty()) {
        const std::vector<std::string> baselines = chosen_baselines(wanted, bin_dir);
        programs.insert(programs.end(), baselines.begin(), baselines.end());
    }
    NetworkCache cache;
    cache.folder =
        choice.cache_dir.empty() ? default_cache_folder(own_folder()) : fs::path(choice.cache_dir);
    // The study always uses the apsp-gen beside apsp-compare; this mode has no --gen.
    cache.gen = (own_folder() / "apsp-gen").string();
    // --no-cache forces the networks to be generated again.
    cache.refresh = choice.no_cache;
    cache.data_folder = APSP_DATA_FOLDER;
    // Checked before any network is generated or any program runs.
    if (access(cache.gen.c_str(), X_OK) != 0) {
        throw std::runtime_error("apsp-gen was not found at " + cache.gen +
                                 ": build the tools first");
    }
    RunSettings settings = settings_from(o, bin_dir);
    // Replaces the counts file that settings_from chose: it goes into the chosen cache folder, or
    // is empty with --no-cache so that calibration starts afresh.
    settings.counts_file = choice.no_cache ? fs::path() : cache.folder / "counts.json";
    return run_study(study, settings, programs, cache, outputs, o.quiet, std::cout, std::cerr);
}

// The command line as it could be typed again.
std::string command_text(int argc, char** argv) {
    // Reconstructs the command line for the records, starting with the tool's name instead of
    // argv[0].
    std::string text = "apsp-compare";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An argument made only of these characters is printed bare. Any other argument, including
        // an empty one, is wrapped in single quotes; for example, x=my prog becomes 'x=my prog'.
        const bool plain = !arg.empty() && arg.find_first_not_of(
                                               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"
                                               "WXYZ0123456789-_=.,/:+@") == std::string::npos;
        text += " " + (plain ? arg : "'" + arg + "'");
    }
    return text;
}

// ---- the comparison itself: network files, or a study --------------------------------------

struct CompareCommand {
    CommonOptions options;
    std::vector<std::string> networks;
    std::vector<std::string> baselines;
    // The bundled inputs folder unless --inputs is given. plan and verify read it too, and they
    // always see this default because top-level options before their word are refused.
    std::string inputs_dir = APSP_BUNDLED_INPUTS;
    StudyChoice choice;
    ResultOutputs outputs;
    // Kept to tell whether --inputs was typed, since inputs_dir always has a value.
    CLI::Option* inputs_option = nullptr;
    std::vector<CLI::Option*> study_options;  // --study, --seed, --cache, --no-cache
};

void add_compare_options(CLI::App& app, CompareCommand& c) {
    // The top-level app itself is the comparison: it gets the run options, record files, --quiet
    // and --bin-dir.
    add_common_options(app, c.options, c.outputs.files);
    app.add_option("networks", c.networks,
                   "network files (plain or .gz) or folders of .gr and .gr.gz files (default: "
                   "the quick study)");
    app.add_option("--baselines", c.baselines,
                   "also run baselines: all (the library baselines that were built and the plain "
                   "ports present) or a comma-separated list; shows each program's time as a "
                   "ratio to the fastest library baseline of its kind and to its plain port")
        ->type_name("all|NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false);
    c.inputs_option = app.add_option("--inputs", c.inputs_dir,
                                     "a folder of networks to compare instead of the study "
                                     "(default: the bundled inputs/ of the source tree)")
                          ->check(CLI::ExistingDirectory);
    // Joined with '|' for the help text, as in a|b|c.
    std::string study_names;
    for (const Study& study : study_presets()) {
        study_names += (study_names.empty() ? "" : "|") + study.name;
    }
    // Collected so that run_compare_command can refuse any of them when networks are named, since
    // they would otherwise be ignored silently.
    c.study_options = {
        app.add_option("--study", c.choice.name,
                       "the study run when no network is named (" + study_names + ")")
            ->capture_default_str(),
        app.add_option("--seed", c.choice.seed, "study: the seed of every generated network")
            ->capture_default_str()
            ->transform(integer_in(0, UINT64_MAX)),
        app.add_option("--cache", c.choice.cache_dir,
                       "study: folder of the generated networks and remembered iteration counts "
                       "(default: study-cache beside apsp-compare)"),
        app.add_flag("--no-cache", c.choice.no_cache,
                     "study: make the networks again and calibrate afresh"),
    };
    app.add_flag("--summary", c.outputs.summary,
                 "print the summary after the table also for named networks");
    app.add_option(
        "--report", c.outputs.report.folder,
        "write report.md and report.html with the table, the summary and plots into this folder");
    app.add_option("--gnuplot", c.outputs.report.gnuplot, "gnuplot executable for --report")
        ->capture_default_str();
}

// Picks between a study and named networks, after checking the options that only one of them uses.
int run_compare_command(const CLI::App& app, CompareCommand& c) {
    // Must be set before settings_from reads it: -r switches from adaptive to fixed sampling.
    c.options.fixed_repeat = app.get_option("--repeat")->count() > 0;
    check_sample_bounds(app, c.options);
    refuse_shared_outputs(c.outputs);
    if (!c.networks.empty() && c.inputs_option->count() > 0) {
        throw std::runtime_error(
            "--inputs names the networks to compare; with network files "
            "on the command line it would be ignored");
    }
    // With no networks and no --inputs, the study runs.
    if (c.networks.empty() && c.inputs_option->count() == 0) {
        return run_chosen_study(app, c.options, c.choice, c.baselines, c.outputs);
    }
    for (const CLI::Option* option : c.study_options) {
        if (option->count() > 0) {
            throw std::runtime_error(option->get_name() +
                                     " applies to the study; with network files "
                                     "it would be ignored");
        }
    }
    // --inputs given alone: its folder becomes the single network argument.
    if (c.networks.empty()) {
        c.networks.push_back(c.inputs_dir);
    }
    return compare_networks(c.options, c.networks, c.baselines, c.outputs);
}

// ---- scale ----------------------------------------------------------------------------------

struct ScaleCommand {
    CLI::App* app = nullptr;
    CommonOptions options;
    ScaleSettings settings;
    ResultOutputs outputs;
    bool no_plot = false;
    CLI::Option* degree = nullptr;
};

void add_scale_command(CLI::App& app, ScaleCommand& c) {
    c.app = app.add_subcommand(
        "scale", "scaling study: generated networks of growing size, exponents and a log-log plot");
    CLI::App& scale = *c.app;
    // A series of small networks: shorter calibration and time limit than a comparison's.
    c.options.limits.min_time = 0.05;
    c.options.limits.timeout = 10;
    c.outputs.plot.file = "scaling.png";
    add_common_options(scale, c.options, c.outputs.files);
    ScaleSettings& study = c.settings;
    scale.add_option("--family", study.family, "network family")
        ->capture_default_str()
        ->check(apsp::cli::one_of({"random", "grid", "complete"}));
    // Explicit sizes exclude --min-n, --max-n and --steps; each size must lie between 2 and
    // 2000000.
    CLI::Option* sizes =
        scale
            .add_option("--sizes", study.sizes,
                        "explicit sizes: n, or the side of a square grid (instead of "
                        "--min-n, --max-n and --steps)")
            ->delimiter(',')
            ->allow_extra_args(false)
            ->transform(integer_in(2, 2000000));
    scale.add_option("--min-n", study.min_n, "smallest n")
        ->capture_default_str()
        ->transform(integer_in(2, INT32_MAX))
        ->excludes(sizes);
    scale.add_option("--max-n", study.max_n, "largest n")
        ->capture_default_str()
        ->transform(integer_in(2, INT32_MAX))
        ->excludes(sizes);
    scale.add_option("--steps", study.steps, "number of sizes")
        ->capture_default_str()
        ->transform(integer_in(1, 100))
        ->excludes(sizes);
    // Kept so that run_scale_command can tell whether --degree was typed for a family other than
    // random.
    c.degree = scale.add_option("--degree", study.degree, "random family: arcs per node")
                   ->capture_default_str()
                   ->transform(integer_in(1, 100000));
    scale.add_option("--max-weight", study.max_weight, "largest arc weight (smallest is 1)")
        ->capture_default_str()
        ->transform(integer_in(1, INT32_MAX));
    scale.add_option("--seed", study.seed, "seed passed to apsp-gen")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
    // --no-plot excludes --plot and --gnuplot, since a plot that is not drawn needs neither.
    CLI::Option* no_plot_flag = scale.add_flag("--no-plot", c.no_plot, "do not draw the plot");
    scale.add_option("--plot", c.outputs.plot.file, "file to draw the plot in: .png or .svg")
        ->capture_default_str()
        ->excludes(no_plot_flag);
    scale.add_option("--gnuplot", c.outputs.report.gnuplot, "gnuplot executable")
        ->capture_default_str()
        ->excludes(no_plot_flag);
    scale.add_option("--gen", study.gen, "apsp-gen executable (default: beside apsp-compare)");
    scale.add_flag("--summary", c.outputs.summary, "print the summary after the table");
    scale.add_option(
        "--report", c.outputs.report.folder,
        "write report.md and report.html with the table, the summary and plots into this folder");
}

// Validates the scaling study's settings and output paths, then finds apsp-gen and the programs,
// before any network is generated.
int run_scale_command(ScaleCommand& c) {
    c.options.fixed_repeat = c.app->get_option("--repeat")->count() > 0;
    check_sample_bounds(*c.app, c.options);
    ScaleSettings& study = c.settings;
    if (c.no_plot) {
        // Clearing the file means the plot checks below and the output-clash check both skip the
        // plot.
        c.outputs.plot.file.clear();
    }
    refuse_shared_outputs(c.outputs);
    // Each size is searched for among the earlier ones, so "100,200,100" fails at the third entry.
    for (auto it = study.sizes.begin(); it != study.sizes.end(); ++it) {
        if (std::find(study.sizes.begin(), it, *it) != it) {
            throw std::runtime_error("--sizes names " + std::to_string(*it) + " twice");
        }
    }
    // Equal bounds are allowed; only a minimum above the maximum is refused.
    if (study.min_n > study.max_n) {
        throw std::runtime_error("--min-n is above --max-n");
    }
    if (c.degree->count() > 0 && study.family != "random") {
        throw std::runtime_error("--degree applies to the random family only");
    }
    if (!c.outputs.plot.file.empty()) {
        // An unknown file type, a missing folder or a control character in the name is
        // refused before the study.
        const std::string& plot = c.outputs.plot.file;
        apsp::cli::check_plain_path("--plot", plot);
        plot_terminals(plot);
        // Made absolute so that a bare name such as scaling.png is checked against the current
        // directory.
        const fs::path folder = fs::absolute(plot).parent_path();
        if (!fs::is_directory(folder)) {
            throw std::runtime_error("the folder of --plot, " + folder.string() +
                                     ", does not exist");
        }
    }
    const fs::path bin_dir = bin_folder(c.options.bin_dir);
    if (study.gen.empty()) {
        study.gen = (own_folder() / "apsp-gen").string();
    }
    if (access(study.gen.c_str(), X_OK) != 0) {
        throw std::runtime_error("apsp-gen was not found at " + study.gen +
                                 ": build the tools, or pass --gen");
    }
    const std::vector<std::string> programs = chosen_programs(c.options);
    check_programs(bin_dir, programs);
    // settings_from runs after the checks, so a refused command never draws a fresh order seed.
    return run_scaling(study, settings_from(c.options, bin_dir), programs, c.outputs,
                       c.options.quiet, std::cout, std::cerr);
}

// ---- diff -----------------------------------------------------------------------------------

struct DiffCommand {
    CLI::App* app = nullptr;
    std::string old_run;
    std::string new_run;
    apsp::stats::DiffOptions options;
    // In percent, like --target-width; run_diff_command divides by 100.
    double threshold_percent = apsp::stats::DiffOptions{}.threshold * 100;
    bool against_factor = false;
    bool no_network_factors = false;
    ResultOutputs outputs;
};

void add_diff_command(CLI::App& app, DiffCommand& c) {
    c.app = app.add_subcommand(
        "diff",
        "compare two saved runs (--json files or campaign results folders) cell by cell: the "
        "ratio of medians new/old with its interval, and faster, slower or same");
    c.app->add_option("old", c.old_run, "the earlier run")->required()->check(CLI::ExistingPath);
    c.app->add_option("new", c.new_run, "the later run")->required()->check(CLI::ExistingPath);
    c.app
        ->add_option("--threshold", c.threshold_percent,
                     "a change below this many percent is the same")
        ->capture_default_str()
        ->check(number_in(0, 1000));
    c.app->add_flag("--against-factor", c.against_factor,
                    "judge a cell against the run-wide factor instead of 1 where its network's "
                    "own factor is not used (runs made at different times or on different "
                    "machines)");
    c.app->add_flag("--no-network-factors", c.no_network_factors,
                    "judge every cell against 1 (or the run-wide factor), never against its "
                    "network's factor where the machine moved: for runs on a steady machine, "
                    "where a change may touch every program of a network alike");
    c.app->add_option("--report", c.outputs.report.folder,
                      "write report.md and report.html with the verdicts into this folder");
    c.app->footer(
        "A cell whose samples cannot reach the corrected level reads `too few samples` (no "
        "verdict; the summary says how many samples a verdict needs). Exit status: 0 when no "
        "cell is slower and every sum and work counter agrees, 1 when a cell is slower or a sum "
        "or counter differs, 2 on bad use (a missing file, runs of different networks).");
}

int run_diff_command(DiffCommand& c) {
    // A --threshold of 5 becomes 0.05.
    c.options.threshold = c.threshold_percent / 100;
    // --against-factor selects the run-wide factor as the fallback reference; otherwise the
    // fallback is 1.
    c.options.fallback =
        c.against_factor ? apsp::stats::Reference::run : apsp::stats::Reference::one;
    // The flag turns the per-network factors off; the library option is the inverse of the flag.
    c.options.network_factors = !c.no_network_factors;
    refuse_shared_outputs(c.outputs);
    return diff_saved(c.old_run, c.new_run, c.options, std::cout, c.outputs, std::cerr);
}

// ---- verify ---------------------------------------------------------------------------------

struct VerifyCommand {
    CLI::App* app = nullptr;
    OwnProgramOptions own;
    VerifySettings settings;  // the folders are filled in after parsing
    std::string keep;
    std::string bin_dir;
    std::string gen;
    bool quiet = false;
};

void add_verify_command(CLI::App& app, VerifyCommand& c) {
    c.app = app.add_subcommand(
        "verify",
        "check your own program's sums against spheap's, one iteration on each network of a "
        "fixed verification set (the bundled networks, every family, the cases that break "
        "shortest-path code)");
    // Parsed like --program, but as an optional positional argument taking zero or one value.
    c.app->add_option("program", c.own.named, "NAME=COMMAND, as --program takes it")
        ->type_name("NAME=COMMAND")
        ->expected(0, 1);
    c.app->add_option("--program-file", c.own.file, "verify the programs of a JSON array")
        ->check(CLI::ExistingFile);
    c.app->add_option("-t,--timeout", c.settings.timeout, "wall-clock seconds per run (0: none)")
        ->capture_default_str()
        ->check(number_in(0, 1e6));
    c.app->add_option("--keep", c.keep,
                      "copy the networks of the failing cases and the smallest failing network "
                      "into this folder");
    // 0 disables cutting the failing cases down.
    c.app
        ->add_option("--cut-runs", c.settings.cut_runs,
                     "runs of the program allowed for cutting the failing cases down (0: none)")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, 1000000));
    c.app
        ->add_option("--bin-dir", c.bin_dir,
                     "folder of the nine programs (default: the folder of apsp-compare)")
        ->check(CLI::ExistingDirectory);
    c.app->add_option("--gen", c.gen, "apsp-gen executable (default: beside apsp-compare)");
    c.app->add_flag("-q,--quiet", c.quiet, "no progress lines on standard error");
    c.app->footer("Exit status: 0 when every case passes, 1 when any fails, 2 on bad use.");
}

// Checks the user's programs against spheap on the verification set; the apsp-gen found here is
// handed on in the settings.
int run_verify_command(VerifyCommand& c, const std::string& inputs_dir) {
    const std::vector<OwnProgram> programs = own_programs(c.own);
    // Refused when neither a positional program nor --program-file names anything.
    if (programs.empty()) {
        throw std::runtime_error("verify needs a program: NAME=COMMAND or --program-file FILE");
    }
    VerifySettings& settings = c.settings;
    settings.bin_dir = fs::absolute(bin_folder(c.bin_dir));
    // spheap is checked along with the user's programs because its sums are the reference.
    std::vector<std::string> names = {"spheap"};
    for (const OwnProgram& program : programs) {
        names.push_back(program.name);
    }
    // Runs after own_programs has registered the user's programs, so program_info can find them.
    check_programs(settings.bin_dir, names);
    settings.gen = c.gen.empty() ? (own_folder() / "apsp-gen").string() : c.gen;
    if (access(settings.gen.c_str(), X_OK) != 0) {
        throw std::runtime_error("apsp-gen was not found at " + settings.gen +
                                 ": build the tools, or pass --gen");
    }
    // Always the bundled inputs folder here, since top-level options before `verify` are refused.
    settings.inputs = inputs_dir;
    settings.keep = c.keep;
    // With --quiet, progress goes into a stream that is never read.
    std::ostringstream silent;
    return verify_programs(programs, settings, std::cout, c.quiet ? silent : std::cerr);
}

// ---- explain --------------------------------------------------------------------------------

struct ExplainCommand {
    CLI::App* app = nullptr;
    apsp::compare::explain::ExplainSettings settings;
};

void add_explain_command(CLI::App& app, ExplainCommand& c) {
    using apsp::compare::explain::explained_programs;
    c.app = app.add_subcommand(
        "explain",
        "where each search spends its work, node by node: work.csv (scans and counted steps per "
        "program and node), one picture per program on one colour scale, a panel, progress.png "
        "and explain.md in the output folder");
    apsp::compare::explain::ExplainSettings& s = c.settings;
    c.app->add_option("network", s.network, "the network file (plain or .gz)")->required();
    // Each name must be one of explained_programs; duplicates are refused in run_explain_command.
    c.app
        ->add_option("-p,--programs", s.programs,
                     "programs to explain, comma-separated (default: all six; fwa and fwg only "
                     "up to " +
                         std::to_string(apsp::compare::explain::big_n) + " nodes)")
        ->type_name("NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(apsp::cli::one_of(explained_programs()));
    // Either a node number or the word all; the range 1..n is checked against the network later.
    c.app
        ->add_option("--source", s.source,
                     "the source node, or all: every node in turn (the work column then adds up "
                     "to each program's printed counter for one iteration)")
        ->type_name("S|all")
        ->capture_default_str();
    c.app->add_option("--coordinates", s.coordinates,
                      "a coordinates file (\"v ID X Y\" lines, as apsp-gen road --coordinates "
                      "writes) to draw the nodes at");
    c.app->add_option("--out", s.out, "the output folder")->capture_default_str();
    c.app->add_option("--gnuplot", s.gnuplot, "gnuplot executable")->capture_default_str();
    c.app->footer(
        "Exit status: 0 when the files were written, 2 on bad use or bad input (a missing "
        "file, coordinates that do not match the network, a source outside 1..n, an output "
        "folder that cannot be written), 130 when interrupted.");
}

int run_explain_command(ExplainCommand& c) {
    // Each name is searched for among the earlier names, as for -p.
    for (auto it = c.settings.programs.begin(); it != c.settings.programs.end(); ++it) {
        if (std::find(c.settings.programs.begin(), it, *it) != it) {
            throw std::runtime_error("--programs names " + *it + " twice");
        }
    }
    return apsp::compare::explain::run_explain(c.settings, std::cout, std::cerr);
}

// A subcommand's options stand after its word: what stands before it belongs to the
// comparison and would be ignored.
void refuse_options_before(const CLI::App& app, const CLI::App& command,
                           const std::vector<std::string>& networks) {
    // The top-level app collects positional words before the subcommand as networks, so those
    // count as misplaced too.
    const std::vector<std::string> ignored = top_level_options_given(app);
    if (!ignored.empty() || !networks.empty()) {
        // Names the first misplaced option or, if there is none, the first misplaced network.
        throw std::runtime_error(
            (ignored.empty() ? "'" + networks.front() + "'" : ignored.front()) +
            " stands before '" + command.get_name() + "'; give its options after it");
    }
}

// One line for an error that ends the tool, and its status.
int report_error(const std::exception& e) {
    // Checked in this order, first match wins: an interrupt ends with 130 and no further message.
    if (dynamic_cast<const Interrupted*>(&e) != nullptr) {
        std::cerr << "apsp-compare: interrupted\n";
        return 130;
    }
    if (const auto* generator = dynamic_cast<const GeneratorError*>(&e)) {
        std::cerr << "apsp-compare: " << generator->what() << '\n';
        // A generator error ends with 130 when the generator was interrupted, and 2 otherwise.
        return generator->interrupted ? 130 : 2;
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        std::cerr << "apsp-compare: out of memory\n";
        return 2;
    }
    // Names the file involved and the system's message instead of the library's longer text.
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::cerr << "apsp-compare: " << printable(file->path1().string()) << ": "
                  << file->code().message() << '\n';
        return 2;
    }
    // Any other error prints only the first line of its text, made printable, and ends with 2.
    std::cerr << "apsp-compare: " << printable(first_line(e.what())) << '\n';
    return 2;
}

}  // namespace

// Sets up the comparison and its subcommands, cuts off sbatch arguments, parses, then runs the
// single mode that was selected.
int main(int argc, char** argv) {
    CLI::App app{
        "Runs the suite's programs on network files through their own front ends and compares "
        "sums, times and work counters."};
    app.footer(
        "Exit status: 0 when every program ran and every sum agrees or differs for a known "
        "reason, 1 when a program fails or a sum differs without one, 2 on bad use. Timeouts, "
        "memory skips and known refusals are shown in the table and do not change it.");
    app.set_version_flag("--version", std::string("apsp-compare ") + APSP_VERSION,
                         "print the suite's version and exit");
    // The command structs must outlive parsing, because CLI11 binds each option to the fields they
    // hold.
    CompareCommand compare;
    add_compare_options(app, compare);
    ScaleCommand scale;
    add_scale_command(app, scale);
    CampaignCommands campaign;
    add_campaign_commands(app, campaign);
    DiffCommand diff;
    add_diff_command(app, diff);
    VerifyCommand verify;
    add_verify_command(app, verify);
    ExplainCommand explain;
    add_explain_command(app, explain);
    // The command line, recorded in what the modes write.
    const std::string command = command_text(argc, argv);
    // Each mode records the same command text in its outputs.
    compare.outputs.command = scale.outputs.command = diff.outputs.command = command;
    explain.settings.command = command;

    // After `submit`, a -- ends apsp-compare's arguments: the rest goes to sbatch.
    for (int i = 1, submit_at = 0; i < argc; ++i) {
        // Only the first "submit" word counts, and only a "--" after it ends apsp-compare's own
        // arguments.
        if (submit_at == 0 && std::string_view(argv[i]) == "submit") {
            submit_at = i;
        } else if (submit_at > 0 && std::string_view(argv[i]) == "--") {
            // With "submit jobs --results r -- --account=A", argv[5] is "--": sbatch_extra becomes
            // {"--account=A"} and argc becomes 5, so CLI11 never sees the rest.
            campaign.submit_options.sbatch_extra.assign(argv + i + 1, argv + argc);
            argc = i;
            break;
        }
    }
    // A status of 0 or more (help, version or a usage error) ends the tool at once; a negative one
    // means a mode should run.
    if (const int status = apsp::cli::parse_or_status(app, argc, argv); status >= 0) {
        return status;
    }
    // Interrupts are caught only after parsing, right before any mode starts work.
    catch_interrupts();
    // Every error from a mode goes through report_error, which maps it to a single line and an
    // exit status.
    try {
        // Each subcommand first refuses top-level options or networks typed before its word.
        if (scale.app->parsed()) {
            refuse_options_before(app, *scale.app, compare.networks);
            return run_scale_command(scale);
        }
        if (verify.app->parsed()) {
            refuse_options_before(app, *verify.app, compare.networks);
            return run_verify_command(verify, compare.inputs_dir);
        }
        if (diff.app->parsed()) {
            refuse_options_before(app, *diff.app, compare.networks);
            return run_diff_command(diff);
        }
        if (explain.app->parsed()) {
            refuse_options_before(app, *explain.app, compare.networks);
            return run_explain_command(explain);
        }
        // All five campaign subcommands share one handler, which checks again which one was
        // parsed.
        for (CLI::App* command :
             {campaign.plan, campaign.run_job, campaign.merge, campaign.submit, campaign.pending}) {
            if (command->parsed()) {
                refuse_options_before(app, *command, compare.networks);
                return run_campaign_command(campaign, compare.inputs_dir);
            }
        }
        // With no subcommand, the top-level comparison runs.
        return run_compare_command(app, compare);
    } catch (const std::exception& e) {
        return report_error(e);
    }
}

/*
 * Registers the option groups that the compare subcommands share and turns the parsed values into
 * run settings and program lists. Options are bound by reference into CommonOptions, OutputFiles,
 * ResultOutputs or the program folders. After parsing, the code checks an option's count to tell a
 * value the user gave from a default. A command calls settle_sampling_options before
 * apply_study_defaults or settings_from read the sampling fields, because settings_from relies on
 * fixed_repeat, which only settle_sampling_options sets. The refuse_ and check_ functions turn bad
 * use into std::runtime_error, which the caller reports as one line with status 2.
 */
#include "tools/compare/cli/run_options.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "tools/cli_checks.h"
#include "tools/compare/modes.h"
#include "tools/compare/run/process.h"

namespace apsp::compare::cli {

namespace fs = std::filesystem;
using apsp::cli::integer_in;
using apsp::cli::number_in;

// The accepted -p names are the suite's programs plus "none".
void add_run_options(CLI::App& command, CommonOptions& o) {
    std::vector<std::string> names;
    for (const ProgramInfo& program : suite_programs()) {
        names.emplace_back(program.name);
    }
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
    command
        .add_option("--program", o.own.named,
                    "also run your own program, judged with the nine (docs/own-program.md): "
                    "NAME=COMMAND, the command split into words without a shell, {network} and "
                    "{iterations} replaced; repeatable")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    command
        .add_option("--program-file", o.own.file,
                    "also run the programs of a JSON array of {\"name\", \"command\", "
                    "\"stdin\", \"kind\"}")
        ->check(CLI::ExistingFile);
    // Kept so that --min-time can exclude it: a fixed count and calibration cannot both be given.
    CLI::Option* iterations =
        command
            .add_option("-i,--iterations", o.limits.iterations, "a fixed iteration count per run")
            ->transform(integer_in(1, INT32_MAX));
    command
        .add_option("--min-time", o.limits.min_time,
                    "calibrate: raise the count until one run takes this many processor seconds")
        ->capture_default_str()
        ->check(number_in(0.001, 3600))
        ->excludes(iterations);
    // 0 turns the timeout off; any other value must be at least 0.001 seconds.
    command
        .add_option("-t,--timeout", o.limits.timeout,
                    "wall-clock seconds per program run, at least 0.001 (0: none)")
        ->capture_default_str()
        ->check(apsp::cli::zero_or_number_in(0.001, 1e6));
    // Kept so that every adaptive-sampling option below can exclude --repeat.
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
    // Any 64-bit seed is accepted; without one, settings_from draws a fresh seed.
    command
        .add_option("--order-seed", o.order_seed,
                    "the seed of the shuffled order of the samples, recorded in the results "
                    "(default: a fresh one); the same seed repeats the order")
        ->type_name("N")
        ->transform(integer_in(0, UINT64_MAX));
    command
        .add_option("--memory-limit", o.limits.memory_limit_mib,
                    "MiB a program may use (default: the memory available now)")
        ->check(number_in(1, 1e12));
}

void add_output_options(CLI::App& command, OutputFiles& outputs) {
    command.add_option("--csv", outputs.csv, "write every run as CSV to this file ('-': stdout)");
    command.add_option("--json", outputs.json,
                       "write every run as JSON to this file ('-': stdout)");
    command.add_option("--markdown", outputs.markdown, "write the table as Markdown ('-': stdout)");
}

// The run options, the output files, --quiet and --bin-dir together.
void add_common_options(CLI::App& command, CommonOptions& o, OutputFiles& outputs) {
    add_run_options(command, o);
    add_output_options(command, outputs);
    command.add_flag("-q,--quiet", o.quiet, "no progress lines on standard error");
    command
        .add_option("--bin-dir", o.bin_dir,
                    "folder of the nine programs (default: the folder of apsp-compare)")
        ->check(CLI::ExistingDirectory);
}

// The output files, --report with its gnuplot executable, and --reference.
void add_report_options(CLI::App& command, ResultOutputs& outputs) {
    add_output_options(command, outputs.files);
    command.add_option(
        "--report", outputs.report.folder,
        "write report.md and report.html with the table, the summary and plots into this folder");
    command.add_option("--gnuplot", outputs.report.gnuplot, "gnuplot executable for --report")
        ->capture_default_str();
    add_reference_option(command, outputs);
}

void add_reference_option(CLI::App& command, ResultOutputs& outputs) {
    command.add_option("--reference", outputs.reference,
                       "state the findings per family as ratios to this program (one of the "
                       "nine, a baseline or your own) instead of multiples of the fastest");
}

void add_program_folder_options(CLI::App& command, std::string& bin_dir, std::string& gen) {
    command
        .add_option("--bin-dir", bin_dir,
                    "folder of the nine programs (default: the folder of apsp-compare)")
        ->check(CLI::ExistingDirectory);
    command.add_option("--gen", gen, "apsp-gen executable (default: beside apsp-compare)");
}

// Parsed into the same OwnProgramOptions as the run options' --program, so named_programs can read
// them either way.
void add_job_program_options(CLI::App& command, OwnProgramOptions& o, bool& trusted) {
    command
        .add_option("--program", o.named,
                    "a user's program the jobs may run, NAME=COMMAND as given to plan; a job "
                    "whose command matches none is refused; repeatable")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    command
        .add_option("--program-file", o.file,
                    "the user's programs the jobs may run, a JSON array as given to plan")
        ->check(CLI::ExistingFile);
    command.add_flag("--trust-job-commands", trusted,
                     "run the user's programs the job list carries without naming them (only "
                     "for a job list you wrote)");
}

void apply_study_defaults(const CLI::App& command, const Study& study, CommonOptions& o) {
    // An option counts as given only when it appeared on the command line, so a value equal to its
    // default still overrides the study.
    const auto given = [&](const char* name) { return command.get_option(name)->count() > 0; };
    // Calibration time comes from the study only when neither --min-time nor --iterations was
    // given, since a fixed count replaces calibration.
    if (!given("--min-time") && !given("--iterations")) {
        o.limits.min_time = study.min_time;
    }
    if (!given("--max-samples")) {
        o.sampling.max_samples = study.max_samples;
    }
    if (!given("--cell-budget")) {
        o.sampling.budget_seconds = study.cell_budget;
    }
    if (!given("--repeat")) {
        o.repeat = study.repeat;
    }
    if (!given("--timeout")) {
        o.limits.timeout = study.timeout;
    }
}

void settle_sampling_options(const CLI::App& command, CommonOptions& o) {
    // Recorded here for settings_from, which chooses between fixed and adaptive sampling by this
    // flag.
    o.fixed_repeat = command.get_option("--repeat")->count() > 0;
    // --min-samples above --max-samples, both given, is a contradiction, not a wish to clamp.
    if (command.get_option("--min-samples")->count() > 0 &&
        command.get_option("--max-samples")->count() > 0 &&
        o.sampling.min_samples > o.sampling.max_samples) {
        // For example, --min-samples 20 --max-samples 10 stops here with "--min-samples 20 is
        // above --max-samples 10".
        throw std::runtime_error("--min-samples " + std::to_string(o.sampling.min_samples) +
                                 " is above --max-samples " +
                                 std::to_string(o.sampling.max_samples));
    }
}

RunSettings settings_from(const CommonOptions& o, const fs::path& bin_dir,
                          const Catalogue& catalogue) {
    RunSettings settings;
    settings.bin_dir = fs::absolute(bin_dir);  // the programs run from the workspace
    settings.catalogue = catalogue;
    settings.limits = o.limits;
    if (o.fixed_repeat) {
        settings.sampling = apsp::stats::fixed_samples(o.repeat);
    } else {
        // --min-samples alone above the default cap raises the cap.
        settings.sampling = o.sampling;
        // With --min-samples 20 and a cap of 10, max_samples becomes 20.
        settings.sampling.max_samples = std::max(o.sampling.max_samples, o.sampling.min_samples);
        // Percent to fraction: --target-width 2 gives a half-width of 0.02.
        settings.sampling.target_half_width = o.target_percent / 100;
    }
    // std::random_device yields an unsigned int, so a fresh seed fits in 32 bits, while a given
    // one may use all 64.
    settings.order_seed = o.order_seed ? *o.order_seed : std::random_device{}();
    // Calibrated counts are remembered beside the study cache, so that two runs compare.
    settings.counts_file = default_cache_folder(own_folder()) / "counts.json";
    // Derived from --memory-limit when it is given.
    settings.memory_budget = memory_budget(o.limits.memory_limit_mib);
    return settings;
}

// Linux's /proc/self/exe gives the running executable's path; if it cannot be read, the current
// directory is used instead.
fs::path own_folder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// The folder of the nine programs when --bin-dir is not given.
fs::path bin_folder(const std::string& bin_dir) {
    return bin_dir.empty() ? own_folder() : fs::path(bin_dir);
}

// Without --gen, apsp-gen is looked for beside this executable.
std::string gen_executable(const std::string& gen) {
    return gen.empty() ? (own_folder() / "apsp-gen").string() : gen;
}

// Only checks that the path can be executed by this process; the advice is appended to the
// message.
void check_gen(const std::string& gen, const std::string& advice) {
    if (access(gen.c_str(), X_OK) != 0) {
        throw std::runtime_error("apsp-gen was not found at " + gen + ": " + advice);
    }
}

// Every file or folder option of a result is listed, so that no two of them write to the same
// place.
void refuse_shared_outputs(const ResultOutputs& outputs) {
    apsp::cli::check_distinct_outputs({{"--csv", outputs.files.csv},
                                       {"--json", outputs.files.json},
                                       {"--markdown", outputs.files.markdown},
                                       {"--report", outputs.report.folder},
                                       {"--plot", outputs.plot.file}});
}

// Programs from --program come first, in the order given, then those from --program-file.
std::vector<OwnProgram> named_programs(const OwnProgramOptions& o) {
    std::vector<OwnProgram> own;
    for (const std::string& text : o.named) {
        own.push_back(own_program_from_text(text));
    }
    if (!o.file.empty()) {
        const std::vector<OwnProgram> listed = own_programs_from_file(o.file);
        own.insert(own.end(), listed.begin(), listed.end());
    }
    return own;
}

// -p none must stand alone and needs at least one user's program; it leaves only those programs.
// No -p chooses every suite program. In every case, the user's programs are then added through
// with_own_programs.
ProgramChoice chosen_programs(const CommonOptions& o) {
    const std::vector<OwnProgram> own = named_programs(o.own);
    ProgramChoice choice;
    choice.catalogue = catalogue_with(own);
    std::vector<std::string> chosen = o.programs;
    // Runs before the "none" check, so -p none,none is reported as a repeat.
    refuse_repeated(chosen, "--programs");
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
    choice.names = with_own_programs(chosen, own);
    return choice;
}

// Checks before any run that each program can be started. A user's program whose first word holds
// a '{' is skipped here, since that word is only known after {network} or {iterations} are
// replaced.
void check_programs(const fs::path& bin_dir, const std::vector<std::string>& programs,
                    const Catalogue& catalogue) {
    for (const std::string& program : programs) {
        // Checked per program, so an interrupt during a long list ends the check at once.
        if (interrupt_requested()) {
            throw Interrupted();
        }
        const ProgramInfo& info = program_info(catalogue, program);
        if (info.role == Role::own) {
            const std::string& first = info.command.front();
            if (first.find('{') == std::string::npos) {
                if (const std::string problem = program_problem(first); !problem.empty()) {
                    throw std::runtime_error("program '" + program + "': " + problem);
                }
            }
            continue;
        }
        // Suite programs and baselines must be executable files in bin_dir.
        if (access((bin_dir / program).c_str(), X_OK) != 0) {
            throw std::runtime_error("program '" + program + "' was not found in " +
                                     bin_dir.string() +
                                     ": build the suite first, or pass --bin-dir");
        }
    }
}

// Refuses any option of the parent tool that was given before this subcommand's name. A named
// option is reported first; failing that, the first positional with its first value in quotes.
void refuse_options_before(const CLI::App& command) {
    const CLI::App& tool = *command.get_parent();
    std::string first;
    for (const CLI::Option* option : tool.get_options()) {
        if (option->count() > 0 && !option->get_positional()) {
            first = option->get_name();
            break;
        }
    }
    if (first.empty()) {
        for (const CLI::Option* option : tool.get_options()) {
            if (option->count() > 0 && option->get_positional()) {
                first = "'" + option->results().front() + "'";
                break;
            }
        }
    }
    if (!first.empty()) {
        throw std::runtime_error(first + " stands before '" + command.get_name() +
                                 "'; give its options after it");
    }
}

// Each name is compared with the names before it, so the first repeat found is the one reported:
// {a, b, a} fails at the third entry with "names a twice". An empty list passes.
void refuse_repeated(const std::vector<std::string>& names, const std::string& option) {
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (std::find(names.begin(), it, *it) != it) {
            throw std::runtime_error(option + " names " + *it + " twice");
        }
    }
}

}  // namespace apsp::compare::cli

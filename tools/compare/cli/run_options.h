// What several commands of apsp-compare share, declared once: the options that shape each run
// (the programs, the limits, the sampling rule), the user's programs, the output files, the
// folders the tool finds its programs in, and the checks every command makes of them.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/compare/model/catalogue.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/study.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare::cli {

// What every command's callback shares with main: the command line as it could be typed
// again (recorded in what the modes write) and the exit status the command ends with.
struct Tool {
    std::string command;
    int status = 0;
};

// The user's programs: --program NAME=COMMAND (repeatable) and --program-file FILE.
struct OwnProgramOptions {
    std::vector<std::string> named;
    std::string file;
};

// The options that shape each run, as the command line gives them; settings_from turns them
// into the runner's settings. Their defaults are the runner's and the sampling rule's.
struct CommonOptions {
    std::vector<std::string> programs;
    OwnProgramOptions own;
    RunLimits limits;
    int repeat = 1;                      // -r: a fixed number of samples; a campaign's repeats
    bool fixed_repeat = false;           // -r given: no adaptive sampling
    apsp::stats::SamplingRule sampling;  // adaptive sampling, the target width aside
    double target_percent = apsp::stats::SamplingRule{}.target_half_width * 100;
    std::optional<std::uint64_t> order_seed;  // none: a fresh one
    bool quiet = false;
    std::string bin_dir;
};

// The options that shape each run: which programs, how many iterations, limits.
void add_run_options(CLI::App& command, CommonOptions& o);
// The files a comparison's records are written to besides the table.
void add_output_options(CLI::App& command, OutputFiles& outputs);
// The run options, the output files, --quiet and --bin-dir.
void add_common_options(CLI::App& command, CommonOptions& o, OutputFiles& outputs);
// The output files, the report folder and gnuplot of merge and submit --wait.
void add_report_options(CLI::App& command, ResultOutputs& outputs);
// --reference: the program the findings per family are ratios to.
void add_reference_option(CLI::App& command, ResultOutputs& outputs);
// --bin-dir and --gen of the commands that start programs without the run options.
void add_program_folder_options(CLI::App& command, std::string& bin_dir, std::string& gen);
// --program, --program-file and --trust-job-commands of run-job and submit: the user's
// programs the jobs of a job list may run.
void add_job_program_options(CLI::App& command, OwnProgramOptions& o, bool& trusted);

// A study's own settings wherever the command line does not give them: its calibration
// target, the most samples and the budget of a cell, its repeats (a campaign's jobs) and its
// time limit. The one place a study's defaults are applied, for a run and for a plan alike.
void apply_study_defaults(const CLI::App& command, const Study& study, CommonOptions& o);

// -r given, and --min-samples above --max-samples refused: what every command with the run
// options checks of them before anything else.
void settle_sampling_options(const CLI::App& command, CommonOptions& o);

RunSettings settings_from(const CommonOptions& o, const std::filesystem::path& bin_dir,
                          const Catalogue& catalogue);

// The folder apsp-compare lies in.
std::filesystem::path own_folder();
// The folder of the nine programs: --bin-dir, or the folder apsp-compare lies in.
std::filesystem::path bin_folder(const std::string& bin_dir);
// apsp-gen: --gen, or the one beside apsp-compare.
std::string gen_executable(const std::string& gen);
// Refuses an apsp-gen that cannot be run, with the advice given.
void check_gen(const std::string& gen, const std::string& advice);

// The files a command writes: no two the same (the later would replace the earlier).
void refuse_shared_outputs(const ResultOutputs& outputs);

// The programs of --program and --program-file, read and checked, each refused with one line
// before anything runs.
std::vector<OwnProgram> named_programs(const OwnProgramOptions& o);
// What a command runs: the catalogue of the run (the user's programs read once, here) and
// the names of -p with the user's programs placed by kind, in the table's order.
struct ProgramChoice {
    Catalogue catalogue;
    std::vector<std::string> names;
};
ProgramChoice chosen_programs(const CommonOptions& o);
// Every chosen program must be present before anything runs.
void check_programs(const std::filesystem::path& bin_dir, const std::vector<std::string>& programs,
                    const Catalogue& catalogue);

// A subcommand's options stand after its word: what stands before it belongs to the
// comparison and would be ignored.
void refuse_options_before(const CLI::App& command);

// Refuses a list that names an entry twice, as `--NAME names X twice`.
void refuse_repeated(const std::vector<std::string>& names, const std::string& option);

}  // namespace apsp::compare::cli

// The commands of apsp-compare, one file each: every function declares its command (the
// comparison itself on the tool, the others as subcommands), its options with their defaults,
// its checks and its callback, which leaves its exit status in `tool`.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "tools/compare/cli/run_options.h"

namespace apsp::compare::cli {

void add_compare_command(CLI::App& app, Tool& tool);  // compare.cpp: files, or a study
void add_scale_command(CLI::App& app, Tool& tool);
void add_diff_command(CLI::App& app, Tool& tool);
void add_verify_command(CLI::App& app, Tool& tool);
void add_explain_command(CLI::App& app, Tool& tool);
void add_plan_command(CLI::App& app, Tool& tool);
void add_run_job_command(CLI::App& app, Tool& tool);
void add_merge_command(CLI::App& app, Tool& tool);
void add_submit_command(CLI::App& app, Tool& tool, const std::vector<std::string>& sbatch_extra);
void add_pending_command(CLI::App& app, Tool& tool);

// The words after `submit ... --`, which go to sbatch; argc is cut before the --.
std::vector<std::string> take_sbatch_arguments(int& argc, char** argv);

}  // namespace apsp::compare::cli

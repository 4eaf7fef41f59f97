// apsp-compare: runs the suite's programs on networks through their own front ends and
// prints one table of sums, times and work counters. With no network named it runs a study
// (quick by default) on generated, cached networks and prints a summary; `--report DIR`
// writes report.md with plots. `apsp-compare scale` runs a scaling study and plots it;
// `plan`, `run-job`, `merge`, `submit` and `pending` run a comparison as a campaign of
// independent jobs, on Slurm or anywhere else. Each command lives in a file of its own in this
// folder; main assembles them and turns an error into one line and a status.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "tools/cli_checks.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/modes.h"
#include "tools/compare/run/process.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/text.h"

using namespace apsp::compare;

namespace {

// The command line as it could be typed again.
std::string command_text(int argc, char** argv) {
    std::string text = "apsp-compare";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool plain = !arg.empty() && arg.find_first_not_of(
                                               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"
                                               "WXYZ0123456789-_=.,/:+@") == std::string::npos;
        text += " " + (plain ? arg : "'" + arg + "'");
    }
    return text;
}

// One line for an error that ends the tool, and its status.
int report_error(const std::exception& e) {
    if (dynamic_cast<const Interrupted*>(&e) != nullptr) {
        std::cerr << "apsp-compare: interrupted\n";
        return 130;
    }
    if (const auto* generator = dynamic_cast<const GeneratorError*>(&e)) {
        std::cerr << "apsp-compare: " << generator->what() << '\n';
        return generator->interrupted ? 130 : 2;
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        std::cerr << "apsp-compare: out of memory\n";
        return 2;
    }
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::cerr << "apsp-compare: " << printable(file->path1().string()) << ": "
                  << file->code().message() << '\n';
        return 2;
    }
    std::cerr << "apsp-compare: " << printable(first_line(e.what())) << '\n';
    return 2;
}

}  // namespace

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
    cli::Tool tool;
    tool.command = command_text(argc, argv);  // recorded in what the modes write
    const std::vector<std::string> sbatch_extra = cli::take_sbatch_arguments(argc, argv);
    cli::add_compare_command(app, tool);
    cli::add_scale_command(app, tool);
    cli::add_plan_command(app, tool);
    cli::add_run_job_command(app, tool);
    cli::add_merge_command(app, tool);
    cli::add_submit_command(app, tool, sbatch_extra);
    cli::add_pending_command(app, tool);
    cli::add_diff_command(app, tool);
    cli::add_verify_command(app, tool);
    cli::add_explain_command(app, tool);
    // The commands run in their callbacks, while the command line is parsed; an interrupt from
    // then on ends a run cleanly.
    catch_interrupts();
    try {
        if (const int status = apsp::cli::parse_or_status(app, argc, argv); status >= 0) {
            return status;
        }
    } catch (const std::exception& e) {
        return report_error(e);
    }
    return tool.status;
}

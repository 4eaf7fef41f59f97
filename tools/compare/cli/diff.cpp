// `apsp-compare diff`: two saved runs compared cell by cell.
#include <iostream>
#include <memory>

#include "tools/cli_checks.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/modes.h"

namespace apsp::compare::cli {

namespace {

// Options of the diff subcommand, which CLI11 fills by reference while parsing. The threshold is
// held in percent so that the help shows the DiffOptions default in percent. The two flags are
// stored as given and turned into DiffOptions fields only in run_diff_command.
struct DiffCommand {
    CLI::App* app = nullptr;
    std::string old_run;
    std::string new_run;
    apsp::stats::DiffOptions options;
    double threshold_percent = apsp::stats::DiffOptions{}.threshold * 100;
    bool against_factor = false;
    bool no_network_factors = false;
    ResultOutputs outputs;
};

int run_diff_command(DiffCommand& c) {
    // The option is read in percent and DiffOptions holds a fraction: --threshold 5 gives 0.05.
    c.options.threshold = c.threshold_percent / 100;
    // A cell whose network's own factor is not used is judged against the run-wide factor with
    // --against-factor, and against 1 otherwise.
    c.options.fallback =
        c.against_factor ? apsp::stats::Reference::run : apsp::stats::Reference::one;
    // The flag is negative and the option positive, so the value is inverted here; network factors
    // are on unless the flag is given.
    c.options.network_factors = !c.no_network_factors;
    // Runs before diff_saved, so two outputs aimed at the same place are refused before anything
    // is read or written.
    refuse_shared_outputs(c.outputs);
    // The verdicts go to standard output and diagnostics to standard error; the status diff_saved
    // returns becomes the tool's exit status.
    return diff_saved(c.old_run, c.new_run, c.options, std::cout, c.outputs, std::cerr);
}

}  // namespace

void add_diff_command(CLI::App& app, Tool& tool) {
    // Held by a shared pointer that the callback captures, so the fields that CLI11 writes into
    // outlive this function and stay valid until the callback runs.
    auto c = std::make_shared<DiffCommand>();
    // The command line as typed, passed on with the outputs.
    c->outputs.command = tool.command;
    c->app = app.add_subcommand(
        "diff",
        "compare two saved runs (--json files or campaign results folders) cell by cell: the "
        "ratio of medians new/old with its interval, and faster, slower or same");
    // ExistingPath accepts a file or a folder, matching the two kinds of saved run.
    c->app->add_option("old", c->old_run, "the earlier run")->required()->check(CLI::ExistingPath);
    c->app->add_option("new", c->new_run, "the later run")->required()->check(CLI::ExistingPath);
    // capture_default_str shows the percent default derived from DiffOptions; values are limited
    // to 0..1000 percent.
    c->app
        ->add_option("--threshold", c->threshold_percent,
                     "a change below this many percent is the same")
        ->capture_default_str()
        ->check(apsp::cli::number_in(0, 1000));
    c->app->add_flag("--against-factor", c->against_factor,
                     "judge a cell against the run-wide factor instead of 1 where its network's "
                     "own factor is not used (runs made at different times or on different "
                     "machines)");
    c->app->add_flag("--no-network-factors", c->no_network_factors,
                     "judge every cell against 1 (or the run-wide factor), never against its "
                     "network's factor where the machine moved: for runs on a steady machine, "
                     "where a change may touch every program of a network alike");
    c->app->add_flag("--families", c->options.families,
                     "compare runs made on different instances of the same families and sizes "
                     "(other seeds): per family and program, each program's time relative to "
                     "its instance's programs, instead of cell by cell");
    c->app->add_option("--report", c->outputs.report.folder,
                       "write report.md and report.html with the verdicts into this folder");
    c->app->add_option("--json", c->outputs.files.json,
                       "write the verdicts (per program, per cell or family) as JSON into this "
                       "file ('-': standard output)");
    c->app->footer(
        "A cell whose samples cannot reach the corrected level reads `too few samples` (no "
        "verdict; the summary says how many samples a verdict needs). Exit status: 0 when no "
        "cell or program is slower and every sum and work counter agrees, 1 when a cell or a "
        "program is slower or a sum or counter differs, 2 on bad use (a missing file, runs of "
        "different networks).");
    // The tool is captured by reference, so it must outlive parsing; the callback runs while the
    // command line is parsed and sets the exit status there.
    c->app->callback([&tool, c] {
        refuse_options_before(*c->app);
        tool.status = run_diff_command(*c);
    });
}

}  // namespace apsp::compare::cli

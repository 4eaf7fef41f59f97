// `apsp-compare merge`: the table of saved results, a campaign's results folder or a --json
// file.
#include <iostream>
#include <memory>

#include "tools/compare/cli/commands.h"
#include "tools/compare/modes.h"

namespace apsp::compare::cli {

void add_merge_command(CLI::App& app, Tool& tool) {
    // Local to this function; a shared pointer captured by the callback keeps it alive after the
    // function returns.
    struct MergeCommand {
        std::string results;
        ResultOutputs outputs;
    };
    auto c = std::make_shared<MergeCommand>();
    CLI::App* merge = app.add_subcommand(
        "merge",
        "print the table of saved results: a campaign's results folder (jobs without a result "
        "show as missing) or a file written by --json");
    merge->add_option("results", c->results, "the results folder, or a --json file")
        ->required()
        ->check(CLI::ExistingPath);
    // Adds --csv, --json, --markdown, --report, --gnuplot and --reference into the outputs.
    add_report_options(*merge, c->outputs);
    merge->footer(
        "Exit status: as a local comparison's, and 1 while a job has no result or was "
        "cancelled.");
    merge->callback([merge, &tool, c] {
        refuse_options_before(*merge);
        // Outputs that name the same place are refused before show_saved writes any of them.
        refuse_shared_outputs(c->outputs);
        tool.status = show_saved(c->results, c->outputs, std::cout);
    });
}

}  // namespace apsp::compare::cli

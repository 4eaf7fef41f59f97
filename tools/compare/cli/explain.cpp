// `apsp-compare explain`: where each search spends its work, node by node.
#include "tools/compare/explain/explain.h"

#include <iostream>
#include <memory>

#include "tools/cli_checks.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/explain/counting.h"

namespace apsp::compare::cli {

void add_explain_command(CLI::App& app, Tool& tool) {
    using apsp::compare::explain::explained_programs;
    // Shared so the callback keeps the settings alive after this function returns; CLI11 writes
    // into them during parsing.
    auto c = std::make_shared<apsp::compare::explain::ExplainSettings>();
    // A plain reference to the shared settings, used only to bind options.
    apsp::compare::explain::ExplainSettings& s = *c;
    s.command = tool.command;
    CLI::App* explain = app.add_subcommand(
        "explain",
        "where each search spends its work, node by node: work.csv (scans and counted steps per "
        "program and node), one picture per program on one colour scale, a panel, progress.png "
        "and explain.md in the output folder");
    explain->add_option("network", s.network, "the network file (plain or .gz)")->required();
    // The help text builds in big_n so that it names the node limit for fwa and fwg. Each -p takes
    // one comma-split word, and every name must be one of explained_programs.
    explain
        ->add_option("-p,--programs", s.programs,
                     "programs to explain, comma-separated (default: all six; fwa and fwg only "
                     "up to " +
                         std::to_string(apsp::compare::explain::big_n) + " nodes)")
        ->type_name("NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(apsp::cli::one_of(explained_programs()));
    // The value is either a node number or the word all; the help shows the default.
    explain
        ->add_option("--source", s.source,
                     "the source node, or all: every node in turn (the work column then adds up "
                     "to each program's printed counter for one iteration)")
        ->type_name("S|all")
        ->capture_default_str();
    explain->add_option("--coordinates", s.coordinates,
                        "a coordinates file (\"v ID X Y\" lines, as apsp-gen road --coordinates "
                        "writes) to draw the nodes at");
    explain->add_option("--out", s.out, "the output folder")->capture_default_str();
    explain
        ->add_option("--gnuplot", s.gnuplot,
                     "gnuplot executable, or none: no pictures (work.csv, explain.md and the "
                     "page only)")
        ->capture_default_str();
    explain->add_flag("--own-scale", s.own_scale,
                      "draw each program on its own colour scale (default: one scale for all)");
    explain->add_flag("--html", s.html,
                      "also write explain.html: a page that plays each search from the source "
                      "step by step");
    // Only md or csv is accepted, and asking for a trace makes run_explain print tables instead of
    // writing files.
    explain
        ->add_option("--trace", s.trace,
                     "print each search's steps from the source as a table (md or csv; networks "
                     "of up to 30 nodes) instead of writing files")
        ->type_name("md|csv")
        ->check(CLI::IsMember({"md", "csv"}));
    explain->footer(
        "Exit status: 0 when the files were written, 2 on bad use or bad input (a missing "
        "file, coordinates that do not match the network, a source outside 1..n, an output "
        "folder that cannot be written), 130 when interrupted.");
    // one_of checks each name but not duplicates, so refuse_repeated rejects a list such as
    // fwa,fwa before run_explain runs; its exit status becomes the tool's.
    explain->callback([explain, &tool, c] {
        refuse_options_before(*explain);
        refuse_repeated(c->programs, "--programs");
        tool.status = apsp::compare::explain::run_explain(*c, std::cout, std::cerr);
    });
}

}  // namespace apsp::compare::cli

// apsp-gen: writes a seeded random, grid or complete network in the problem/arc line format,
// or cuts a piece of a given size out of a large network file.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/cli_checks.h"
#include "tools/gen/cut.h"
#include "tools/gen/network_gen.h"

namespace {

using apsp::cli::integer_in;
using apsp::cli::number_in;

void add_common_options(CLI::App& command, apsp::gen::GenOptions& o, std::string& output) {
    command.add_option("--min-weight", o.min_weight, "smallest arc weight")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--max-weight", o.max_weight, "largest arc weight")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--zero-weights", o.zero_fraction, "share of arcs (0..1) given weight 0")
        ->check(number_in(0, 1));
    command
        .add_option("--parallel", o.parallel,
                    "extra arcs repeating the tail and head of an arc, with their own weight")
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--self-loops", o.self_loops, "extra arcs from a node to itself")
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--seed", o.seed, "seed of the random draws")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
    command.add_option("-o,--output", output, "file to write (default: standard output)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Writes a network in the problem/arc line format, the same bytes for the same options "
        "and seed."};
    app.footer(
        "Exit status: 0 when the network was written, 2 on bad use or options that "
        "cannot be met. SIGINT, SIGTERM and SIGHUP end it by the signal (status 130, 143, 129 "
        "in a shell) and leave no temporary file.");
    app.require_subcommand(1);
    apsp::gen::GenOptions o;
    std::string output;

    CLI::App* random = app.add_subcommand("random", "n nodes and m distinct random arcs");
    random->add_option("-n,--nodes", o.nodes, "number of nodes")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    random->add_option("-m,--arcs", o.arcs, "number of distinct arcs (self-loops not included)")
        ->required()
        ->transform(integer_in(0, INT32_MAX));
    random->add_flag("--connected", o.connected,
                     "start with a cycle through every node so that every node reaches every node");
    add_common_options(*random, o, output);

    CLI::App* grid =
        app.add_subcommand("grid", "rows x cols nodes, arcs both ways between neighbours");
    grid->add_option("--rows", o.rows, "number of rows")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    grid->add_option("--cols", o.cols, "number of columns")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    add_common_options(*grid, o, output);

    CLI::App* complete =
        app.add_subcommand("complete", "an arc between every ordered pair of nodes");
    complete->add_option("-n,--nodes", o.nodes, "number of nodes")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    add_common_options(*complete, o, output);

    apsp::gen::CutOptions cut_options;
    CLI::App* cut = app.add_subcommand(
        "cut",
        "the sub-network of the first K nodes a breadth-first search from a centre node reaches "
        "(arcs followed either way), renumbered 1..K in that order; plain or .gz input");
    cut->add_option("--from", cut_options.from, "the network file, plain or gzip-compressed")
        ->required()
        ->check(CLI::ExistingFile);
    cut->add_option("-n,--nodes", cut_options.nodes, "K, the number of nodes to keep")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    cut->add_option("--center", cut_options.center, "the node the search starts from")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    cut->add_option("-o,--output", output, "file to write (default: standard output)");

    if (const int status = apsp::cli::parse_or_status(app, argc, argv); status >= 0) {
        return status;
    }
    o.family = random->parsed() ? apsp::gen::Family::random
               : grid->parsed() ? apsp::gen::Family::grid
                                : apsp::gen::Family::complete;
    try {
        apsp::gen::GeneratedNetwork network;
        std::vector<std::string> comments;
        if (cut->parsed()) {
            apsp::gen::Cut made = apsp::gen::cut_network(cut_options, std::cerr);
            comments = apsp::gen::cut_comments(cut_options, made);
            network = std::move(made.network);
        } else {
            network = apsp::gen::generate(o);
            comments = {"made by: " + apsp::gen::describe(o)};
        }
        if (output.empty() || output == "-") {
            apsp::gen::write_network(std::cout, network, comments);
            std::cout.flush();
            if (!std::cout) {
                throw std::runtime_error("cannot write to standard output");
            }
        } else {
            apsp::io::write_file_atomically(output, [&](std::ostream& file) {
                apsp::gen::write_network(file, network, comments);
            });
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "apsp-gen: out of memory: the network does not fit in the memory this "
                     "process may use\n";
        return 2;
    } catch (const std::filesystem::filesystem_error& e) {
        // Its own text names the hidden temporary file; the user knows the output.
        std::cerr << "apsp-gen: cannot write '" << output << "': " << e.code().message() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "apsp-gen: " << e.what() << '\n';
        return 2;
    }
    return 0;
}

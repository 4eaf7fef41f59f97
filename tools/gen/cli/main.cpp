// apsp-gen: writes a seeded random, grid, complete or road-like network, or one of the
// worst cases of the label-correcting searches, in the problem/arc line format, cuts a
// piece of a given size out of a large network file, or imports a GeoJSON road network.
// Each command lives in a file of its own in this folder; main assembles them and turns an
// error into one line and a status.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <new>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

int main(int argc, char** argv) {
    using namespace apsp::gen::cli;
    CLI::App app{
        "Writes a network in the problem/arc line format, the same bytes for the same options "
        "and seed."};
    app.set_version_flag("--version", std::string("apsp-gen ") + APSP_VERSION,
                         "print the suite's version and exit");
    app.footer(
        "Exit status: 0 when the network was written, 2 on bad use or options that "
        "cannot be met. SIGINT, SIGTERM and SIGHUP end it by the signal (status 130, 143, 129 "
        "in a shell) and leave no temporary file.");
    app.require_subcommand(1);
    Tool tool;
    add_random_command(app, tool);
    add_grid_command(app, tool);
    add_complete_command(app, tool);
    add_cut_command(app, tool);
    add_road_command(app, tool);
    add_import_command(app, tool);
    add_lifo_hard_command(app, tool);
    add_fifo_hard_command(app, tool);
    // The command runs in its callback, while the command line is parsed.
    try {
        if (const int status = apsp::cli::parse_or_status(app, argc, argv); status >= 0) {
            return status;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "apsp-gen: out of memory: the network does not fit in the memory this "
                     "process may use\n";
        return 2;
    } catch (const std::filesystem::filesystem_error& e) {
        // Its own text names the hidden temporary file; the user knows the output.
        std::cerr << "apsp-gen: cannot write '" << tool.output << "': " << e.code().message()
                  << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "apsp-gen: " << e.what() << '\n';
        return 2;
    }
    return 0;
}

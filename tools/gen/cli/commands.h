// The commands of apsp-gen, one file each: every function declares its subcommand, its options
// with their defaults, its checks and its callback, which makes the network and writes it.
// What several commands share is declared once here and defined in options.cpp: the weight
// options, the output file, and the one rule for a network written with its coordinates file.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <string>

#include "tools/gen/network_gen.h"

namespace apsp::gen::cli {

// What the command that runs shares with main: the file it writes, named when writing it fails.
struct Tool {
    std::string output;
};

void add_random_command(CLI::App& app, Tool& tool);
void add_grid_command(CLI::App& app, Tool& tool);
void add_complete_command(CLI::App& app, Tool& tool);
void add_cut_command(CLI::App& app, Tool& tool);
void add_road_command(CLI::App& app, Tool& tool);
void add_import_command(CLI::App& app, Tool& tool);
void add_lifo_hard_command(CLI::App& app, Tool& tool);
void add_fifo_hard_command(CLI::App& app, Tool& tool);

// --min-weight, --max-weight, --zero-weights, --parallel, --self-loops and --seed of random,
// grid and complete.
void add_weight_options(CLI::App& command, GenOptions& options);

// -o/--output: the network's file; none, or "-", is standard output.
void add_output_option(CLI::App& command, std::string& output);

// A file the command reads: it must be a regular file (plain or gzip-compressed); a FIFO or a
// device is refused before it is opened, so that the tool never waits on one.
CLI::Validator readable_file();

// A network and, optionally, its coordinates file: the one rule of every command that writes
// both (road, import, cut). With --coordinates FILE the two files are one output, written
// together or not at all; so the network goes to a file named by -o (a FIFO or a device there,
// /dev/stdout among them, is written in place, before either file is put in place), never to
// standard output by default, and neither name may be "-", empty, or the other's file.
struct NetworkFiles {
    std::string output;       // -o: the network
    std::string coordinates;  // --coordinates
    CLI::Option* coordinates_option = nullptr;
};

// --coordinates FILE, with the help text of the command's points.
void add_coordinates_option(CLI::App& command, NetworkFiles& files, const std::string& help);

// Refuses, before any work, a pair the rule above does not allow; std::runtime_error.
void check_network_files(const NetworkFiles& files);

// Writes the network alone (to standard output or a file), or both files as one set.
void write_network_files(const NetworkFiles& files, const std::string& network,
                         const std::string& coordinates);

// Writes through `write` to standard output ("" or "-") or atomically to the file.
void write_output(const std::string& output, const std::function<void(std::ostream&)>& write);

}  // namespace apsp::gen::cli

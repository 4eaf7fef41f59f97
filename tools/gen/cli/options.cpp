// What several commands of apsp-gen share, declared once (commands.h).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

using apsp::cli::integer_in;
using apsp::cli::number_in;

// Each weight is taken in 0..INT32_MAX; capture_default_str shows in the help the value GenOptions
// holds before parsing.
void add_weight_options(CLI::App& command, GenOptions& options) {
    command.add_option("--min-weight", options.min_weight, "smallest arc weight")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--max-weight", options.max_weight, "largest arc weight")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    // A fraction: number_in(0, 1) admits both ends, so 0 asks for no zero-weight arcs and 1 for
    // every arc at weight 0.
    command
        .add_option("--zero-weights", options.zero_fraction, "share of arcs (0..1) given weight 0")
        ->check(number_in(0, 1));
    command
        .add_option("--parallel", options.parallel,
                    "extra arcs repeating the tail and head of an arc, with their own weight")
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--self-loops", options.self_loops, "extra arcs from a node to itself")
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--seed", options.seed, "seed of the random draws")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
}

void add_output_option(CLI::App& command, std::string& output) {
    // No default value: the string stays empty, which write_output treats like "-".
    command.add_option("-o,--output", output, "file to write (default: standard output)");
}

// Only stat is called, never open, so a FIFO or a device is refused without blocking; stat follows
// symbolic links, so a link to a regular file passes.
CLI::Validator readable_file() {
    return CLI::Validator(
        [](std::string& path) {
            struct stat info {};
            // A missing path or a folder on the way that cannot be searched gives the system's
            // reason from errno, e.g. "No such file or directory".
            if (stat(path.c_str(), &info) != 0) {
                return "cannot read '" + path + "': " + std::strerror(errno);
            }
            // Folders are tested before S_ISREG so they get a message of their own instead of the
            // general one.
            if (S_ISDIR(info.st_mode)) {
                return "'" + path + "' is a folder, not a file";
            }
            if (!S_ISREG(info.st_mode)) {
                return "'" + path + "' is not a regular file (a FIFO or a device is not read)";
            }
            return std::string();
        },
        "FILE");
}

void add_coordinates_option(CLI::App& command, NetworkFiles& files, const std::string& help) {
    // The option's pointer is kept because an empty coordinates string cannot tell "not given"
    // from "given as an empty name"; count() can.
    files.coordinates_option =
        command.add_option("--coordinates", files.coordinates,
                           help + "; needs -o FILE: both files are written together or neither");
}

void check_network_files(const NetworkFiles& files) {
    // Nothing to check when the command has no --coordinates option registered or the user did not
    // give it.
    if (files.coordinates_option == nullptr || files.coordinates_option->count() == 0) {
        return;
    }
    // E.g. --coordinates "" or --coordinates - is refused even when -o names a file.
    if (files.coordinates.empty() || files.coordinates == "-") {
        throw std::runtime_error(
            "--coordinates '" + files.coordinates +
            "': the coordinates go to a file of their own, written together with the network");
    }
    // E.g. --coordinates pts.co with no -o, or with -o -, is refused, since standard output cannot
    // take part in the all-or-nothing write.
    if (files.output.empty() || files.output == "-") {
        throw std::runtime_error(
            "--coordinates needs -o FILE: the network and its coordinates are written together "
            "or not at all (-o /dev/stdout writes the network to standard output)");
    }
    // Last, the two names must not be the same file.
    apsp::cli::check_distinct_outputs({{"-o", files.output}, {"--coordinates", files.coordinates}});
}

void write_network_files(const NetworkFiles& files, const std::string& network,
                         const std::string& coordinates) {
    // Branches on the name: check_network_files has already refused an empty name given with
    // --coordinates, so empty here means no coordinates file.
    if (files.coordinates.empty()) {
        write_output(files.output, [&](std::ostream& out) { out << network; });
        return;
    }
    apsp::io::write_files_atomically({{files.output, network}, {files.coordinates, coordinates}});
}

void write_output(const std::string& output, const std::function<void(std::ostream&)>& write) {
    // The flush and stream test turn a failed write to standard output into an error instead of
    // letting it pass unnoticed.
    if (output.empty() || output == "-") {
        write(std::cout);
        std::cout.flush();
        if (!std::cout) {
            throw std::runtime_error("cannot write to standard output");
        }
    } else {
        apsp::io::write_file_atomically(output, write);
    }
}

}  // namespace apsp::gen::cli

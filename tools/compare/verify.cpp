#include "tools/compare/verify.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "tools/atomic_file.h"
#include "tools/compare/model/catalogue.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

std::vector<VerifyCase> verification_cases() {
    using Args = std::vector<std::string>;
    return {
        // The families, small.
        {"random-w10", Args{"random", "-n", "60", "-m", "300", "--max-weight", "10", "--seed", "1"},
         ""},
        {"random-w10000",
         Args{"random", "-n", "60", "-m", "300", "--max-weight", "10000", "--seed", "2"}, ""},
        {"grid-square", Args{"grid", "--rows", "8", "--cols", "8", "--seed", "3"}, ""},
        {"grid-long", Args{"grid", "--rows", "3", "--cols", "40", "--seed", "4"}, ""},
        {"road", Args{"road", "-n", "100", "--seed", "5"}, ""},
        {"complete", Args{"complete", "-n", "20", "--seed", "6"}, ""},
        {"lifo-hard", Args{"lifo-hard", "-n", "10"}, ""},
        {"fifo-hard", Args{"fifo-hard", "-n", "20"}, ""},
        // What breaks shortest-path code.
        {"zero-weights",
         Args{"random", "-n", "30", "-m", "120", "--zero-weights", "0.5", "--seed", "7"}, ""},
        {"zero-cycle", {}, "p sp 5 5\na 1 2 0\na 2 3 0\na 3 1 0\na 3 4 2\na 5 1 0\n"},
        {"unreachable", Args{"random", "-n", "40", "-m", "30", "--seed", "8"}, ""},
        {"isolated-nodes", {}, "p sp 6 2\na 1 2 3\na 4 5 1\n"},
        {"parallel-arcs", Args{"random", "-n", "30", "-m", "90", "--parallel", "60", "--seed", "9"},
         ""},
        {"parallel-heavier-last", {}, "p sp 3 4\na 1 2 2\na 1 2 7\na 2 3 4\na 2 3 1\n"},
        {"self-loops", Args{"random", "-n", "30", "-m", "90", "--self-loops", "20", "--seed", "10"},
         ""},
        {"single-node", {}, "p sp 1 0\n"},
        {"largest-weight", {}, "p sp 3 3\na 1 2 2147483647\na 2 3 1\na 1 3 5\n"},
        {"sum-wraps-32-bits",
         Args{"complete", "-n", "60", "--min-weight", "1000000", "--max-weight", "2000000",
              "--seed", "11"},
         ""},
        // 9999998 is a distance; 9999999 and more count as no path.
        {"paths-reach-9999999",
         {},
         "p sp 6 5\na 1 2 3333333\na 2 3 3333333\na 3 4 3333333\na 5 6 9999998\n"
         "a 4 5 4999999\n"},
    };
}

namespace {

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        throw std::runtime_error(file.string() + ": cannot be read");
    }
    return text.str();
}

// The one-line verdict on a program's run, judged against spheap's.
std::string verdict(const RunRecord& record, const RunRecord& reference) {
    switch (record.outcome) {
        case Outcome::ok:
            return record.sum == reference.sum
                       ? "pass"
                       : "differs: expected " + std::to_string(reference.sum) + ", got " +
                             std::to_string(record.sum);
        case Outcome::timeout:
            return "timed out (" + record.message + ")";
        case Outcome::interrupted:
            return "interrupted";
        default:
            break;
    }
    if (record.message.starts_with("the sum ")) {
        return "differs: " + record.message;  // printed, but not wrapped to 32 bits
    }
    // The report parser names the sum's label when the sum is missing or does not read.
    if (record.message.find("Sum of distances") != std::string::npos) {
        return "no sum (" + record.message + ")";
    }
    return "crashed (" + record.message + ")";
}

}  // namespace

int verify_programs(const std::vector<OwnProgram>& programs, const VerifySettings& settings,
                    std::ostream& out, std::ostream& progress) {
    Workspace workspace;
    const fs::path folder = workspace.root / "verify";
    fs::create_directories(folder);
    std::vector<Network> networks;
    std::vector<fs::path> files;
    std::vector<fs::path> bundled = network_files({settings.inputs.string()});
    for (const fs::path& file : bundled) {
        files.push_back(file);
        networks.push_back(prepare_network(workspace, file, file.filename().string()));
    }
    for (const VerifyCase& c : verification_cases()) {
        if (interrupt_requested()) {
            return 130;
        }
        const fs::path file = folder / (c.name + ".gr");
        if (c.gen_args.empty()) {
            io::write_file_atomically(file, c.text);
        } else {
            generate_network(settings.gen, c.gen_args, file, folder, c.name);
        }
        files.push_back(file);
        networks.push_back(prepare_network(workspace, file, c.name));
    }

    RunSettings run;
    run.bin_dir = settings.bin_dir;
    run.limits.iterations = 1;
    run.limits.timeout = settings.timeout;
    std::vector<RunRecord> references;
    for (std::size_t index = 0; index < networks.size(); ++index) {
        references.push_back(
            calibrate_program(workspace, networks, index, program_info("spheap"), run));
        if (references.back().outcome != Outcome::ok) {
            throw std::runtime_error("spheap failed on the verification network " +
                                     networks[index].label + ": " + references.back().message);
        }
    }

    int status = 0;
    for (const OwnProgram& program : programs) {
        std::string command;
        for (const std::string& word : program.command) {
            command += (command.empty() ? "" : " ") + word;
        }
        out << "Verifying " << program.name << " (" << printable(command) << ") on "
            << networks.size() << " networks, one iteration each, against spheap:\n";
        std::size_t passed = 0;
        std::size_t width = 0;
        for (const Network& network : networks) {
            width = std::max(width, network.label.size());
        }
        for (std::size_t index = 0; index < networks.size(); ++index) {
            if (interrupt_requested()) {
                return 130;
            }
            progress << "[" << index + 1 << "/" << networks.size() << "] " << program.name << " on "
                     << networks[index].label << std::endl;
            const RunRecord record =
                calibrate_program(workspace, networks, index, program_info(program.name), run);
            const std::string line = verdict(record, references[index]);
            out << "  " << networks[index].label
                << std::string(width + 2 - networks[index].label.size(), ' ') << printable(line)
                << '\n';
            if (line == "pass") {
                ++passed;
                continue;
            }
            status = 1;
            if (!settings.keep.empty()) {
                fs::create_directories(settings.keep);
                const std::string name = files[index].filename().string();
                io::write_file_atomically(settings.keep / name, file_bytes(files[index]));
            }
        }
        out << passed << " passed, " << networks.size() - passed << " failed\n";
        if (!settings.keep.empty() && passed < networks.size()) {
            out << "The failing networks are in " << fs::absolute(settings.keep).string() << ".\n";
        }
    }
    return interrupt_requested() ? 130 : status;
}

}  // namespace apsp::compare

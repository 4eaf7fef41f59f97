/*
 * Runs apsp-gen and describes it. gen_command renders a network's arguments as the command text a
 * network file's comment records. generate_network appends "-o file", runs the given executable
 * through run_process, and turns an interrupt or a non-zero exit into a GeneratorError.
 */
#include "tools/compare/source/generator.h"

#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

// The text always begins with the literal "apsp-gen", whichever path the caller runs, so it
// matches the command a network file records rather than the executable actually started.
std::string gen_command(const std::vector<std::string>& gen_args) {
    std::string command = "apsp-gen";
    for (const std::string& arg : gen_args) {
        command += " " + arg;
    }
    return command;
}

void generate_network(const std::string& gen, const std::vector<std::string>& gen_args,
                      const std::filesystem::path& file, const std::filesystem::path& workdir,
                      const std::string& what) {
    std::vector<std::string> args = gen_args;
    args.insert(args.end(), {"-o", file.string()});
    const ProcessResult made = run_process(gen, args, "", workdir.string(), 0);
    if (made.interrupted || interrupt_requested()) {
        throw GeneratorError("interrupted while making " + what, true);
    }
    if (made.exit_status != 0) {
        // A launch error wins over stderr, since a program that never started has nothing on
        // stderr to quote. When both are empty, the signal or the exit status is named instead.
        std::string why = first_line(made.launch_error.empty() ? made.err : made.launch_error);
        if (why.empty()) {
            why = made.signal != 0 ? "killed by signal " + std::to_string(made.signal)
                                   : "exit status " + std::to_string(made.exit_status);
        }
        throw GeneratorError(
            "apsp-gen failed: " + printable(why) + " (making " + printable(what) + ")", false);
    }
}

}  // namespace apsp::compare

// Running apsp-gen: the one place that starts it and says why it failed.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace apsp::compare {

// "apsp-gen random --nodes 800 ...": the command as a network file's first comment records it.
std::string gen_command(const std::vector<std::string>& gen_args);

struct GeneratorError : std::runtime_error {
    bool interrupted = false;  // the user stopped the run while apsp-gen made the network
    GeneratorError(const std::string& what, bool stopped)
        : std::runtime_error(what), interrupted(stopped) {}
};

// Writes the network of `gen_args` to `file` with the apsp-gen at `gen`, run in `workdir`
// (apsp-gen writes under a temporary name and renames, so the file is never half there).
// Throws GeneratorError naming `what` (the network) and apsp-gen's first line.
void generate_network(const std::string& gen, const std::vector<std::string>& gen_args,
                      const std::filesystem::path& file, const std::filesystem::path& workdir,
                      const std::string& what);

}  // namespace apsp::compare

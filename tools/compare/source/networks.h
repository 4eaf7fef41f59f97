// Networks named on the command line: the files of the arguments, their labels, and each
// file's facts with its link in the workspace.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/run/workspace.h"

namespace apsp::compare {

// The network files named on the command line; a folder stands for its *.gr and *.gr.gz
// files. Throws std::runtime_error for an argument that is neither.
std::vector<std::filesystem::path> network_files(const std::vector<std::string>& arguments);

// One label per file: its name, or where two files share a name, as much of the path as
// tells them apart.
std::vector<std::string> network_labels(const std::vector<std::filesystem::path>& files);

// Reads the facts of `path` and links it into `workspace`; a gzip-compressed file is unpacked
// into the workspace first (throws std::runtime_error when it is truncated or corrupt).
Network prepare_network(Workspace& workspace, const std::filesystem::path& path, std::string label);

}  // namespace apsp::compare

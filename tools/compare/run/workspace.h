// The private directory of a run: inputs/ holds a link to every network and work/ is the
// programs' working directory, in which inputs/ points at ../inputs, so both "../inputs/"
// and "./inputs/" reach every network. Removed with everything in it on destruction; one left
// by a run killed outright (SIGKILL) is removed by the next run that makes a workspace.
#pragma once

#include <filesystem>
#include <string>

namespace apsp::compare {

struct Workspace {
    std::filesystem::path root;
    int owner_lock = -1;  // held while the workspace is in use

    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::filesystem::path inputs() const { return root / "inputs"; }
    std::filesystem::path work() const { return root / "work"; }

    // Links `file` into inputs/ under a unique name without white space; returns the name.
    std::string add_network(const std::filesystem::path& file);
};

}  // namespace apsp::compare

// The private directory of a run: inputs/ holds a read-only copy of every network and work/
// is the programs' working directory, in which inputs/ points at ../inputs, so both
// "../inputs/" and "./inputs/" reach every network. A program given a network's path reaches
// the copy, never the user's file; a copy a program changed is found and restored. Removed with
// everything in it on destruction; one left by a run killed outright (SIGKILL) is removed by the
// next run that makes a workspace.
#pragma once

#include <filesystem>
#include <map>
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

    // Copies `file` into inputs/ under a unique name without white space, read-only; returns
    // the name. The copy is made here, before any program's clock starts.
    std::string add_network(const std::filesystem::path& file);

    // Empty when the copy `name` is as add_network left it; otherwise what changed ("its
    // size", "its contents or mode", "it was replaced or removed"), and the copy is made
    // afresh from its file.
    std::string restore_if_changed(const std::string& name) const;

    // What a copy looked like when it was made, and the file it came from.
    struct CopyState {
        std::filesystem::path source;
        long long size = 0;
        long long inode = 0;
        long long modified_ns = 0;
        long long changed_ns = 0;  // ctime: moves with a write, a chmod or a touch
    };
    // Updated when a copy is restored, a bookkeeping detail of a const workspace.
    mutable std::map<std::string, CopyState> copies;
};

}  // namespace apsp::compare

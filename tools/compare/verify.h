// `apsp-compare verify`: the exactness check of a user's program on its own. The program runs
// once (one iteration) on each network of a fixed verification set, and its sum is compared
// with spheap's on the same network.
//
// The set: the bundled networks, small networks of every family apsp-gen makes (at fixed
// seeds, so the set is the same on every machine), and the cases that break shortest-path
// code: zero-weight arcs and a zero-weight cycle, unreachable nodes, parallel arcs,
// self-loops, a single node, the largest weight the format accepts, a sum that wraps 32 bits,
// paths that reach 9999999.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/run/runner.h"

namespace apsp::compare {

// One network of the verification set: its apsp-gen arguments (without -o), or its text.
struct VerifyCase {
    std::string name;
    std::vector<std::string> gen_args;
    std::string text;
};
std::vector<VerifyCase> verification_cases();

struct VerifySettings {
    std::filesystem::path bin_dir;         // where spheap is
    std::string gen;                       // apsp-gen
    std::filesystem::path inputs;          // the bundled networks
    double timeout = RunLimits{}.timeout;  // per run, wall-clock seconds
    std::filesystem::path keep;  // where the failing cases' networks are copied; empty: not
};

// Prints one line per case and program (`pass`, `differs: expected X, got Y`, `crashed`,
// `timed out`, `no sum`, with what the program said) and a closing line "N passed, M failed"
// per program. Returns 0 when every case passes, 1 otherwise, 130 after an interrupt.
int verify_programs(const std::vector<OwnProgram>& programs, const VerifySettings& settings,
                    std::ostream& out, std::ostream& progress);

}  // namespace apsp::compare

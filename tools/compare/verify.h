// `apsp-compare verify`: the exactness check of a user's program on its own. The program runs
// on each network of a fixed verification set (one iteration, three on the case that checks
// the count), and its sum is compared with spheap's one-iteration sum on the same network.
//
// The set: the bundled networks, small networks of every family apsp-gen makes (at fixed
// seeds, so the set is the same on every machine), and the cases that break shortest-path
// code: zero-weight arcs and a zero-weight cycle, unreachable nodes, pairs without a path,
// nodes without out-arcs, arcs at node 0, node numbers above 255, more and fewer arc lines
// than the problem line's m, parallel arcs, self-loops, a single node, the largest weight the
// format accepts, a sum that wraps 32 bits, paths that reach 9999999, a sum that must not
// change with the iteration count. Each case states in one line what it breaks.
//
// The failing cases are cut down, the smallest first (three at most): arcs and nodes are
// removed while the program still fails the same way against spheap (a greedy delta-debugging
// loop with a bound on the runs), and the smallest failing network found is printed and, with
// --keep, kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/run/runner.h"

namespace apsp::compare {

// One network of the verification set: its apsp-gen arguments (without -o), or its text;
// what a program that fails on it gets wrong; the iteration count it runs with.
struct VerifyCase {
    std::string name;
    std::vector<std::string> gen_args;
    std::string text;
    std::string breaks;
    std::int32_t iterations = 1;
};
std::vector<VerifyCase> verification_cases();

struct VerifySettings {
    std::filesystem::path bin_dir;         // where spheap is
    std::string gen;                       // apsp-gen
    std::filesystem::path inputs;          // the bundled networks
    double timeout = RunLimits{}.timeout;  // per run, wall-clock seconds
    std::filesystem::path keep;  // where the failing cases' networks are copied; empty: not
    int cut_runs = 300;   // runs of the program the cutting down may take, per program
    int cut_cases = 3;    // the failing cases cut down, the smallest first
};

// A network as the cutting down sees it: n, the arc lines, and how many more (or fewer) arcs
// the problem line declares than the file holds.
struct ArcLine {
    std::int32_t tail = 0;
    std::int32_t head = 0;
    std::int32_t weight = 0;
};
struct SmallNetwork {
    std::int32_t n = 0;
    std::int64_t m_surplus = 0;
    std::vector<ArcLine> arcs;
};
// Reads the first problem line and the arc lines after it (digit runs, as the programs do).
SmallNetwork parse_small_network(const std::string& text);
std::string small_network_text(const SmallNetwork& network);

// Cuts `network` down while `fails` holds: chunks of arcs, then the nodes above every arc's,
// then chunks of nodes (the nodes above renumbered, node 0 kept), halving the chunks, round
// after round until nothing more goes or `fails` has been asked `max_tries` times. `fails` is
// true of the network given.
SmallNetwork cut_down(SmallNetwork network, const std::function<bool(const SmallNetwork&)>& fails,
                      int max_tries);

// Prints one line per case and program (`pass`, `differs: expected X, got Y`, `crashed`,
// `timed out`, `no sum`, with what the program said; under a failing case, what it breaks),
// the smallest failing network found by cutting the failing cases down, and a closing line
// "N passed, M failed" per program. A --keep that cannot be a folder is refused (throws)
// before the first case. Returns 0 when every case passes, 1 otherwise, 130 after an
// interrupt.
int verify_programs(const std::vector<OwnProgram>& programs, const VerifySettings& settings,
                    std::ostream& out, std::ostream& progress);

}  // namespace apsp::compare

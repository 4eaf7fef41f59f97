// Every library baseline, run as a program, against the searches on small networks: its sum
// equals the sum of bf and spheap (and of the 64-bit reference) on networks with unreachable
// nodes, zero-weight arcs, parallel arcs, paths through node 0, weights at or above INF and
// paths long enough to overflow a 32-bit sum that does not stop at INF. The counter line
// names the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/spheap.h"
#include "tests/program_runner.h"
#include "tests/reference_distances.h"
#include "tests/test_support.h"

namespace apsp::testing {
namespace {

struct Baseline {
    const char* name;
    const char* library;
    const char* package;
};

constexpr Baseline library_baselines[] = {
    {"lib-boost-dijkstra", "Boost.Graph", "libboost-graph-dev"},
    {"lib-boost-bellman-ford", "Boost.Graph", "libboost-graph-dev"},
    {"lib-boost-floyd-warshall", "Boost.Graph", "libboost-graph-dev"},
    {"lib-lemon-dijkstra", "LEMON", "liblemon-dev"},
    {"lib-lemon-dijkstra-bucket", "LEMON", "liblemon-dev"},
    {"lib-lemon-bellman-ford", "LEMON", "liblemon-dev"},
    {"lib-igraph-dijkstra", "igraph", "libigraph-dev"},
    {"lib-igraph-bellman-ford", "igraph", "libigraph-dev"},
    {"lib-igraph-floyd-warshall", "igraph", "libigraph-dev"},
};

void PrintTo(const Baseline& baseline, std::ostream* out) {
    *out << baseline.name;
}

bool built(const std::string& name) {
    return ("," + std::string(APSP_BUILT_BASELINES) + ",").find("," + name + ",") !=
           std::string::npos;
}

struct Network {
    std::string name;
    std::int32_t n;
    std::vector<Arc> arcs;

    std::string text() const {
        std::ostringstream out;
        out << "p sp " << n << ' ' << arcs.size() << '\n';
        for (const Arc& a : arcs) {
            out << "a " << a.tail << ' ' << a.head << ' ' << a.weight << '\n';
        }
        return out.str();
    }
};

// Rows and columns 1..n of the reference, INF skipped, wrapped to 32 bits as the suite sums.
std::int32_t reference_sum(const Network& network) {
    const Matrix d = reference_searches(network.n, network.arcs);
    std::uint32_t sum = 0;
    for (std::int32_t s = 1; s <= network.n; ++s) {
        for (std::int32_t t = 1; t <= network.n; ++t) {
            sum += d[s][t] < INF ? static_cast<std::uint32_t>(d[s][t]) : 0u;
        }
    }
    return static_cast<std::int32_t>(sum);
}

// A small random network with every feature at once: zero weights, parallel arcs,
// self-loops, arcs into and out of node 0, a few weights at or above INF, and nodes that
// nothing reaches (n is larger than the nodes the arcs touch).
Network mixed_network() {
    Network network{"mixed", 40, {}};
    std::uint64_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::int32_t>((state >> 33) % bound);
    };
    for (int k = 0; k < 160; ++k) {
        const std::int32_t tail = next(34);
        const std::int32_t head = next(34);
        std::int32_t weight = next(8) == 0 ? 0 : next(40);
        if (next(50) == 0) {
            weight = INF + next(3);
        }
        network.arcs.push_back({tail, head, weight});
        if (next(10) == 0) {
            network.arcs.push_back({tail, head, next(40)});
        }
    }
    return network;
}

// A path 1 -> 2 -> ... -> 300 of arcs of weight INF - 1: every arc is a path, every longer
// path is INF or more; a sum that runs on past INF would pass 2^31 after 215 arcs.
Network heavy_chain() {
    Network network{"heavy chain", 300, {}};
    for (std::int32_t v = 1; v < 300; ++v) {
        network.arcs.push_back({v, v + 1, INF - 1});
    }
    network.arcs.push_back({300, 1, 2147483647});
    return network;
}

std::vector<Network> networks() {
    return {
        {"chain", 4, {{1, 2, 1}, {1, 3, 5}, {2, 3, 1}, {3, 4, 1}}},
        {"unreachable nodes", 6, {{1, 2, 4}, {2, 1, 4}, {3, 4, 1}, {4, 5, 2}}},
        {"zero-weight arcs and a zero cycle", 4, {{1, 2, 0}, {2, 3, 5}, {3, 2, 0}, {3, 4, 2}}},
        {"parallel arcs, heavier last", 3, {{1, 2, 1}, {1, 2, 7}, {2, 3, 2}}},
        {"through node 0", 3, {{1, 0, 2}, {0, 3, 2}, {3, 1, 1}, {2, 2, 5}}},
        {"weights at and above INF", 4, {{1, 2, INF}, {2, 3, 1}, {1, 3, 2147483647}, {3, 4, 7}}},
        {"no arcs", 3, {}},
        heavy_chain(),
        mixed_network(),
    };
}

// The sum a program of the suite reports for the network.
template <typename Module>
std::int32_t program_sum(const RunProfile& profile, const std::filesystem::path& dir,
                         const std::string& file) {
    Module module;
    const auto run = profile.front_end == FrontEnd::arguments
                         ? run_in_process(profile, module, dir, {file, "1"}, "")
                         : run_in_process(profile, module, dir, {}, file + "\n1\n");
    EXPECT_EQ(run.status, 0) << run.err;
    return static_cast<std::int32_t>(report_value(run.out, sum_label));
}

class LibraryBaseline : public ::testing::TestWithParam<Baseline> {};

TEST_P(LibraryBaseline, SumsAsTheSearchesOnEveryNetwork) {
    const Baseline& baseline = GetParam();
    if (!built(baseline.name)) {
        GTEST_SKIP() << baseline.name << " was not built: install " << baseline.package;
    }
    const std::string program = (std::filesystem::path(APSP_BIN_DIR) / baseline.name).string();
    TempDir dir;
    for (const Network& network : networks()) {
        SCOPED_TRACE(network.name);
        const auto file = dir.write("net.gr", network.text());
        const std::int32_t expected = reference_sum(network);
        ASSERT_EQ(program_sum<BfModule>(profiles::bf, dir.path(), "net.gr"), expected);
        ASSERT_EQ(program_sum<SpheapModule>(profiles::spheap, dir.path(), "net.gr"), expected);

        const ChildResult run =
            run_child(dir, dir.path(), program, {file.string(), "2"}, "", false);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(mask_clock(run.out), "Sum of distances: " + std::to_string(expected) +
                                           "\nRunning time: T\n" + counter_label +
                                           "not counted by " + baseline.library + "\n");
    }
}

TEST_P(LibraryBaseline, RefusesBadInputAsThePrograms) {
    const Baseline& baseline = GetParam();
    if (!built(baseline.name)) {
        GTEST_SKIP() << baseline.name << " was not built: install " << baseline.package;
    }
    const std::string program = (std::filesystem::path(APSP_BIN_DIR) / baseline.name).string();
    TempDir dir;
    const auto outside = dir.write("outside.gr", "p sp 3 1\na 1 9 1\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{}, exit_usage, "Please provide the network filename"},
        {{(dir.path() / "missing.gr").string(), "1"}, exit_bad_input, "cannot open"},
        {{outside.string(), "1"}, exit_bad_input, "node 9 is outside 0..3"},
        {{outside.string(), "x"}, exit_bad_input, "is not a number"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_child(dir, dir.path(), program, c.args, "", false);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(said.find("Sum of distances"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Built, LibraryBaseline, ::testing::ValuesIn(library_baselines),
                         [](const ::testing::TestParamInfo<Baseline>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace apsp::testing

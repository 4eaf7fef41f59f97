// Each plain-* program against its suite program, the real binaries: on the bundled networks
// and on seeded generated ones (unreachable nodes, zero weights, parallel arcs, self-loops,
// arcs of node 0, weights at and above INF), both must print the same sum and counter over
// two iterations, or both refuse the network with the same message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "test_networks.h"
#include "test_support.h"

namespace apsp {
namespace {

using testing::ChildResult;
using testing::counter_label;
using testing::report_value;
using testing::run_child;
using testing::sum_label;
using testing::TempDir;

// How a suite program takes a network name and an iteration count.
enum class Ask { prompted, arguments, silent };

struct Pair {
    const char* suite;
    Ask ask;
    const char* plain;
};

// Each suite program is paired with its plain-* counterpart. The Ask value tells run_suite how to
// pass the network name and the count 2: after the prompts on standard input, on the command line,
// or as one line read from the layout root.
const Pair pairs[] = {
    {"spheap", Ask::prompted, "plain-spheap"},
    {"bf", Ask::arguments, "plain-bf"},
    {"pape", Ask::prompted, "plain-pape"},
    {"spdial", Ask::prompted, "plain-spdial"},
    {"spdial_trace", Ask::silent, "plain-spdial_trace"},
    {"fwa", Ask::arguments, "plain-fwa"},
    {"fwg", Ask::prompted, "plain-fwg"},
};

// The problem line takes its arc count from arcs.size(), so appended or overwritten arcs are
// always counted. Arcs are written in order and unchanged, including tail or head 0 and weights at
// or above INF, so the programs themselves must deal with them.
std::string network_text(std::int32_t n, const std::vector<Arc>& arcs) {
    std::string text = "p sp " + std::to_string(n) + " " + std::to_string(arcs.size()) + "\n";
    for (const Arc& a : arcs) {
        text += "a " + std::to_string(a.tail) + " " + std::to_string(a.head) + " " +
                std::to_string(a.weight) + "\n";
    }
    return text;
}

// Seeded networks, each with its own awkward feature.
std::vector<std::pair<std::string, std::string>> generated_networks() {
    std::vector<std::pair<std::string, std::string>> nets;
    nets.emplace_back("random.gr", network_text(40, testing::random_arcs(1, 40, 320, 1, 100)));
    nets.emplace_back("sparse.gr", network_text(50, testing::random_arcs(2, 50, 45, 1, 1000)));
    std::vector<Arc> uphill_zero = testing::random_arcs(3, 30, 200, 0, 4, true);
    for (Arc& a : uphill_zero) {
        // A zero weight survives only when tail < head, so every zero-weight arc climbs to a
        // higher node and no zero-weight cycle can form. For example, an arc 5 -> 3 of weight 0
        // becomes weight 1.
        if (a.weight == 0 && a.tail >= a.head) {
            a.weight = 1;  // zero weights only uphill, so no zero-weight cycle
        }
    }
    nets.emplace_back("zero_uphill.gr", network_text(30, uphill_zero));
    // Zero weights here run in both directions, so zero-weight cycles can occur. The bucket
    // programs may refuse this network, which passes as long as both programs refuse it with the
    // same message.
    nets.emplace_back("zero_cycle.gr",
                      network_text(20, testing::random_arcs(4, 20, 120, 0, 3, true)));
    std::vector<Arc> huge = testing::random_arcs(5, 12, 50, 1, 100);
    // Four of the generated arcs keep their endpoints but get weights at, just below or above INF,
    // plus 2147483647.
    huge[3].weight = INF;
    huge[7].weight = 2 * INF;
    huge[11].weight = INF - 1;
    huge[13].weight = 2147483647;
    nets.emplace_back("huge.gr", network_text(12, huge));
    std::vector<Arc> node0 = testing::random_arcs(6, 15, 60, 1, 30, true);
    // The appended arcs use node 0 as tail, as head and as both. They add a zero-weight arc out of
    // node 0 and a self-loop on 7.
    node0.insert(node0.end(), {{0, 3, 1}, {4, 0, 2}, {0, 0, 5}, {0, 9, 0}, {7, 7, 3}});
    nets.emplace_back("node0.gr", network_text(15, node0));
    return nets;
}

class PlainProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The suite programs that prompt or take arguments are started in run/. The silent one and
        // every plain program start in the root, naming inputs/ themselves.
        std::filesystem::copy(APSP_SOURCE_DIR "/inputs", dir.path() / "inputs");
        std::filesystem::create_directory(dir.path() / "run");
        // Written beside the bundled copies, so the directory listing in the test picks up both
        // kinds.
        for (const auto& [name, text] : generated_networks()) {
            dir.write("inputs/" + name, text);
        }
    }

    ChildResult run_suite(const Pair& p, const std::string& name) const {
        const std::string bin = std::string(APSP_BIN_DIR "/") + p.suite;
        switch (p.ask) {
            case Ask::prompted:
                return run_child(dir, dir.path() / "run", bin, {}, name + "\n2\n", false);
            case Ask::arguments:
                return run_child(dir, dir.path() / "run", bin, {name, "2"}, "", false);
            case Ask::silent:
                break;
        }
        // Ask::silent falls out of the switch to here: the silent program reads "name 2" on one
        // line, from the root.
        return run_child(dir, dir.path(), bin, {}, name + " 2\n", false);
    }

    ChildResult run_plain(const Pair& p, const std::string& name) const {
        const std::string bin = std::string(APSP_BIN_DIR "/") + p.plain;
        return run_child(dir, dir.path(), bin, {"inputs/" + name, "2"}, "", false);
    }

    TempDir dir;
};

TEST_F(PlainProgramTest, SumsAndCountersEqualTheSuitePrograms) {
    std::vector<std::string> names;
    // Names come from the folder, so every bundled and generated network is run, in directory
    // order.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "inputs")) {
        names.push_back(entry.path().filename().string());
    }
    // The six generated networks plus the bundled ones; this guards against an empty or partial
    // copy.
    ASSERT_GE(names.size(), 11u);
    int compared = 0;
    for (const Pair& p : pairs) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(p.plain) + " " + name);
            const ChildResult suite = run_suite(p, name);
            const ChildResult plain = run_plain(p, name);
            ASSERT_EQ(plain.status, suite.status) << plain.err << suite.err;
            // A refusal leaves no report, so the sum and counter checks apply only to successful
            // runs.
            if (suite.status != 0) {
                EXPECT_EQ(plain.err, suite.err);  // a refusal before the clock, not a path
                continue;
            }
            ++compared;
            EXPECT_EQ(report_value(plain.out, sum_label), report_value(suite.out, sum_label));
            EXPECT_EQ(report_value(plain.out, counter_label),
                      report_value(suite.out, counter_label));
            EXPECT_NE(report_value(plain.out, counter_label), INT64_MIN);
        }
    }
    // Seven pairs over at least 11 networks give at least 77 runs, so at most 7 refusals are
    // tolerated.
    EXPECT_GE(compared, 70);  // refusals are the bucket programs' few, not the rule
}

TEST_F(PlainProgramTest, ShortReportAndUsage) {
    const ChildResult r =
        run_child(dir, dir.path(), APSP_BIN_DIR "/plain-bf", {"inputs/chain4.gr", "2"}, "", false);
    EXPECT_EQ(r.status, 0);
    // Sum 10 and counter 14 over two iterations. The suite bf prints counter 7 for one iteration
    // on chain4, so the counter adds up across passes.
    EXPECT_EQ(testing::mask_clock(r.out),
              "Sum of distances: 10\nRunning time: T\n"
              "Total number of nontrivial triple comparisons: 14\n");
    const ChildResult usage =
        run_child(dir, dir.path(), APSP_BIN_DIR "/plain-spheap", {"inputs/chain4.gr"}, "", false);
    // With the count missing, plain-spheap stops with status 1.
    EXPECT_EQ(usage.status, 1);
}

}  // namespace
}  // namespace apsp

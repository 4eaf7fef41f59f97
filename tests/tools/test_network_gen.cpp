// apsp-gen: the same options give the same bytes, and the files read back through the
// suite's reader give the requested n, m and arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "harness/reader.h"
#include "tests/tools/tool_test_support.h"
#include "tools/gen/network_gen.h"

namespace apsp::tool_tests {
namespace {

using gen::Family;
using gen::GenOptions;

// Renders the whole file as the tool writes it, comment line included, so two calls compare every
// byte: the header from describe(), the problem line and the arc lines.
std::string text_of(const GenOptions& options) {
    std::ostringstream out;
    gen::write_network(out, gen::generate(options), {"made by: " + gen::describe(options)});
    return out.str();
}

GenOptions random_options(std::int32_t n, std::int64_t m) {
    GenOptions o;
    o.family = Family::random;
    o.nodes = n;
    o.arcs = m;
    return o;
}

GenOptions grid_options(std::int32_t rows, std::int32_t cols) {
    GenOptions o;
    o.family = Family::grid;
    o.rows = rows;
    o.cols = cols;
    return o;
}

GenOptions complete_options(std::int32_t n) {
    GenOptions o;
    o.family = Family::complete;
    o.nodes = n;
    return o;
}

// One generator setting and what a file made from it must hold. With options.parallel copies and
// options.self_loops loops added on top, a file has base_arcs + parallel + self_loops arc lines.
struct GenCase {
    const char* name;
    GenOptions options;
    std::int32_t n;
    std::int64_t base_arcs;  // arcs of the family, before parallel copies and self-loops
};

std::vector<GenCase> gen_cases() {
    std::vector<GenCase> cases;
    cases.push_back({"random sparse", random_options(50, 120), 50, 120});
    cases.push_back({"random dense", random_options(12, 120), 12, 120});
    GenOptions connected = random_options(40, 60);
    connected.connected = true;
    cases.push_back({"random connected", connected, 40, 60});
    cases.push_back({"random one node", random_options(1, 0), 1, 0});
    // Each of the 3 rows has 4 horizontal neighbour pairs, and each of the 5 columns has 2
    // vertical ones. Both directions give 2 * (12 + 10) = 44 arcs on 15 nodes.
    cases.push_back({"grid", grid_options(3, 5), 15, 2 * (3 * 4 + 5 * 2)});
    cases.push_back({"grid one row", grid_options(1, 4), 4, 6});
    // A complete network has n * (n - 1) arcs with no loops: 7 * 6 = 42.
    cases.push_back({"complete", complete_options(7), 7, 42});
    GenOptions extras = random_options(20, 50);
    extras.parallel = 9;
    extras.self_loops = 4;
    extras.zero_fraction = 0.25;
    extras.min_weight = 5;
    extras.max_weight = 9;
    cases.push_back({"random with extras", extras, 20, 50});
    GenOptions heavy = complete_options(4);
    // These weights lie within 647 of the largest int32, so any sum or scaling done in 32 bits
    // while drawing them would show.
    heavy.min_weight = 2147483000;
    heavy.max_weight = 2147483647;
    heavy.seed = 99;
    cases.push_back({"complete, weights at the top of the range", heavy, 4, 12});
    return cases;
}

TEST(NetworkGen, SameOptionsGiveTheSameBytesAndTheSeedChangesThem) {
    for (const GenCase& c : gen_cases()) {
        SCOPED_TRACE(c.name);
        const std::string first = text_of(c.options);
        EXPECT_EQ(first, text_of(c.options));
        GenOptions reseeded = c.options;
        reseeded.seed += 1;
        // A network with fewer than two base arcs (here "random one node", with none) is not
        // required to change under a new seed.
        if (c.base_arcs > 1) {
            EXPECT_NE(first, text_of(reseeded));
        }
    }
}

TEST(NetworkGen, FilesReadBackWithTheRequestedSizeAndArcs) {
    for (const GenCase& c : gen_cases()) {
        SCOPED_TRACE(c.name);
        const GenOptions& o = c.options;
        const gen::GeneratedNetwork network = gen::generate(o);
        // The written text goes through the suite's reader, so the header, the counts and every
        // arc line are checked as a solver would read them.
        const ReadBack back = read_back(text_of(o));

        // The problem line and the reader must agree on every arc line. For "random with extras"
        // that is 50 + 9 + 4 = 63.
        const std::int64_t lines = c.base_arcs + o.parallel + o.self_loops;
        EXPECT_EQ(back.problem.n, c.n);
        EXPECT_EQ(back.problem.m, lines);
        ASSERT_EQ(static_cast<std::int64_t>(back.arcs.size()), lines);
        // The reader's arcs are compared one by one with the generator's, by index, so the writer
        // may neither reorder nor drop any.
        ASSERT_EQ(back.arcs.size(), network.arcs.size());

        std::set<std::pair<std::int32_t, std::int32_t>> pairs;
        std::int64_t self_loops = 0;
        std::int64_t zeros = 0;
        for (std::size_t i = 0; i < back.arcs.size(); ++i) {
            const Arc& arc = back.arcs[i];
            EXPECT_EQ(arc.tail, network.arcs[i].tail);
            EXPECT_EQ(arc.head, network.arcs[i].head);
            EXPECT_EQ(arc.weight, network.arcs[i].weight);
            EXPECT_GE(arc.tail, 1);
            EXPECT_LE(arc.tail, c.n);
            EXPECT_GE(arc.head, 1);
            EXPECT_LE(arc.head, c.n);
            // A zero counts as a planted zero only when the weight range itself excludes 0. Every
            // other weight must fall inside [min_weight, max_weight], e.g. 5..9 for "random with
            // extras".
            if (arc.weight == 0 && o.min_weight > 0) {
                ++zeros;
            } else {
                EXPECT_GE(arc.weight, o.min_weight);
                EXPECT_LE(arc.weight, o.max_weight);
            }
            if (arc.tail == arc.head) {
                ++self_loops;
            } else {
                pairs.insert({arc.tail, arc.head});
            }
        }
        EXPECT_EQ(self_loops, o.self_loops);
        // Without parallel copies every arc joins a pair of its own.
        if (o.parallel == 0) {
            // Loops are left out of the pair set, so distinct (tail, head) pairs must equal the
            // family's arcs. Parallel copies repeat existing pairs, which lets the set come out
            // smaller.
            EXPECT_EQ(static_cast<std::int64_t>(pairs.size()), c.base_arcs);
        } else {
            EXPECT_LE(static_cast<std::int64_t>(pairs.size()), c.base_arcs);
        }
        if (o.zero_fraction > 0) {
            EXPECT_GT(zeros, 0);
            // A share below 1 must leave some weights nonzero. With zero_fraction 0.25 over 63
            // lines, both zero and all are failures.
            EXPECT_LT(zeros, lines);
        } else {
            EXPECT_EQ(zeros, 0);
        }
        // Lines come ordered by tail and head.
        EXPECT_TRUE(
            std::is_sorted(back.arcs.begin(), back.arcs.end(), [](const Arc& a, const Arc& b) {
                // The order is by tail, then by head, and is non-strict, so parallel copies of one
                // pair may sit next to each other.
                return a.tail != b.tail ? a.tail < b.tail : a.head < b.head;
            }));
    }
}

TEST(NetworkGen, GridJoinsExactlyTheNeighboursBothWays) {
    const ReadBack back = read_back(text_of(grid_options(3, 4)));
    std::set<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const Arc& arc : back.arcs) {
        pairs.insert({arc.tail, arc.head});
    }
    for (std::int32_t r = 0; r < 3; ++r) {
        for (std::int32_t c = 0; c < 4; ++c) {
            // Nodes are numbered 1-based row by row. With 4 columns, r = 1, c = 2 gives node 7:
            // its right neighbour is 8 and the one below is 11.
            const std::int32_t v = r * 4 + c + 1;
            if (c + 1 < 4) {
                EXPECT_TRUE(pairs.contains({v, v + 1}) && pairs.contains({v + 1, v})) << v;
            }
            if (r + 1 < 3) {
                EXPECT_TRUE(pairs.contains({v, v + 4}) && pairs.contains({v + 4, v})) << v;
            }
        }
    }
    // Equal sizes mean no (tail, head) pair appears on two lines.
    EXPECT_EQ(pairs.size(), back.arcs.size());
}

TEST(NetworkGen, ConnectedNetworksLetEveryNodeReachEveryNode) {
    for (const std::uint64_t seed : {1, 2, 3}) {
        // A connected random network needs n arcs for its cycle ("cycle needs n arcs" below), so m
        // = n = 30 leaves no arc beyond the cycle.
        GenOptions o = random_options(30, 30);  // the cycle alone
        o.connected = true;
        o.seed = seed;
        const gen::GeneratedNetwork network = gen::generate(o);
        // Along a single cycle through every node, following the out-arcs from node 1 visits
        // all nodes before it returns to 1.
        std::vector<std::int32_t> next(31, 0);
        for (const Arc& arc : network.arcs) {
            EXPECT_EQ(next[static_cast<std::size_t>(arc.tail)], 0) << "two arcs leave " << arc.tail;
            next[static_cast<std::size_t>(arc.tail)] = arc.head;
        }
        std::set<std::int32_t> seen;
        // The walk stops at the first node seen twice, because set::insert reports false for it.
        // On a single Hamiltonian cycle that node is 1, after all 30 nodes.
        for (std::int32_t v = 1; seen.insert(v).second; v = next[static_cast<std::size_t>(v)]) {
        }
        EXPECT_EQ(seen.size(), 30u) << "seed " << seed;
    }
}

TEST(NetworkGen, ZeroShareOfOneMakesEveryWeightZero) {
    GenOptions o = complete_options(5);
    o.zero_fraction = 1;
    for (const Arc& arc : gen::generate(o).arcs) {
        EXPECT_EQ(arc.weight, 0);
    }
}

// The bytes of a fixed seed, so a change of the draws (or of the library under them) shows.
TEST(NetworkGen, PinnedOutputOfFixedSeeds) {
    GenOptions random = random_options(5, 6);
    random.connected = true;
    random.max_weight = 20;
    random.seed = 7;
    EXPECT_EQ(text_of(random),
              "c made by: apsp-gen random --nodes 5 --arcs 6 --connected --min-weight 1 "
              "--max-weight 20 --seed 7\n"
              "p sp 5 6\na 1 2 2\na 2 4 1\na 3 1 7\na 4 5 6\na 5 3 4\na 5 4 15\n");

    // Three nodes give 6 complete arcs, plus 2 parallel copies and 1 self-loop, hence the problem
    // line's m of 9.
    GenOptions complete = complete_options(3);
    complete.zero_fraction = 0.5;
    complete.parallel = 2;
    complete.self_loops = 1;
    complete.max_weight = 9;
    complete.seed = 42;
    EXPECT_EQ(text_of(complete),
              "c made by: apsp-gen complete --nodes 3 --min-weight 1 --max-weight 9 "
              "--zero-weights 0.5 --parallel 2 --self-loops 1 --seed 42\n"
              "p sp 3 9\na 1 2 7\na 1 2 6\na 1 3 7\na 2 1 0\na 2 1 0\na 2 2 2\na 2 3 3\n"
              "a 3 1 6\na 3 2 0\n");
}

TEST(NetworkGen, OptionsThatCannotBeMetAreRefused) {
    struct Case {
        const char* name;
        GenOptions options;
    };
    // min_weight above max_weight leaves no weight to draw.
    GenOptions empty_range = random_options(5, 3);
    empty_range.min_weight = 9;
    empty_range.max_weight = 8;
    GenOptions short_cycle = random_options(10, 5);
    short_cycle.connected = true;
    GenOptions nothing_to_copy = random_options(5, 0);
    nothing_to_copy.parallel = 1;
    GenOptions share = random_options(5, 3);
    share.zero_fraction = 1.5;
    // 50000 * 49999 arc lines exceed 2^31 - 1.
    GenOptions huge = complete_options(50000);  // 2.5e9 arc lines
    // Four nodes have only 4 * 3 = 12 ordered pairs without loops, so 13 distinct arcs cannot
    // exist.
    const Case cases[] = {
        {"more arcs than pairs", random_options(4, 13)},
        {"empty weight range", empty_range},
        {"cycle needs n arcs", short_cycle},
        {"parallel copy of nothing", nothing_to_copy},
        {"zero share above 1", share},
        {"more than 2^31-1 arc lines", huge},
        {"no nodes", random_options(0, 0)},
        {"no rows", grid_options(0, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(gen::generate(c.options), std::invalid_argument) << c.name;
    }
}

// The comment line of a file is a command that makes the file again.
TEST(NetworkGen, CommentLineReproducesTheFile) {
    TempDir dir;
    const std::vector<std::string> args = {
        "random", "--nodes", "30",   "--arcs",       "70", "--zero-weights", "0.1", "--parallel",
        "3",      "--seed",  "1234", "--max-weight", "50"};
    const auto first = run_tool(gen_exe, args, dir.path());
    ASSERT_EQ(first.exit_status, 0) << first.err;
    // The first run wrote to standard output. Its first line is the "c made by:" comment, which is
    // parsed back into arguments.
    const std::string comment = lines_of(first.out).at(0);
    ASSERT_TRUE(comment.starts_with("c made by: apsp-gen ")) << comment;
    std::vector<std::string> again = made_by_arguments(comment);
    // The rerun writes to a file. Since that file must equal the first run's standard output byte
    // for byte, the regenerated comment line must also match.
    again.insert(again.end(), {"-o", "again.gr"});
    const auto second = run_tool(gen_exe, again, dir.path());
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(read_file(dir.path() / "again.gr"), first.out);
}

}  // namespace
}  // namespace apsp::tool_tests

// Large networks in: gzip-compressed files read by both tools, and apsp-gen cut.
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <sstream>

#include "harness/reader.h"
#include "tests/tools/tool_test_support.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

fs::path write_gzip(const TempDir& dir, const std::string& name, const std::string& text) {
    const fs::path file = dir.path() / name;
    gzFile out = gzopen(file.c_str(), "wb");
    gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
    gzclose(out);
    return file;
}

// Parallel arcs 2->4, a self-loop at 4, an arc into 1 from 3, and nodes 5 and 6 apart.
const std::string cut_fixture =
    "c fixture\np sp 6 7\na 1 2 5\na 3 1 7\na 2 4 1\na 4 4 2\na 5 6 3\na 2 4 9\na 3 2 4\n";

// The lines of `text` that are not comments.
std::string body(const std::string& text) {
    std::string kept;
    for (const std::string& line : lines_of(text)) {
        if (!line.starts_with("c")) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST(Cut, KeepsTheFirstNodesReachedEitherWayRenumberedInOrder) {
    TempDir dir;
    const auto plain = dir.write("net.gr", cut_fixture);
    const auto packed = write_gzip(dir, "net.gr.gz", cut_fixture);
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // From 2: neighbours 1 (arc 1->2), then 4; 3 is not needed.
        {{"--nodes", "3", "--center", "2"}, "p sp 3 4\na 2 1 5\na 1 3 1\na 3 3 2\na 1 3 9\n"},
        // From 3 (default order of its arcs: 3->1 first, then 3->2).
        {{"--nodes", "2", "--center", "3"}, "p sp 2 1\na 1 2 7\n"},
        // The default centre is node 1, which reaches 2 and then 3 (arc 3->1) before 4.
        {{"--nodes", "4"}, "p sp 4 6\na 1 2 5\na 3 1 7\na 2 4 1\na 4 4 2\na 2 4 9\na 3 2 4\n"},
        // A self-loop alone is an arc.
        {{"--nodes", "1", "--center", "4"}, "p sp 1 1\na 1 1 2\n"},
        // The same nodes as the first case, numbered in the network's order: 1 2 4.
        {{"--nodes", "3", "--center", "2", "--numbering", "original"},
         "p sp 3 4\na 1 2 5\na 2 3 1\na 3 3 2\na 2 3 9\n"},
    };
    for (const Case& c : cases) {
        for (const fs::path& from : {plain, packed}) {
            std::vector<std::string> args = {"cut", "--from", from.string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"--mode", "breadth-first"});
            SCOPED_TRACE(args[2] + " " + c.args[1]);
            const auto result = run_tool(gen_exe, args, dir.path());
            ASSERT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(body(result.out), c.expected);
            EXPECT_TRUE(result.out.starts_with("c made by: apsp-gen cut --from " + from.string() +
                                               " --nodes " + c.args[1]))
                << result.out;
            // One line: the size, the centre and the share of pairs that reach each other.
            EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
            EXPECT_TRUE(result.err.starts_with("apsp-gen cut: " + c.args[1] + " nodes and "))
                << result.err;
        }
    }
}

TEST(Cut, RefusesWhatCannotBeCutWithOneLineAndNoFile) {
    TempDir dir;
    const auto net = dir.write("net.gr", cut_fixture).string();
    const auto far = dir.write("far.gr", "p sp 3 1\na 1 9 1\n").string();
    const auto none = dir.write("none.gr", "c nothing\n").string();
    const auto co = dir.write("short.co", "p aux sp co 6\nv 1 0 0\n").string();
    std::string packed = read_file(write_gzip(dir, "big.gr.gz", cut_fixture + cut_fixture));
    dir.write("truncated.gr.gz", packed.substr(0, packed.size() - 12));
    packed[packed.size() / 2] ^= 0x55;
    packed[packed.size() / 2 + 1] ^= 0x55;
    dir.write("corrupt.gr.gz", packed);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--from", net, "--nodes", "3", "--center", "0"}, "--center 0 is outside 1..6"},
        {{"--from", net, "--nodes", "3", "--center", "7"}, "--center 7 is outside 1..6"},
        {{"--from", net, "--nodes", "7"}, "--nodes 7 is above the network's n = 6"},
        {{"--from", net, "--nodes", "3", "--center", "-1"}, "--center -1 is outside 1..6"},
        {{"--from", net, "--nodes", "3", "--center", "5", "--mode", "breadth-first"},
         "only 2 nodes are reachable from node 5"},
        {{"--from", net, "--nodes", "2", "--center", "5"},
         "node 5 reaches and is reached from only 1 nodes, fewer than --nodes 2"},
        {{"--from", net, "--nodes", "2", "--center-seed", "1"},
         "--center-seed 1 gave 0 centre(s) in 1000 draws whose piece of 2 nodes fits"},
        {{"--from", net, "--nodes", "1", "--center", "4", "--from-coordinates", co, "--coordinates",
          "c.co"},
         "has no point for node 4"},
        {{"--from", net, "--nodes", "2", "--coordinates", "c.co"},
         "--coordinates and --from-coordinates go together"},
        {{"--from", net, "--nodes", "2", "--from-coordinates", co},
         "--coordinates and --from-coordinates go together"},
        {{"--from", net, "--nodes", "1", "--center", "4", "--from-coordinates", co, "--coordinates",
          "out.gr"},
         "-o and --coordinates name the same file"},
        {{"--from", net, "--nodes", "1", "--center", "4", "--from-coordinates", co, "--coordinates",
          "./out.gr"},
         "-o and --coordinates name the same file"},
        // A piece written over what it is cut from would lose it.
        {{"--from", net, "--nodes", "1", "--center", "4", "--from-coordinates", co, "--coordinates",
          co},
         "--from-coordinates and --coordinates name the same file"},
        {{"--from", net, "--nodes", "2", "-o", "./net.gr"}, "--from and -o name the same file"},
        {{"--from", net, "--nodes", "1", "--center", "5"}, "holds no arc"},
        {{"--from", far, "--nodes", "2"}, "line 2: node 9 is outside 1..3"},
        {{"--from", none, "--nodes", "2"}, "has no problem line"},
        {{"--from", (dir.path() / "truncated.gr.gz").string(), "--nodes", "2"},
         "the gzip data ends early"},
        {{"--from", (dir.path() / "corrupt.gr.gz").string(), "--nodes", "2"}, "corrupt gzip data"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"cut"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.insert(args.end(), {"-o", "out.gr"});
        }
        SCOPED_TRACE(c.message);
        const auto result = run_tool(gen_exe, args, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out.gr"));
        EXPECT_EQ(read_file(net), cut_fixture);
        EXPECT_EQ(read_file(co), "p aux sp co 6\nv 1 0 0\n");
    }
    // Only the files written above: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 7);
}

// Node 1 is two-way with 2, in a one-way loop 1->3->6->1, 2 in a one-way loop 2->4->5->2, and
// 7 two-way with 5; each arc's weight is its line. Search order from 1: 1 2 3 6 4 5 7.
const std::string loops_fixture =
    "c source: a test fixture (ODbL)\np sp 7 10\na 1 2 1\na 2 1 2\na 1 3 3\na 2 4 4\na 4 5 5\n"
    "a 5 2 6\na 3 6 7\na 6 1 8\na 5 7 9\na 7 5 10\n";

TEST(Cut, AStrongPieceHoldsExactlyKNodesThatAllReachEachOther) {
    TempDir dir;
    dir.write("net.gr", loops_fixture);
    std::string points = "p aux sp co 7\n";
    for (int v = 7; v >= 1; --v) {
        points += "v " + std::to_string(v) + " " + std::to_string(10 * v) + " " +
                  std::to_string(-v) + "\n";
    }
    dir.write("net.co", points);
    const struct {
        std::vector<std::string> args;
        std::string expected;  // the piece's lines after the comments
        std::string share;     // of ordered pairs that reach each other
        std::string points;    // the piece's "v" lines
    } cases[] = {
        {{"--nodes", "2"}, "p sp 2 2\na 1 2 1\na 2 1 2\n", "100.0%", "v 1 10 -1\nv 2 20 -2\n"},
        // The region 1 2 3 6 holds four; leaving out 2 keeps the loop through 3 and 6.
        {{"--nodes", "3"},
         "p sp 3 3\na 1 2 3\na 2 3 7\na 3 1 8\n",
         "100.0%",
         "v 1 10 -1\nv 2 30 -3\nv 3 60 -6\n"},
        {{"--nodes", "6"},
         "p sp 6 8\na 1 2 1\na 2 1 2\na 1 3 3\na 2 5 4\na 5 6 5\na 6 2 6\na 3 4 7\na 4 1 8\n",
         "100.0%",
         "v 1 10 -1\nv 2 20 -2\nv 3 30 -3\nv 4 60 -6\nv 5 40 -4\nv 6 50 -5\n"},
        // The same piece in the network's own order: its nodes 1..6 keep their numbers.
        {{"--nodes", "6", "--numbering", "original"},
         "p sp 6 8\na 1 2 1\na 2 1 2\na 1 3 3\na 2 4 4\na 4 5 5\na 5 2 6\na 3 6 7\na 6 1 8\n",
         "100.0%",
         "v 1 10 -1\nv 2 20 -2\nv 3 30 -3\nv 4 40 -4\nv 5 50 -5\nv 6 60 -6\n"},
        // The first three reached: 1 <-> 2, 1 -> 3 and 2 -> 3 only.
        {{"--nodes", "3", "--mode", "breadth-first"},
         "p sp 3 3\na 1 2 1\na 2 1 2\na 1 3 3\n",
         "66.7%",
         "v 1 10 -1\nv 2 20 -2\nv 3 30 -3\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "cut",      "--from", "net.gr",  "--from-coordinates", "net.co", "--coordinates",
            "piece.co", "-o",     "piece.gr"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.expected);
        const auto result = run_tool(gen_exe, args, dir.path());
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const std::string piece = read_file(dir.path() / "piece.gr");
        EXPECT_EQ(body(piece), c.expected);
        EXPECT_NE(result.err.find("reach each other: " + c.share + ";"), std::string::npos)
            << result.err;
        // Both files keep the source's attribution, and the points follow the renumbering.
        const std::string piece_points = read_file(dir.path() / "piece.co");
        for (const std::string& text : {piece, piece_points}) {
            EXPECT_NE(text.find("\nc source: a test fixture (ODbL)\n"), std::string::npos);
        }
        EXPECT_EQ(body(piece_points), "p aux sp co " + c.args[1] + "\n" + c.points);
    }
    // Five cannot be had: every node the loops hold up to the sixth is needed by another.
    const auto five = run_tool(gen_exe, {"cut", "--from", "net.gr", "--nodes", "5"}, dir.path());
    EXPECT_EQ(five.exit_status, 2);
    EXPECT_NE(five.err.find("no strongly connected piece of exactly 5 nodes"), std::string::npos)
        << five.err;
}

TEST(Cut, DrawnCentresAreFixedByTheSeedAndLieApart) {
    TempDir dir;
    ASSERT_EQ(
        run_tool(gen_exe, {"grid", "--rows", "1", "--cols", "200", "-o", "line.gr"}, dir.path())
            .exit_status,
        0);
    std::vector<int> centres;
    for (const char* draw : {"1", "2", "3"}) {
        const std::vector<std::string> args = {"cut", "--from",        "line.gr", "--nodes",
                                               "5",   "--center-seed", "7",       "--center-draw",
                                               draw};
        const auto first = run_tool(gen_exe, args, dir.path());
        ASSERT_EQ(first.exit_status, 0) << first.err;
        EXPECT_EQ(run_tool(gen_exe, args, dir.path()).out, first.out);
        const std::string around = first.err.substr(first.err.find("around node ") + 12);
        centres.push_back(std::stoi(around));
        EXPECT_NE(first.out.find(" --center-seed 7 --center-draw " + std::string(draw) +
                                 " --mode strong\n"),
                  std::string::npos);
    }
    for (std::size_t i = 0; i < centres.size(); ++i) {
        for (std::size_t j = i + 1; j < centres.size(); ++j) {
            EXPECT_GE(std::abs(centres[i] - centres[j]), 20) << centres[i] << " " << centres[j];
        }
    }
}

// Nodes 1..n joined when arcs are followed either way.
bool connected(const std::string& text) {
    std::istringstream in(text);
    NetworkSource source{in, "cut"};
    const ProblemLine problem = read_problem_line(source);
    std::vector<std::int32_t> parent(static_cast<std::size_t>(problem.n) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&parent](std::int32_t v) {
        while (parent[static_cast<std::size_t>(v)] != v) {
            v = parent[static_cast<std::size_t>(v)];
        }
        return v;
    };
    read_arc_lines(source, [&](const Arc& arc) {
        parent[static_cast<std::size_t>(root(arc.tail))] = root(arc.head);
    });
    for (std::int32_t v = 2; v <= problem.n; ++v) {
        if (root(v) != root(1)) {
            return false;
        }
    }
    return true;
}

TEST(Cut, APieceOfALargeGridIsConnectedAndEveryProgramAgreesOnIt) {
    TempDir dir;
    ASSERT_EQ(
        run_tool(gen_exe, {"grid", "--rows", "300", "--cols", "300", "-o", "grid.gr"}, dir.path())
            .exit_status,
        0);
    const auto cut = run_tool(
        gen_exe,
        {"cut", "--from", "grid.gr", "--nodes", "350", "--center", "45150", "-o", "cut.gr"},
        dir.path());
    ASSERT_EQ(cut.exit_status, 0) << cut.err;
    const std::string text = read_file(dir.path() / "cut.gr");
    EXPECT_NE(text.find("\np sp 350 "), std::string::npos);
    EXPECT_TRUE(connected(text));
    const auto compared = run_tool(
        compare_exe, {"-q", "-i", "1", "--bin-dir", bin_dir.string(), "cut.gr"}, dir.path());
    EXPECT_EQ(compared.exit_status, 0) << compared.out << compared.err;
    // The table, then at most a paragraph on a noisy machine.
    const auto lines = lines_of(before_blank_line(compared.out));
    ASSERT_EQ(lines.size(), 2u + 9u) << compared.out;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].ends_with("  yes")) << lines[i];
    }
}

TEST(GzipInput, ACompressedCopyGivesTheSameRowsAndABrokenOneStopsTheRun) {
    TempDir dir;
    ASSERT_EQ(
        run_tool(gen_exe, {"random", "--nodes", "60", "--arcs", "300", "--connected", "-o", "r.gr"},
                 dir.path())
            .exit_status,
        0);
    const std::string text = read_file(dir.path() / "r.gr");
    write_gzip(dir, "r.gr.gz", text);
    const auto result = run_tool(compare_exe,
                                 {"-q", "-i", "2", "-p", "spheap,spdial_trace,pape_batch,fwg",
                                  "--bin-dir", bin_dir.string(), "r.gr", "r.gr.gz"},
                                 dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    // The table, then at most a paragraph on a noisy machine.
    const auto lines = lines_of(before_blank_line(result.out));
    ASSERT_EQ(lines.size(), 2u + 8u);
    // network, n, m, program, iterations, sum, s/iteration, work, peak MiB, agrees: all but the
    // label, the time and the measured peak memory are the same.
    const auto fields = [](std::string line) {
        // A time below the clock's step reads as two words.
        if (const auto at = line.find("below resolution"); at != std::string::npos) {
            line[at + 5] = '-';
        }
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            if (!word.starts_with("[")) {  // the time's interval goes with the time
                words.push_back(word);
            }
        }
        words.erase(words.end() - 2);
        words.erase(words.begin() + 6);
        words.erase(words.begin());
        return words;
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fields(lines[2 + i]), fields(lines[6 + i])) << lines[2 + i] << "\n"
                                                              << lines[6 + i];
        EXPECT_TRUE(lines[6 + i].starts_with("r.gr.gz ")) << lines[6 + i];
    }
    // A folder's .gr.gz files are taken too.
    fs::create_directory(dir.path() / "folder");
    fs::copy(dir.path() / "r.gr.gz", dir.path() / "folder" / "r.gr.gz");
    const auto folder = run_tool(
        compare_exe, {"-q", "-i", "1", "-p", "bf", "--bin-dir", bin_dir.string(), "folder"},
        dir.path());
    EXPECT_EQ(folder.exit_status, 0) << folder.err;
    EXPECT_NE(folder.out.find("r.gr.gz"), std::string::npos);

    const std::string packed = read_file(dir.path() / "r.gr.gz");
    dir.write("cut.gr.gz", packed.substr(0, packed.size() / 2));
    const auto broken =
        run_tool(compare_exe,
                 {"-q", "-i", "1", "-p", "bf", "--bin-dir", bin_dir.string(), "r.gr", "cut.gr.gz"},
                 dir.path());
    EXPECT_EQ(broken.exit_status, 2);
    EXPECT_EQ(broken.err, "apsp-compare: 'cut.gr.gz': the gzip data ends early (truncated file)\n");
    EXPECT_EQ(broken.out, "");  // nothing ran
}

}  // namespace
}  // namespace apsp::tool_tests

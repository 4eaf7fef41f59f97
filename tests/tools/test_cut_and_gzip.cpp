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
    };
    for (const Case& c : cases) {
        for (const fs::path& from : {plain, packed}) {
            std::vector<std::string> args = {"cut", "--from", from.string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            SCOPED_TRACE(args[2] + " " + c.args[1]);
            const auto result = run_tool(gen_exe, args, dir.path());
            ASSERT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(body(result.out), c.expected);
            EXPECT_TRUE(result.out.starts_with("c made by: apsp-gen cut --from " + from.string() +
                                               " --nodes " + c.args[1]))
                << result.out;
            EXPECT_EQ(result.err, "");
        }
    }
    // With the network's coordinates, the piece's come along, renumbered as the piece: from
    // 2, node 1 of the piece is node 2, node 2 is node 1 and node 3 is node 4.
    dir.write("net.co",
              "c places\np aux sp co 6\nv 1 10 -1.5\nv 2 20 -2.5\nv 3 30 -3.5\n"
              "v 4 40 -4.5\nv 5 50 -5.5\nv 6 60 -6.5\n");
    const auto with =
        run_tool(gen_exe,
                 {"cut", "--from", plain.string(), "--nodes", "3", "--center", "2", "--coordinates",
                  "net.co", "-o", "piece.gr", "--coordinates-out", "piece.co"},
                 dir.path());
    ASSERT_EQ(with.exit_status, 0) << with.err;
    EXPECT_EQ(body(read_file(dir.path() / "piece.gr")), cases[0].expected);
    EXPECT_EQ(body(read_file(dir.path() / "piece.co")),
              "p aux sp co 3\nv 1 20 -2.5\nv 2 10 -1.5\nv 3 40 -4.5\n");
}

TEST(Cut, RefusesWhatCannotBeCutWithOneLineAndNoFile) {
    TempDir dir;
    const auto net = dir.write("net.gr", cut_fixture).string();
    const auto far = dir.write("far.gr", "p sp 3 1\na 1 9 1\n").string();
    const auto none = dir.write("none.gr", "c nothing\n").string();
    std::string packed = read_file(write_gzip(dir, "big.gr.gz", cut_fixture + cut_fixture));
    dir.write("truncated.gr.gz", packed.substr(0, packed.size() - 12));
    packed[packed.size() / 2] ^= 0x55;
    packed[packed.size() / 2 + 1] ^= 0x55;
    dir.write("corrupt.gr.gz", packed);
    const auto short_co = dir.write("short.co", "p aux sp co 5\nv 1 0 0\n").string();
    const auto holes_co =
        dir.write("holes.co", "p aux sp co 6\nv 1 0 0\nv 2 0 0\nv 3 0 0\n").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--from", net, "--nodes", "3", "--center", "0"}, "--center 0 is outside 1..6"},
        {{"--from", net, "--nodes", "3", "--center", "7"}, "--center 7 is outside 1..6"},
        {{"--from", net, "--nodes", "7"}, "--nodes 7 is above the network's n = 6"},
        {{"--from", net, "--nodes", "3", "--center", "5"},
         "only 2 nodes are reachable from node 5"},
        {{"--from", net, "--nodes", "1", "--center", "5"}, "holds no arc"},
        {{"--from", far, "--nodes", "2"}, "line 2: node 9 is outside 1..3"},
        {{"--from", none, "--nodes", "2"}, "has no problem line"},
        {{"--from", (dir.path() / "truncated.gr.gz").string(), "--nodes", "2"},
         "the gzip data ends early"},
        {{"--from", (dir.path() / "corrupt.gr.gz").string(), "--nodes", "2"}, "corrupt gzip data"},
        {{"--from", net, "--nodes", "3", "--coordinates-out", "out.co"}, "go together"},
        {{"--from", net, "--nodes", "3", "--coordinates", short_co, "--coordinates-out", "out.co"},
         "coordinates for 5 nodes, the network has 6"},
        {{"--from", net, "--nodes", "3", "--center", "2", "--coordinates", holes_co,
          "--coordinates-out", "out.co"},
         "node 4 has no coordinates"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"cut"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "out.gr"});
        SCOPED_TRACE(c.message);
        const auto result = run_tool(gen_exe, args, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out.gr"));
    }
    // Only the files written above: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 8);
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
    // network, n, m, program, iterations, sum, s/iteration, work, agrees: all but the label and
    // the time are the same.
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

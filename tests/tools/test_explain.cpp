// apsp-compare explain: the per-node work of every search adds up to the counter the real
// program prints, on generated networks of several kinds; the pictures and explain.md come
// out of the numbers; bad input is refused with one line and status 2, and an interrupt
// leaves the files of an earlier run whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>

#include "tests/tools/browser.h"
#include "tests/tools/tool_test_support.h"
#include "tools/compare/explain/layout.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/run/process.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> six = {"spheap", "bf", "pape", "spdial", "fwa", "fwg"};

// The fields of a CSV line; a field in double quotes may hold commas and doubled quotes.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The trace's rows by program: the steps' own rows (one per step) and the arc steps' rows
// ("7.0", "7.1", ...), each as its fields.
struct TraceRows {
    std::map<std::string, std::vector<std::vector<std::string>>> steps;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> arcs;
};

TraceRows trace_rows(const std::string& csv) {
    TraceRows rows;
    const std::vector<std::string> lines = lines_of(csv);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = fields_of(lines[i]);
        if (fields.at(1).find('.') == std::string::npos) {
            rows.steps[fields[0]].push_back(fields);
        } else {
            rows.arcs[fields[0]][fields[1]] = fields;
        }
    }
    return rows;
}

struct WorkRow {
    std::uint64_t scans = 0;
    std::uint64_t work = 0;
};

// work.csv as program -> node -> row.
std::map<std::string, std::map<std::int64_t, WorkRow>> read_work_csv(const fs::path& file) {
    const std::vector<std::string> lines = lines_of(read_file(file));
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.at(0), "program,node,scans,work");
    std::map<std::string, std::map<std::int64_t, WorkRow>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields_of(lines[i]);
        EXPECT_EQ(f.size(), 4u) << lines[i];
        rows[f.at(0)][std::stoll(f.at(1))] = {std::stoull(f.at(2)), std::stoull(f.at(3))};
    }
    return rows;
}

// The work counter each real program prints for one iteration, read from apsp-compare's CSV;
// a program that refuses the network has none.
std::map<std::string, std::int32_t> printed_counters(const TempDir& dir, const fs::path& network) {
    const fs::path csv = dir.path() / "runs.csv";
    std::string programs;
    for (const std::string& p : six) {
        programs += (programs.empty() ? "" : ",") + p;
    }
    const auto result = run_tool(
        compare_exe,
        {network.string(), "-p", programs, "-i", "1", "-r", "1", "-q", "--csv", csv.string()},
        dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::string> lines = lines_of(read_file(csv));
    const std::vector<std::string> header = fields_of(lines.at(0));
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    std::map<std::string, std::int32_t> counters;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields_of(lines[i]);
        if (f.at(column("outcome")) != "ok") {
            continue;
        }
        counters[f.at(column("program"))] =
            static_cast<std::int32_t>(std::stoll(f.at(column("work_per_iteration"))));
    }
    return counters;
}

apsp::compare::ProcessResult explain(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), "explain");
    return run_tool(compare_exe, args, dir.path());
}

fs::path generate(const TempDir& dir, const std::string& name, std::vector<std::string> args) {
    const fs::path file = dir.path() / name;
    args.insert(args.end(), {"-o", file.string()});
    const auto result = run_tool(gen_exe, args, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return file;
}

// The twelve-node network worked by hand in docs/teaching.md.
const std::string hand_network =
    "c twelve nodes in three rows of four, every road both ways\np sp 12 34\n"
    "a 1 2 5\na 2 1 5\na 2 3 4\na 3 2 4\na 3 4 6\na 4 3 6\na 5 6 3\na 6 5 3\na 6 7 7\n"
    "a 7 6 7\na 7 8 2\na 8 7 2\na 9 10 2\na 10 9 2\na 10 11 6\na 11 10 6\na 11 12 6\n"
    "a 12 11 6\na 1 5 4\na 5 1 4\na 2 6 8\na 6 2 8\na 3 7 3\na 7 3 3\na 4 8 2\na 8 4 2\n"
    "a 5 9 6\na 9 5 6\na 6 10 4\na 10 6 4\na 7 11 8\na 11 7 8\na 8 12 5\na 12 8 5\n";

// Over every source, each program's work column adds up, modulo 2^32 and read as the signed
// value the program prints, to the program's own counter; every node has its row.
TEST(Explain, WorkOverAllSourcesAddsUpToEachProgramsPrintedCounter) {
    TempDir dir;
    struct Case {
        std::string name;
        std::vector<std::string> gen;
    };
    const Case cases[] = {
        {"grid.gr", {"grid", "--rows", "9", "--cols", "14", "--seed", "3"}},
        {"road.gr", {"road", "--nodes", "160", "--towns", "3", "--seed", "5"}},
        {"random.gr", {"random", "--nodes", "90", "--arcs", "700", "--seed", "7"}},
        // Zero weights (spdial re-files a node at an equal label and counts it), parallel
        // arcs (Floyd-Warshall keeps the last line) and self-loops.
        {"odd.gr",
         {"random", "--nodes", "60", "--arcs", "400", "--max-weight", "20", "--zero-weights", "0.1",
          "--parallel", "40", "--self-loops", "6", "--seed", "5"}},
        // A cycle of zero-weight arcs, which spdial refuses: explain leaves it out too.
        {"zero-cycle.gr",
         {"random", "--nodes", "60", "--arcs", "400", "--max-weight", "20", "--zero-weights", "0.3",
          "--seed", "11"}},
        {"lifo.gr", {"lifo-hard", "--nodes", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path network = generate(dir, c.name, c.gen);
        const fs::path out = dir.path() / (c.name + ".out");
        const auto result = explain(dir, {network.string(), "--source", "all", "--out",
                                          out.string(), "--gnuplot", "no-such-gnuplot"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const auto rows = read_work_csv(out / "work.csv");
        const std::int64_t n = read_back(read_file(network)).problem.n;
        const std::map<std::string, std::int32_t> counters = printed_counters(dir, network);
        EXPECT_EQ(counters.count("spdial"), c.name == "zero-cycle.gr" ? 0u : 1u)
            << read_file(dir.path() / "runs.csv");
        for (const std::string& program : six) {
            SCOPED_TRACE(program);
            if (counters.count(program) == 0) {
                EXPECT_EQ(rows.count(program), 0u);
                continue;
            }
            ASSERT_EQ(rows.count(program), 1u);
            const auto& nodes = rows.at(program);
            std::uint64_t total = 0;
            for (const auto& [node, row] : nodes) {
                total += row.work;
            }
            EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(total)),
                      counters.at(program));
            EXPECT_EQ(nodes.begin()->first, 1);
            EXPECT_EQ(nodes.rbegin()->first, n);
            EXPECT_EQ(static_cast<std::int64_t>(nodes.size()), n);
        }
    }
}

// From one source the counts agree with what the worst cases are built to make: pape's
// 3 * 2^(K-3) - 1 improvements from node 1 of lifo-hard, bf's (N-1) + C(N,3) from node 1 of
// fifo-hard; the heap search scans each node of a connected grid exactly once.
TEST(Explain, OneSourceCountsMatchTheKnownWorstCasesAndTheHeapsSinglePass) {
    TempDir dir;
    const auto total_work = [](const std::map<std::int64_t, WorkRow>& nodes) {
        std::uint64_t total = 0;
        for (const auto& [node, row] : nodes) {
            total += row.work;
        }
        return total;
    };
    const fs::path lifo = generate(dir, "lifo.gr", {"lifo-hard", "--nodes", "14"});
    ASSERT_EQ(explain(dir, {lifo.string(), "-p", "pape", "--out", "lifo", "--gnuplot", "none"})
                  .exit_status,
              0);
    EXPECT_EQ(total_work(read_work_csv(dir.path() / "lifo" / "work.csv").at("pape")),
              3u * (1u << 11) - 1);

    const fs::path fifo = generate(dir, "fifo.gr", {"fifo-hard", "--nodes", "20"});
    ASSERT_EQ(
        explain(dir, {fifo.string(), "-p", "bf", "--out", "fifo", "--gnuplot", "none"}).exit_status,
        0);
    EXPECT_EQ(total_work(read_work_csv(dir.path() / "fifo" / "work.csv").at("bf")),
              19u + 20u * 19 * 18 / 6);

    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "7", "--cols", "8"});
    ASSERT_EQ(explain(dir, {grid.string(), "-p", "spheap,pape", "--source", "20", "--out", "grid",
                            "--gnuplot", "none"})
                  .exit_status,
              0);
    const auto rows = read_work_csv(dir.path() / "grid" / "work.csv");
    for (const auto& [node, row] : rows.at("spheap")) {
        EXPECT_EQ(row.scans, 1u) << "node " << node;
    }
    std::uint64_t pape_scans = 0;
    for (const auto& [node, row] : rows.at("pape")) {
        pape_scans += row.scans;
    }
    EXPECT_GT(pape_scans, 56u);
}

// With gnuplot: one picture per program (PNG and SVG), the panel and progress.png, on a grid
// (drawn by its made-by line), a road network with its coordinates file, and a network
// without coordinates (a chart); explain.md names the busiest node and its count from the
// numbers in work.csv. A small network (the hand-worked one without coordinates, a 5 x 5
// grid with its two-way pairs of different weights) has every node's number and every arc's
// weight as text in each program's SVG, and a name with markup in it stays text.
TEST(Explain, DrawsEveryPictureAndWritesTheNumbersIntoExplainMd) {
    if (apsp::compare::find_executable("gnuplot").empty()) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    TempDir dir;
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "6", "--cols", "7"});
    const fs::path road =
        generate(dir, "road.gr",
                 {"road", "--nodes", "80", "--coordinates", (dir.path() / "road.co").string()});
    const fs::path random =
        generate(dir, "random.gr", {"random", "--nodes", "40", "--arcs", "200"});
    const fs::path small_grid = generate(dir, "grid5.gr", {"grid", "--rows", "5", "--cols", "5"});
    const fs::path hand = dir.write("<svg onload=alert(1)>&.gr", hand_network);
    struct Case {
        fs::path network;
        std::vector<std::string> programs;
        std::vector<std::string> extra;
        std::string drawn_by;
        bool numbered = false;  // node numbers and arc weights drawn
    };
    const Case cases[] = {
        {grid, {"spheap", "fwa"}, {}, "made-by line (6 rows, 7 columns)"},
        {road, {"pape"}, {"--coordinates", (dir.path() / "road.co").string()}, "coordinates file"},
        {random, {"pape"}, {}, "sorted by scans"},
        {small_grid, {"pape"}, {}, "made-by line (5 rows, 5 columns)", true},
        {hand, {"pape"}, {}, "spread by the number of arcs between them", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network.filename().string());
        const fs::path out = dir.path() / (c.network.stem().string() + "-out");
        std::vector<std::string> args = {
            c.network.string(), "-p", "spheap,pape,fwa", "--source", "3", "--out", out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto result = explain(dir, args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        for (const std::string file :
             {"spheap.png", "spheap.svg", "pape.png", "pape.svg", "fwa.png", "fwa.svg", "panel.png",
              "progress.png", "explain.md", "work.csv"}) {
            EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
            EXPECT_GT(fs::file_size(out / file), 0u) << file;
        }
        const std::string md = read_file(out / "explain.md");
        EXPECT_NE(md.find(c.drawn_by), std::string::npos) << md;
        const auto rows = read_work_csv(out / "work.csv");
        std::int64_t busiest = 0;
        std::uint64_t most = 0;
        for (const auto& [node, row] : rows.at(c.programs.back())) {
            if (row.scans > most) {
                most = row.scans;
                busiest = node;
            }
        }
        EXPECT_NE(md.find("| " + c.programs.back() + " | "), std::string::npos);
        EXPECT_NE(md.find("node " + std::to_string(busiest)), std::string::npos) << md;
        EXPECT_NE(md.find(" | " + std::to_string(most) + " |"), std::string::npos) << md;
        if (c.numbered) {
            // Every "p sp N M" node and every "a TAIL HEAD WEIGHT" weight, from the file.
            std::int64_t n = 0;
            std::vector<std::string> arc_weights;
            for (const std::string& line : lines_of(read_file(c.network))) {
                std::istringstream words(line);
                std::string kind;
                std::string a;
                std::string b;
                std::string w;
                words >> kind >> a >> b >> w;
                n = kind == "p" ? std::stoll(b) : n;
                if (kind == "a") {
                    arc_weights.push_back(w);
                }
            }
            ASSERT_GT(n, 0);
            for (const std::string program : {"spheap", "pape", "fwa"}) {
                SCOPED_TRACE(program);
                const std::string svg = read_file(out / (program + ".svg"));
                for (std::int64_t v = 1; v <= n; ++v) {
                    std::string text = ">";
                    text += std::to_string(v) + "</text>";
                    EXPECT_NE(svg.find(text), std::string::npos) << "node " << v;
                }
                for (const std::string& w : arc_weights) {
                    EXPECT_NE(svg.find(">" + w + "</text>"), std::string::npos) << "weight " << w;
                }
                EXPECT_EQ(svg.find("<svg onload"), std::string::npos);
                if (c.network == hand) {
                    EXPECT_NE(svg.find("&lt;svg onload=alert(1)"), std::string::npos);
                }
            }
        }
        // No scratch file is left beside the pictures (only the record of the set).
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.front() != '.' || name == ".explain-set") << entry.path();
        }
    }
}

// Bad input: one line, status 2, and no file in the output folder.
TEST(Explain, RefusesBadInputWithOneLineAndWritesNothing) {
    TempDir dir;
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "3", "--cols", "4"});
    const auto co = [&](const std::string& name, const std::string& text) {
        return dir.write(name, text).string();
    };
    std::string good_points = "p aux sp co 12\n";
    for (int v = 1; v <= 12; ++v) {
        good_points += "v " + std::to_string(v) + " " + std::to_string(v * 10) + " 5\n";
    }
    dir.write("a-file", "x");
    // A FIFO with no writer: opening it to read would wait for ever.
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"FIFO as the network", {fifo.string()}, "'" + fifo.string() + "': not a regular file"},
        {"FIFO as the network of --trace",
         {fifo.string(), "--trace", "csv"},
         "'" + fifo.string() + "': not a regular file"},
        {"FIFO as the coordinates",
         {grid.string(), "--coordinates", fifo.string()},
         "'" + fifo.string() + "': not a regular file"},
        {"a coordinate of 1.7e308",
         {grid.string(), "--coordinates", co("huge.co", good_points + "v 3 1.7e308 0\n")},
         "coordinate '1.7e308' of node 3 is beyond +-1e15"},
        {"a coordinate of -1.7e308",
         {grid.string(), "--coordinates", co("tiny.co", good_points + "v 3 0 -1.7e308\n")},
         "coordinate '-1.7e308' of node 3 is beyond +-1e15"},
        {"a coordinate just beyond the bound",
         {grid.string(), "--coordinates", co("far.co", good_points + "v 3 1.01e15 0\n")},
         "coordinate '1.01e15' of node 3 is beyond +-1e15"},
        {"missing network", {"no-such.gr"}, "no-such.gr"},
        {"source 0", {grid.string(), "--source", "0"}, "--source 0 is outside 1..12"},
        {"source n + 1", {grid.string(), "--source", "13"}, "--source 13 is outside 1..12"},
        {"source word", {grid.string(), "--source", "first"}, "neither a node number nor 'all'"},
        {"missing coordinates", {grid.string(), "--coordinates", "no-such.co"}, "no-such.co"},
        {"coordinate count",
         {grid.string(), "--coordinates", co("count.co", "p aux sp co 11\nv 1 0 0\n")},
         "coordinates for 11 nodes, the network has 12"},
        {"unknown node",
         {grid.string(), "--coordinates", co("unknown.co", good_points + "v 13 1 1\n")},
         "unknown node 13"},
        {"bad number",
         {grid.string(), "--coordinates",
          co("number.co", "p aux sp co 12\nv 1 0 0\nv 2 1e999 0\n")},
         "bad number '1e999'"},
        {"node twice",
         {grid.string(), "--coordinates", co("twice.co", good_points + "v 3 1 1\n")},
         "node 3 has coordinates twice"},
        {"node without",
         {grid.string(), "--coordinates", co("without.co", "p aux sp co 12\nv 1 0 0\n")},
         "node 2 has no coordinates"},
        {"program twice", {grid.string(), "-p", "bf,bf"}, "names bf twice"},
        {"page for every source",
         {grid.string(), "--html", "--source", "all"},
         "--html plays one source"},
        {"trace for every source",
         {grid.string(), "--trace", "md", "--source", "all"},
         "--trace follows one source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", "out"});
        const auto result = explain(dir, args);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Not even the folder: a refused run leaves none it made.
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
    // A step table only for networks a student works by hand.
    const fs::path big = generate(dir, "big.gr", {"grid", "--rows", "6", "--cols", "6"});
    const auto too_big = explain(dir, {big.string(), "--trace", "md"});
    EXPECT_EQ(too_big.exit_status, 2);
    EXPECT_NE(too_big.err.find("up to 30 nodes; this one has 36"), std::string::npos)
        << too_big.err;
    EXPECT_TRUE(too_big.out.empty());
    // An output folder that cannot be made is refused before the network is read.
    const auto result =
        explain(dir, {"no-such.gr", "--out", (dir.path() / "a-file" / "x").string()});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("cannot create the output folder"), std::string::npos) << result.err;
}

// The output folder holds one run's set: a page and pictures that the previous run wrote (as
// its record of the set names them) go when a newer run does not write them, so that none
// stands beside a newer work.csv. Files the tool did not write stay, even under the names of
// the set: the user's own panel.png or explain.html, and whatever a forged record names.
TEST(Explain, ANewerRunRemovesOnlyTheFilesItsRecordOfTheLastSetNames) {
    TempDir dir;
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "3", "--cols", "4"});
    const auto files_in = [&](const std::string& folder) {
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path() / folder)) {
            left.insert(entry.path().filename().string());
        }
        return left;
    };
    // The user's own files in the folder before explain ever ran there.
    for (const char* mine : {"pape.png", "fwg.svg", "panel.png", "progress.png", "notes.txt"}) {
        dir.write(std::string("out/") + mine, "mine");
    }
    ASSERT_EQ(
        explain(dir, {grid.string(), "-p", "spheap", "--html", "--out", "out", "--gnuplot", "none"})
            .exit_status,
        0);
    EXPECT_EQ(files_in("out"), (std::set<std::string>{".explain-set", "explain.html", "explain.md",
                                                      "fwg.svg", "notes.txt", "panel.png",
                                                      "pape.png", "progress.png", "work.csv"}));
    // A run without --html removes the page the previous run wrote, and nothing of the user's.
    ASSERT_EQ(explain(dir, {grid.string(), "-p", "spheap", "--out", "out", "--gnuplot", "none"})
                  .exit_status,
              0);
    EXPECT_EQ(files_in("out"),
              (std::set<std::string>{".explain-set", "explain.md", "fwg.svg", "notes.txt",
                                     "panel.png", "pape.png", "progress.png", "work.csv"}));
    for (const char* mine : {"pape.png", "fwg.svg", "panel.png", "progress.png", "notes.txt"}) {
        EXPECT_EQ(read_file(dir.path() / "out" / mine), "mine") << mine;
    }
    // A record that names other files (or files elsewhere) removes none of them.
    dir.write("outside.txt", "mine");
    dir.write("out/.explain-set", "# forged\nnotes.txt\n../outside.txt\n" +
                                      (dir.path() / "outside.txt").string() +
                                      "\n/etc/hostname\nwork.csv/..\n");
    ASSERT_EQ(explain(dir, {grid.string(), "-p", "spheap", "--out", "out", "--gnuplot", "none"})
                  .exit_status,
              0);
    EXPECT_EQ(read_file(dir.path() / "out" / "notes.txt"), "mine");
    EXPECT_EQ(read_file(dir.path() / "outside.txt"), "mine");
}

// On a network above the default's limit for Floyd-Warshall, the default programs are the
// four searches, and the note says how to include the others.
TEST(Explain, DefaultLeavesFloydWarshallOutOnLargeNetworks) {
    TempDir dir;
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "45", "--cols", "45"});
    const auto result = explain(dir, {grid.string(), "--out", "out", "--gnuplot", "none"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find("fwa and fwg are left out"), std::string::npos) << result.err;
    const auto rows = read_work_csv(dir.path() / "out" / "work.csv");
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.count("fwa"), 0u);
}

// An interrupt while the count runs ends the tool with status 130; the files an earlier run
// wrote stay as they were and no temporary file is left.
TEST(Explain, AnInterruptLeavesEarlierFilesWhole) {
    TempDir dir;
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "40", "--cols", "40"});
    const std::string earlier = "earlier\n";
    dir.write("out/work.csv", earlier);
    dir.write("out/explain.md", earlier);
    const std::vector<std::string> argv = {compare_exe, "explain",   grid.string(), "-p",
                                           "pape",      "--source",  "all",         "--out",
                                           "out",       "--gnuplot", "none"};
    const fs::path err = dir.path() / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        signal(SIGINT, SIG_DFL);
        const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || chdir(dir.path().c_str()) != 0) {
            _exit(127);
        }
        dup2(log, STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Once the tool catches SIGINT it is past its start; the count of every source then takes
    // tens of seconds.
    for (int i = 0; i < 30000 && !catches_signal(pid, SIGINT); ++i) {
        usleep(1000);
    }
    usleep(200000);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << read_file(err);
    EXPECT_EQ(read_file(dir.path() / "out" / "work.csv"), earlier);
    EXPECT_EQ(read_file(dir.path() / "out" / "explain.md"), earlier);
    for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// A link or a FIFO planted at a name of the set is replaced, never followed or opened: the
// file a link names keeps its text, a FIFO does not block the run, and each name holds the
// tool's own file afterwards.
TEST(Explain, LinksAndFifosPlantedAtTheSetsNamesAreReplacedNotFollowed) {
    TempDir dir;
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "3", "--cols", "4"});
    for (const std::string name : {"work.csv", "explain.md", "explain.html", ".explain-set"}) {
        for (const bool link : {true, false}) {
            SCOPED_TRACE(name + (link ? " as a link" : " as a FIFO"));
            const fs::path out = dir.path() / "out";
            fs::remove_all(out);
            fs::create_directory(out);
            const fs::path victim = dir.write("victim.txt", "the user's own text\n");
            if (link) {
                fs::create_symlink(victim, out / name);
            } else {
                ASSERT_EQ(mkfifo((out / name).c_str(), 0600), 0);
            }
            // A FIFO that blocked the run would be met by this limit, not by the test's end.
            const auto result =
                apsp::compare::run_process(compare_exe,
                                           {"explain", grid.string(), "-p", "spheap", "--html",
                                            "--out", out.string(), "--gnuplot", "none"},
                                           "", dir.path().string(), 30);
            ASSERT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(read_file(victim), "the user's own text\n");
            struct stat standing {};
            ASSERT_EQ(lstat((out / name).c_str(), &standing), 0);
            EXPECT_TRUE(S_ISREG(standing.st_mode));
            EXPECT_GT(standing.st_size, 0);
        }
    }
}

// SIGINT, SIGTERM and SIGHUP end explain within moments while it counts one source (for the
// files or for the page) or every source: status 130, nothing written, no earlier file
// touched.
TEST(Explain, StopSignalsEndALongCountAtOnce) {
    TempDir dir;
    // From a corner of a 160 x 160 grid the stack search alone takes about 10^9 scans, and
    // the queue from every source some 10^9 more: minutes, where a stop is heard within 65536
    // scans.
    const fs::path grid = generate(dir, "grid.gr", {"grid", "--rows", "160", "--cols", "160"});
    struct Case {
        int signal;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {SIGINT, {grid.string(), "-p", "pape", "--gnuplot", "none"}},
        {SIGTERM, {grid.string(), "-p", "pape", "--html", "--gnuplot", "none"}},
        {SIGHUP, {grid.string(), "-p", "bf", "--source", "all", "--gnuplot", "none"}},
    };
    dir.write("out/work.csv", "earlier\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal) + std::string(" ") + c.args[4]);
        std::vector<std::string> argv = {compare_exe, "explain"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"--out", "out"});
        const fs::path out_file = dir.path() / "stdout.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> args;
            for (const std::string& arg : argv) {
                args.push_back(const_cast<char*>(arg.c_str()));
            }
            args.push_back(nullptr);
            const int log = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log < 0 || chdir(dir.path().c_str()) != 0) {
                _exit(127);
            }
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            execv(args[0], args.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 30000 && !catches_signal(pid, c.signal); ++i) {
            usleep(1000);
        }
        // Past reading the network and into the count (which takes minutes on its own).
        usleep(500000);
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        // The promise is a second; the bound leaves room for a loaded machine.
        EXPECT_LT(seconds, 10) << read_file(out_file);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130) << read_file(out_file);
        EXPECT_NE(read_file(out_file).find("interrupted; nothing was written"), std::string::npos)
            << read_file(out_file);
        EXPECT_EQ(read_file(out_file).find("program,step"), std::string::npos);
        EXPECT_EQ(read_file(dir.path() / "out" / "work.csv"), "earlier\n");
    }
}

// What the page or the count cannot hold is refused before any work, with the bound in the
// message: a page of more nodes than a browser opens, a count that needs more memory than
// there is.
TEST(Explain, RefusesUpFrontWhatThePageOrTheMemoryCannotHold) {
    TempDir dir;
    dir.write("million.gr", "p sp 1000000 1\na 1 2 3\n");
    dir.write("arcs.gr", [] {
        std::string text = "p sp 1000 400001\n";
        for (int i = 0; i < 400001; ++i) {
            text += "a " + std::to_string(i % 1000 + 1) + " " + std::to_string((i * 7) % 1000 + 1) +
                    " 1\n";
        }
        return text;
    }());
    dir.write("huge.gr", "p sp 2000000000 1\na 1 2 3\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"million.gr", "--html"},
         "--html plays networks of up to 100000 nodes and 400000 arcs (a larger page does not "
         "open in a browser); million.gr has 1000000 nodes and 1 arcs"},
        {{"arcs.gr", "--html", "-p", "spheap"}, "arcs.gr has 1000 nodes and 400001 arcs"},
        {{"huge.gr"}, "huge.gr (n = 2000000000, 1 arcs) needs about "},
        {{"million.gr", "-p", "fwa"}, "million.gr (n = 1000000, 1 arcs) needs about 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", "out", "--gnuplot", "none"});
        const auto started = std::chrono::steady_clock::now();
        const auto result = explain(dir, args);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                  20);
        EXPECT_EQ(result.exit_status, 2) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

// ---- the page that plays a search, and the step table ------------------------------------

// The data block of explain.html.
nlohmann::json page_data(const fs::path& page) {
    const std::string html = read_file(page);
    const std::string open = "<script type=\"application/json\" id=\"data\">";
    const std::size_t from = html.find(open);
    EXPECT_NE(from, std::string::npos);
    const std::size_t to = html.find("</script>", from);
    return nlohmann::json::parse(html.substr(from + open.size(), to - from - open.size()));
}

// A network without coordinates of up to 30 nodes is spread by the number of arcs between its
// nodes: no two nodes near one spot, every arc short, node 1 towards the top left; and the
// page draws it where the pictures do (its y downwards).
TEST(ExplainPage, SmallNetworksWithoutCoordinatesAreSpreadAlikeOnThePageAndInThePictures) {
    using apsp::compare::explain::Layout;
    const auto arcs_of = [](const std::string& text) {
        std::vector<Arc> arcs;
        for (const std::string& line : lines_of(text)) {
            std::istringstream words(line);
            std::string kind;
            Arc a;
            if (words >> kind && kind == "a" && words >> a.tail >> a.head >> a.weight) {
                arcs.push_back(a);
            }
        }
        return arcs;
    };
    std::string grid = "p sp 25 80\n";
    std::string star = "p sp 20 19\n";
    std::string path = "p sp 30 29\n";
    for (int v = 1; v <= 25; ++v) {
        for (const int w : {v + 1, v + 5}) {
            if (w <= 25 && (w == v + 5 || v % 5 != 0)) {
                grid += "a " + std::to_string(v) + " " + std::to_string(w) + " 7\n";
                grid += "a " + std::to_string(w) + " " + std::to_string(v) + " 9\n";
            }
        }
    }
    for (int v = 2; v <= 30; ++v) {
        star += v <= 20 ? "a 1 " + std::to_string(v) + " 1\n" : "";
        path += "a " + std::to_string(v - 1) + " " + std::to_string(v) + " 1\n";
    }
    const struct {
        const char* name;
        std::int32_t n;
        std::string network;
    } cases[] = {
        {"hand", 12, hand_network}, {"grid", 25, grid},           {"star", 20, star},
        {"path", 30, path},         {"no arcs", 8, "p sp 8 0\n"}, {"one node", 1, "p sp 1 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Arc> arcs = arcs_of(c.network);
        const Layout layout = apsp::compare::explain::sketch_layout(c.n, arcs);
        ASSERT_EQ(layout.x.size(), static_cast<std::size_t>(c.n) + 1);
        const auto distance = [&](std::int32_t a, std::int32_t b) {
            return std::hypot(layout.x[a] - layout.x[b], layout.y[a] - layout.y[b]);
        };
        for (std::int32_t a = 1; a <= c.n; ++a) {
            for (std::int32_t b = a + 1; b <= c.n; ++b) {
                EXPECT_GT(distance(a, b), 0.4) << a << " and " << b;
            }
        }
        for (const Arc& a : arcs) {
            EXPECT_LT(distance(a.tail, a.head), 1.6) << a.tail << "->" << a.head;
        }
        if (c.n > 1) {
            EXPECT_LE(layout.x[1], 0);
            EXPECT_GE(layout.y[1], 0);
        }
        TempDir dir;
        dir.write("net.gr", c.network);
        const auto result =
            explain(dir, {"net.gr", "-p", "spheap", "--html", "--gnuplot", "none", "--out", "out"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const nlohmann::json data = page_data(dir.path() / "out" / "explain.html");
        EXPECT_NE(data.at("layout").get<std::string>().find("spread by the number of arcs"),
                  std::string::npos);
        for (std::int32_t v = 1; v <= c.n; ++v) {
            EXPECT_NEAR(data.at("x").at(v).get<double>(), layout.x[v], 1e-9);
            EXPECT_NEAR(data.at("y").at(v).get<double>(), -layout.y[v], 1e-9);
        }
    }
}

struct Replayed {
    std::vector<std::int64_t> labels;
    std::uint64_t work = 0;
    std::uint64_t scans = 0;
};

// One program's steps and frames played from the start, as the page plays them.
Replayed replay(const nlohmann::json& p) {
    Replayed r;
    r.labels = p["start"].get<std::vector<std::int64_t>>();
    const auto taken = p["taken"].get<std::vector<std::int64_t>>();
    const auto first = p["first"].get<std::vector<std::size_t>>();
    const auto relax = p["relax"].get<std::vector<std::int64_t>>();
    const auto added = p["added"].get<std::vector<std::uint64_t>>();
    const auto passed = p["passed"].get<std::vector<int>>();
    for (std::size_t i = 0; i < taken.size(); ++i) {
        r.work += added[i];
        r.scans += passed[i] ? 0 : 1;
        for (std::size_t e = first[i]; e < first[i + 1]; ++e) {
            EXPECT_EQ(r.labels[static_cast<std::size_t>(relax[3 * e])], relax[3 * e + 1]);
            r.labels[static_cast<std::size_t>(relax[3 * e])] = relax[3 * e + 2];
        }
    }
    for (const auto& frame : p["frames"]) {
        const auto nodes = frame["nodes"].get<std::vector<std::int64_t>>();
        for (std::size_t e = 0; e < nodes.size(); e += 5) {
            r.labels[static_cast<std::size_t>(nodes[e])] = nodes[e + 1];
        }
        r.work = frame["work"];
    }
    if (!p["frames"].empty()) {
        r.scans = p["steps"];  // frames keep no count of the steps between them
    }
    return r;
}

// Distances from `source` by a plain 64-bit Dijkstra; INF for no path.
std::vector<std::int64_t> distances_from(const ReadBack& network, std::int32_t source) {
    const auto n = static_cast<std::size_t>(network.problem.n);
    std::vector<std::int64_t> d(n + 1, INF);
    std::vector<char> done(n + 1, 0);
    d[static_cast<std::size_t>(source)] = 0;
    for (;;) {
        std::size_t u = 0;
        for (std::size_t v = 0; v <= n; ++v) {
            if (!done[v] && d[v] < INF && (u == 0 || d[v] < d[u])) {
                u = v;
            }
        }
        if (u == 0) {
            return d;
        }
        done[u] = 1;
        for (const Arc& a : network.arcs) {
            if (static_cast<std::size_t>(a.tail) == u) {
                d[static_cast<std::size_t>(a.head)] =
                    std::min(d[static_cast<std::size_t>(a.head)], d[u] + a.weight);
            }
        }
    }
}

// The page's data played to its end gives the distances from the source and each program's
// work and scans in work.csv for that source, on a grid, a road-like network, a piece of the
// real city (when its data is at hand) and lifo-hard, whose stack search runs past the steps
// the page keeps whole into frames.
TEST(ExplainPage, PlayedToTheEndItGivesTheDistancesAndWorkCsvsCounts) {
    TempDir dir;
    struct Case {
        std::string name;
        std::vector<std::string> gen;
        std::vector<std::string> explain;
    };
    std::vector<Case> cases = {
        {"grid.gr", {"grid", "--rows", "9", "--cols", "11", "--seed", "4"}, {"--source", "7"}},
        {"road.gr",
         {"road", "--nodes", "150", "--towns", "3", "--seed", "2", "--coordinates",
          (dir.path() / "road.co").string()},
         {"--coordinates", (dir.path() / "road.co").string()}},
        {"lifo.gr", {"lifo-hard", "--nodes", "19"}, {"-p", "pape,spheap"}},
    };
    const fs::path city = fs::path(APSP_SOURCE_DIR) / "data" / "gothenburg-2016.geojson";
    if (fs::exists(city)) {
        const auto imported = run_tool(
            gen_exe, {"import", city.string(), "-o", "city.gr", "--coordinates", "city.co"},
            dir.path());
        ASSERT_EQ(imported.exit_status, 0) << imported.err;
        cases.push_back({"piece.gr",
                         {"cut", "--from", "city.gr", "--from-coordinates", "city.co", "-n", "300",
                          "--center", "6485", "--coordinates", "piece.co"},
                         {"--coordinates", "piece.co", "-p", "spheap,bf,pape,spdial"}});
    } else {
        std::cout << "[   NOTE   ] no piece of the real city: " << city
                  << " is missing (tools/setup data)\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path network = generate(dir, c.name, c.gen);
        std::vector<std::string> args = {network.string(), "--html",    "--out",
                                         c.name + ".out",  "--gnuplot", "none"};
        args.insert(args.end(), c.explain.begin(), c.explain.end());
        const auto result = explain(dir, args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const fs::path out = dir.path() / (c.name + ".out");
        const nlohmann::json data = page_data(out / "explain.html");
        const auto rows = read_work_csv(out / "work.csv");
        const ReadBack arcs = read_back(read_file(network));
        const std::vector<std::int64_t> expected =
            distances_from(arcs, data["source"].get<std::int32_t>());
        ASSERT_EQ(data["programs"].size(), rows.size());
        bool frames = false;
        for (const nlohmann::json& p : data["programs"]) {
            const std::string program = p["program"];
            SCOPED_TRACE(program);
            const Replayed played = replay(p);
            std::uint64_t work = 0;
            std::uint64_t scans = 0;
            for (const auto& [node, row] : rows.at(program)) {
                work += row.work;
                scans += row.scans;
            }
            EXPECT_EQ(played.work, work);
            EXPECT_EQ(p["work"].get<std::uint64_t>(), work);
            EXPECT_EQ(played.scans, scans);
            for (std::size_t v = 1; v < expected.size(); ++v) {
                EXPECT_EQ(played.labels[v], expected[v]) << "node " << v;
            }
            frames = frames || !p["frames"].empty();
        }
        EXPECT_EQ(frames, c.name == "lifo.gr");
    }
}

// The step table of the twelve-node network is the one worked by hand in docs/teaching.md:
// after each step, the node taken out, the labels it lowered, the work counter, the heap in
// the order it gives its nodes up, and every label with its predecessor.
// The step table of the twelve-node network is the one worked by hand in docs/teaching.md:
// after each step, the node taken out, the labels it lowered, the work counter, the heap in
// the order it gives its nodes up, and every label with its predecessor. Before each step's
// own row come its arc steps, one arc at a time with the line of the pseudocode and the
// caption, the last of them at the state the step's row gives.
TEST(ExplainPage, TraceOfTheHandWorkedNetwork) {
    TempDir dir;
    dir.write("hand.gr", hand_network);
    const auto result = explain(dir, {"hand.gr", "--trace", "csv", "-p", "spheap"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::string> lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "program,step,taken,changed,work,container,line,caption,1,2,3,4,5,6,7,8,9,10,11,12");
    const auto take = [](int node, int label) {
        return ",3,\"take out node " + std::to_string(node) + ", the least label in the heap: d(" +
               std::to_string(node) + ") = " + std::to_string(label) + "\",";
    };
    const std::vector<std::string> expected = {
        "spheap,0,,,0,1:0,1,\"d(1) = 0, every other label \u221e; 1 waits in the heap\",0,inf,inf,"
        "inf,inf,inf,inf,inf,inf,inf,inf,inf",
        "spheap,1,1,2:inf->5 5:inf->4,2,5:4 2:5" + take(1, 0) +
            "0,5 (1),inf,inf,4 (1),inf,inf,inf,inf,inf,inf,inf",
        "spheap,2,5,6:inf->7 9:inf->10,4,2:5 6:7 9:10" + take(5, 4) +
            "0,5 (1),inf,inf,4 (1),7 (5),inf,inf,10 (5),inf,inf,inf",
        "spheap,3,2,3:inf->9,5,6:7 3:9 9:10" + take(2, 5) +
            "0,5 (1),9 (2),inf,4 (1),7 (5),inf,inf,10 (5),inf,inf,inf",
        "spheap,4,6,7:inf->14 10:inf->11,7,3:9 9:10 10:11 7:14" + take(6, 7) +
            "0,5 (1),9 (2),inf,4 (1),7 (5),14 (6),inf,10 (5),11 (6),inf,inf",
        "spheap,5,3,4:inf->15 7:14->12,9,9:10 10:11 7:12 4:15" + take(3, 9) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),inf,10 (5),11 (6),inf,inf",
        "spheap,6,9,,9,10:11 7:12 4:15" + take(9, 10) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),inf,10 (5),11 (6),inf,inf",
        "spheap,7,10,11:inf->17,10,7:12 4:15 11:17" + take(10, 11) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),inf,10 (5),11 (6),17 (10),inf",
        "spheap,8,7,8:inf->14,11,8:14 4:15 11:17" + take(7, 12) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),14 (7),10 (5),11 (6),17 (10),inf",
        "spheap,9,8,12:inf->19,12,4:15 11:17 12:19" + take(8, 14) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),14 (7),10 (5),11 (6),17 (10),19 (8)",
        "spheap,10,4,,12,11:17 12:19" + take(4, 15) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),14 (7),10 (5),11 (6),17 (10),19 (8)",
        "spheap,11,11,,12,12:19" + take(11, 17) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),14 (7),10 (5),11 (6),17 (10),19 (8)",
        "spheap,12,12,,12," + take(12, 19) +
            "0,5 (1),9 (2),15 (3),4 (1),7 (5),12 (3),14 (7),10 (5),11 (6),17 (10),19 (8)",
    };
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
        if (line.starts_with("spheap,") && fields_of(line).at(1).find('.') == std::string::npos) {
            steps.push_back(line);
        }
    }
    EXPECT_EQ(steps, expected);
    // Step 5 arc by arc: node 3 taken out, then its arcs in file order, one lowering 7's label
    // from 14 to 12.
    const std::string labels_before =
        ",0,5 (1),9 (2),inf,4 (1),7 (5),14 (6),inf,10 (5),11 (6),inf,inf";
    const std::vector<std::string> step5 = {
        "spheap,5.0,3,,7,9:10 10:11 7:14" + take(3, 9).substr(0, take(3, 9).size() - 1) +
            labels_before,
        "spheap,5.1,3,,7,9:10 10:11 7:14,5,\"d(3) + w(3,2) = 9 + 4 = 13 > 5: no change\"" +
            labels_before,
        "spheap,5.2,3,4:inf->15,8,9:10 10:11 7:14 4:15,6,\"d(3) + w(3,4) = 9 + 6 = 15 < \u221e: "
        "label of 4 lowered to 15, predecessor 3; 4 goes into the heap\",0,5 (1),9 (2),15 (3),4 "
        "(1),7 (5),14 (6),inf,10 (5),11 (6),inf,inf",
        "spheap,5.3,3,7:14->12,9,9:10 10:11 7:12 4:15,6,\"d(3) + w(3,7) = 9 + 3 = 12 < 14: label "
        "of 7 lowered to 12, predecessor 3; 7 goes into the heap\",0,5 (1),9 (2),15 (3),4 (1),7 "
        "(5),12 (3),inf,10 (5),11 (6),inf,inf",
    };
    const auto at = std::find(lines.begin(), lines.end(), step5[0]);
    ASSERT_NE(at, lines.end()) << result.out;
    EXPECT_EQ(std::vector<std::string>(at, at + 4), step5);
    // Every step's last arc row ends where the step's own row does: work, container, labels.
    const TraceRows rows = trace_rows(result.out);
    for (std::size_t step = 1; step < rows.steps.at("spheap").size(); ++step) {
        const std::vector<std::string>& own = rows.steps.at("spheap")[step];
        std::vector<std::string> last;
        for (int a = 0;
             rows.arcs.at("spheap").count(std::to_string(step) + "." + std::to_string(a)) > 0;
             ++a) {
            last = rows.arcs.at("spheap").at(std::to_string(step) + "." + std::to_string(a));
        }
        ASSERT_FALSE(last.empty()) << "step " << step;
        EXPECT_EQ(last[4], own[4]) << "step " << step;
        EXPECT_EQ(last[5], own[5]) << "step " << step;
        EXPECT_EQ(std::vector<std::string>(last.begin() + 8, last.end()),
                  std::vector<std::string>(own.begin() + 8, own.end()))
            << "step " << step;
    }
}

// What the page shows after `#step=N`, left by its script as JSON in #state; Chromium prints
// the page as it stands after its scripts ran.
nlohmann::json page_state(const std::string& chromium, const fs::path& page, const std::string& at,
                          std::string& dom) {
    const auto shown =
        run_tool(chromium,
                 {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-extensions", "--dump-dom", "file://" + page.string() + "#" + at},
                 page.parent_path());
    dom = shown.out;
    const std::string open = "<pre id=\"state\">";
    const std::size_t from = dom.find(open);
    const std::size_t to = dom.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos || to == from + open.size()) {
        ADD_FAILURE() << "no state in the page at " << at << ": " << shown.err;
        return nlohmann::json::object();
    }
    std::string text = dom.substr(from + open.size(), to - from - open.size());
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (std::size_t at_entity = 0;
             (at_entity = text.find(entity, at_entity)) != std::string::npos;) {
            text.replace(at_entity, entity.size(), c);
            at_entity += c.size();
        }
    }
    return nlohmann::json::parse(text);
}

std::string with_inf(std::string text) {
    for (std::size_t at = 0; (at = text.find("\u221e", at)) != std::string::npos;) {
        text.replace(at, 3, "inf");
    }
    return text;
}

// A step redraws only the nodes whose state changed: the page walked step by step (300 steps
// forward on a grid where the stack takes nodes again and again, then 20 back) shows, pixel
// for pixel, what the page draws whole at that step (after a resize, which redraws all).
TEST(ExplainPageInBrowser, StepsDrawnOneByOneLookAsTheStepDrawnWhole) {
    const std::string chromium = find_chromium();
    REQUIRE_TOOL(!chromium.empty(), "Chromium is not installed, so explain.html is not opened");
    TempDir dir;
    generate(dir, "grid.gr", {"grid", "--rows", "12", "--cols", "12"});
    const auto made = explain(
        dir, {"grid.gr", "--html", "-p", "spheap,pape", "--out", "page", "--gnuplot", "none"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    std::string html = read_file(dir.path() / "page" / "explain.html");
    const std::string policy = "script-src 'nonce-";
    const std::size_t at = html.find(policy) + policy.size();
    const std::string nonce = html.substr(at, html.find('\'', at) - at);
    const std::string walk =
        "<script nonce=\"" + nonce +
        "\">(function () {"
        "var $ = function (id) { return document.getElementById(id); };"
        "var pixels = function () { return Array.prototype.map.call("
        "document.querySelectorAll('canvas.map'), function (c) { return c.toDataURL(); }).join(); "
        "};"
        "for (var i = 0; i < 300; i++) $('forward').click();"
        "for (var j = 0; j < 20; j++) $('back').click();"
        "var walked = pixels();"
        "window.dispatchEvent(new Event('resize'));"
        "document.title = (walked === pixels() ? 'same at ' : 'differs at ') + "
        "$('position').textContent; })();</script>\n";
    html.insert(html.rfind("</body>"), walk);
    dir.write("page/walked.html", html);
    const auto shown = run_tool(
        chromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
         "--dump-dom", "file://" + (dir.path() / "page" / "walked.html").string()},
        dir.path());
    const std::size_t from = shown.out.find("<title>");
    ASSERT_NE(from, std::string::npos) << shown.err;
    EXPECT_EQ(shown.out.substr(from + 7, shown.out.find("</title>") - from - 7),
              "same at step 280 of 11680");
}

// The page in headless Chromium, opened from disk: after N steps every panel shows the
// labels, predecessors, container and work counter of `explain --trace`'s line N (the heap,
// the stack and Floyd-Warshall side by side, each at its own last step once finished); a
// click's path reads from the predecessors; a network and a coordinates file named with
// markup show as text and run nothing, and the page's own script runs under its policy.
TEST(ExplainPageInBrowser, ShowsTheTracesStepsAndRunsNoName) {
    const std::string chromium = find_chromium();
    REQUIRE_TOOL(!chromium.empty(), "Chromium is not installed, so explain.html is not opened");
    TempDir dir;
    const std::string network = "<img src=x onerror=document.title='pwned'>.gr";
    const std::string coordinates = "<svg onload=alert(1)>.co";
    dir.write(network, hand_network);
    std::string places = "p aux sp co 12\n";
    for (int v = 1; v <= 12; ++v) {
        places += "v " + std::to_string(v) + " " + std::to_string((v - 1) % 4) + " " +
                  std::to_string(-((v - 1) / 4)) + "\n";
    }
    dir.write(coordinates, places);
    const auto made = explain(dir, {network, "--coordinates", coordinates, "--html", "-p",
                                    "spheap,pape,fwa", "--out", "page", "--gnuplot", "none"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const auto traced = explain(dir, {network, "--trace", "csv", "-p", "spheap,pape,fwa"});
    ASSERT_EQ(traced.exit_status, 0) << traced.err;
    std::map<std::string, std::vector<std::vector<std::string>>> trace =
        trace_rows(traced.out).steps;
    ASSERT_EQ(trace["spheap"].size(), 13u);
    ASSERT_EQ(trace["pape"].size(), 28u);
    ASSERT_EQ(trace["fwa"].size(), 13u);

    const fs::path page = dir.path() / "page" / "explain.html";
    for (const int n : {0, 3, 9, 12, 20, 27}) {
        SCOPED_TRACE("step " + std::to_string(n));
        std::string dom;
        const nlohmann::json state = page_state(chromium, page, "step=" + std::to_string(n), dom);
        ASSERT_EQ(state["panels"].size(), 3u) << dom.substr(0, 2000);
        for (const nlohmann::json& panel : state["panels"]) {
            const std::string program = panel["program"];
            SCOPED_TRACE(program);
            const auto& lines = trace[program];
            const std::size_t step = std::min<std::size_t>(n, lines.size() - 1);
            const std::vector<std::string>& line = lines[step];
            EXPECT_EQ(panel["step"], step);
            EXPECT_EQ(std::to_string(panel["work"].get<std::uint64_t>()), line[4]);
            EXPECT_EQ(with_inf(panel["container"]), line[5]);
            std::vector<std::string> cells;
            for (const auto& cell : panel["cells"]) {
                cells.push_back(with_inf(cell));
            }
            EXPECT_EQ(cells, std::vector<std::string>(line.begin() + 8, line.end()));
            // A node is drawn as waiting exactly when it stands in the heap or stack.
            if (program != "fwa") {
                std::set<int> waiting;
                for (std::size_t v = 0; v < 12; ++v) {
                    if (panel["states"][v] == 1) {
                        waiting.insert(static_cast<int>(v) + 1);
                    }
                }
                std::set<int> contained;
                std::istringstream entries(line[5]);
                for (std::string entry; entries >> entry;) {
                    contained.insert(std::stoi(entry.substr(0, entry.find(':'))));
                }
                EXPECT_EQ(waiting, contained);
            }
        }
        // The names are text: no element made of them, no script of them run.
        EXPECT_EQ(dom.find("<img"), std::string::npos);
        EXPECT_EQ(dom.find("<svg"), std::string::npos);
        EXPECT_NE(dom.find("&lt;img src=x onerror"), std::string::npos);
        EXPECT_NE(dom.find("&lt;svg onload=alert(1)&gt;.co"), std::string::npos);
        EXPECT_EQ(dom.find("<title>pwned"), std::string::npos);
    }
    // A picked node: its label now, its final distance and where its path comes from.
    std::string dom;
    const nlohmann::json picked = page_state(chromium, page, "step=9&pick=12", dom);
    EXPECT_NE(
        picked["picked"].get<std::string>().find("spheap: label 19 now, final 19, reached from 8"),
        std::string::npos)
        << picked["picked"];
    const std::string pape_at_9 = trace["pape"][9][8 + 11];  // node 12's cell: "L (P)"
    EXPECT_NE(picked["picked"].get<std::string>().find(
                  "pape: label " + pape_at_9.substr(0, pape_at_9.find(' ')) + " now, final 19"),
              std::string::npos)
        << picked["picked"];
    // Nothing but the page's own script and style may run: a policy with a nonce.
    const std::string html = read_file(page);
    EXPECT_NE(html.find("default-src 'none'; script-src 'nonce-"), std::string::npos);
    EXPECT_EQ(html.find("http:"), std::string::npos);
    EXPECT_EQ(html.find("https:"), std::string::npos);
}

// Floyd-Warshall by the textbook on a network: the table and the predecessors after the
// first k middle nodes (entries INF where there is no path; predecessors -1).
struct Table {
    std::vector<std::vector<std::int64_t>> d;
    std::vector<std::vector<std::int32_t>> pred;
};

Table floyd_warshall_after(const ReadBack& network, std::int32_t k) {
    const auto n = static_cast<std::size_t>(network.problem.n);
    Table t{std::vector<std::vector<std::int64_t>>(n + 1, std::vector<std::int64_t>(n + 1, INF)),
            std::vector<std::vector<std::int32_t>>(n + 1, std::vector<std::int32_t>(n + 1, -1))};
    for (const Arc& a : network.arcs) {
        t.d[a.tail][a.head] = a.weight;
        t.pred[a.tail][a.head] = a.tail;
    }
    for (std::size_t v = 1; v <= n; ++v) {
        t.d[v][v] = 0;
        t.pred[v][v] = -1;
    }
    for (std::size_t m = 1; m <= static_cast<std::size_t>(k); ++m) {
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::size_t j = 1; j <= n; ++j) {
                if (t.d[i][m] < INF && t.d[m][j] < INF && t.d[i][m] + t.d[m][j] < t.d[i][j]) {
                    t.d[i][j] = t.d[i][m] + t.d[m][j];
                    t.pred[i][j] = t.pred[m][j];
                }
            }
        }
    }
    return t;
}

// The page driven by its keys as a teacher drives it: arc by arc (A, then PageDown and the
// Right arrow to its end) every panel's caption, marked line of pseudocode, work, container
// and labels equal the row of `explain --trace` for that sub-step; the tree (T) draws each
// node's predecessor at that step; Floyd-Warshall's whole table equals the textbook's after
// as many middle nodes; after "go to" the arrows work at once; the address follows the page
// and a changed address moves it.
TEST(ExplainPageInBrowser, DrivenByKeysItStepsArcByArcAsTheTraceDoes) {
    const std::string chromium = find_chromium();
    REQUIRE_TOOL(!chromium.empty(), "Chromium is not installed, so explain.html is not opened");
    TempDir dir;
    dir.write("hand.gr", hand_network);
    const std::string programs = "spheap,bf,pape,spdial,fwa,fwg";
    const auto made =
        explain(dir, {"hand.gr", "--html", "-p", programs, "--out", "page", "--gnuplot", "none"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const auto traced = explain(dir, {"hand.gr", "--trace", "csv", "-p", programs});
    ASSERT_EQ(traced.exit_status, 0) << traced.err;
    const TraceRows trace = trace_rows(traced.out);
    const ReadBack network = read_back(hand_network);

    TempDir profile;
    Browser browser(chromium, profile.path());
    const std::string target =
        browser.call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
    Page page{browser, browser.call("Target.attachToTarget",
                                    {{"targetId", target}, {"flatten", true}})["sessionId"]};
    browser.call("Page.enable", nlohmann::json::object(), page.session);
    page.open("file://" + (dir.path() / "page" / "explain.html").string());
    const auto state = [&] { return page.evaluate("window.explainState()"); };

    // Each panel against the trace's row of the sub-step it shows; returns the rows seen.
    std::set<std::string> seen;
    const auto check = [&](const nlohmann::json& now) {
        for (const nlohmann::json& panel : now["panels"]) {
            const std::string program = panel["program"];
            const std::string label = panel["label"];
            SCOPED_TRACE(program + " at " + label);
            const std::vector<std::string>* row = nullptr;
            if (label.find('.') != std::string::npos) {
                const auto& arcs = trace.arcs.at(program);
                ASSERT_EQ(arcs.count(label), 1u);
                row = &arcs.at(label);
            } else {
                row = &trace.steps.at(program).at(std::stoul(label));
            }
            seen.insert(program + " " + label);
            EXPECT_EQ(with_inf(panel["caption"]), with_inf((*row)[7]));
            EXPECT_EQ(std::to_string(panel["line"].get<int>()), (*row)[6]);
            EXPECT_EQ(std::to_string(panel["work"].get<std::uint64_t>()), (*row)[4]);
            EXPECT_EQ(with_inf(panel["container"]), (*row)[5]);
            std::vector<std::string> cells;
            for (const auto& cell : panel["cells"]) {
                cells.push_back(with_inf(cell));
            }
            EXPECT_EQ(cells, std::vector<std::string>(row->begin() + 8, row->end()));
        }
    };

    page.press("a");
    ASSERT_EQ(state()["mode"], "arc");
    nlohmann::json now = state();
    check(now);
    for (int presses = 0; presses < 2000; ++presses) {
        page.press(presses % 2 == 0 ? "PageDown" : "ArrowRight");
        const nlohmann::json next = state();
        if (next["position"] == now["position"]) {
            break;
        }
        now = next;
        check(now);
        // The address follows the page.
        const std::string value = std::to_string(now["value"].get<int>());
        EXPECT_EQ(now["hash"],
                  now["sub"].get<int>() >= 0
                      ? "#step=" + value + "&arc=" + std::to_string(now["sub"].get<int>())
                      : "#step=" + value);
    }
    EXPECT_EQ(now["position"], "step 27 of 27");
    // Every arc row was shown (the last arc of a step is its own row), and every step's row.
    for (const auto& [program, arcs] : trace.arcs) {
        for (const auto& [label, row] : arcs) {
            const std::string step = label.substr(0, label.find('.'));
            const std::string next_arc =
                step + "." + std::to_string(std::stoi(label.substr(label.find('.') + 1)) + 1);
            if (arcs.count(next_arc) > 0) {
                EXPECT_EQ(seen.count(program + " " + label), 1u) << program << " " << label;
            }
        }
        for (std::size_t step = 0; step < trace.steps.at(program).size(); ++step) {
            EXPECT_EQ(seen.count(program + " " + std::to_string(step)), 1u)
                << program << " " << step;
        }
    }
    // PageUp steps back arc by arc too.
    page.press("PageUp");
    EXPECT_NE(state()["position"], "step 27 of 27");

    // "go to" 7 and Enter, then the arrows at once, node by node (N); the tree (T) and
    // Floyd-Warshall's table at each of the steps 7 to 9.
    page.press("n");
    page.click("#jump");
    page.evaluate("document.getElementById('jump').select()");
    browser.call("Input.insertText", {{"text", "7"}}, page.session);
    page.press("Enter");
    now = state();
    EXPECT_EQ(now["value"], 7);
    page.press("t");
    for (int step = 7; step <= 9; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        now = state();
        ASSERT_EQ(now["value"], step);
        EXPECT_EQ(now["hash"], "#step=" + std::to_string(step) + "&tree");
        EXPECT_TRUE(now["tree"].get<bool>());
        check(now);
        const Table table = floyd_warshall_after(network, step);
        for (const nlohmann::json& panel : now["panels"]) {
            const std::string program = panel["program"];
            SCOPED_TRACE(program);
            std::set<std::pair<int, int>> expected;
            if (program == "fwa" || program == "fwg") {
                for (int v = 1; v <= 12; ++v) {
                    if (table.pred[1][v] > 0) {
                        expected.insert({table.pred[1][v], v});
                    }
                }
                for (int i = 1; i <= 12; ++i) {
                    for (int j = 1; j <= 12; ++j) {
                        const std::int64_t d = table.d[i][j];
                        const std::string shown = d >= INF ? "inf" : std::to_string(d);
                        EXPECT_EQ(with_inf(panel["matrix"][i - 1][j - 1]), shown) << i << "," << j;
                    }
                }
                EXPECT_EQ(panel["k"], step);
            } else {
                // The predecessors in brackets of the trace's row.
                const auto& row = trace.steps.at(program).at(static_cast<std::size_t>(step));
                for (int v = 1; v <= 12; ++v) {
                    const std::string& cell = row[static_cast<std::size_t>(7 + v)];
                    if (cell.find('(') != std::string::npos) {
                        expected.insert({std::stoi(cell.substr(cell.find('(') + 1)), v});
                    }
                }
            }
            std::set<std::pair<int, int>> drawn;
            for (const auto& arc : panel["treeArcs"]) {
                drawn.insert({arc[0].get<int>(), arc[1].get<int>()});
            }
            EXPECT_EQ(drawn, expected);
        }
        page.press("ArrowRight");
    }
    // A changed address moves the page; the page writes the address it shows.
    page.evaluate("location.hash = '#step=4'");
    for (int i = 0; i < 200 && state()["value"] != 4; ++i) {
        usleep(10000);
    }
    now = state();
    EXPECT_EQ(now["value"], 4);
    EXPECT_FALSE(now["tree"].get<bool>());
    check(now);
    page.evaluate("location.hash = '#step=3&arc=1&present'");
    for (int i = 0; i < 200 && state()["sub"] != 1; ++i) {
        usleep(10000);
    }
    now = state();
    EXPECT_EQ(now["value"], 3);
    EXPECT_EQ(now["sub"], 1);
    EXPECT_EQ(now["mode"], "arc");
    EXPECT_TRUE(now["present"].get<bool>());
    check(now);
    page.press("ArrowLeft");
    EXPECT_EQ(state()["hash"], "#step=3&arc=0&present");
}

}  // namespace
}  // namespace apsp::tool_tests

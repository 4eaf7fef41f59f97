// apsp-compare explain: the per-node work of every search adds up to the counter the real
// program prints, on generated networks of several kinds; the pictures and explain.md come
// out of the numbers; bad input is refused with one line and status 2, and an interrupt
// leaves the files of an earlier run whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <numeric>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/run/process.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> six = {"spheap", "bf", "pape", "spdial", "fwa", "fwg"};

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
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
// numbers in work.csv.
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
    struct Case {
        fs::path network;
        std::vector<std::string> programs;
        std::vector<std::string> extra;
        std::string drawn_by;
    };
    const Case cases[] = {
        {grid, {"spheap", "fwa"}, {}, "made-by line (6 rows, 7 columns)"},
        {road, {"pape"}, {"--coordinates", (dir.path() / "road.co").string()}, "coordinates file"},
        {random, {"pape"}, {}, "sorted by scans"},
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
        // No scratch file is left beside the pictures.
        for (const auto& entry : fs::directory_iterator(out)) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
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
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", "out"});
        const auto result = explain(dir, args);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out" / "work.csv"));
    }
    // An output folder that cannot be made is refused before the network is read.
    const auto result =
        explain(dir, {"no-such.gr", "--out", (dir.path() / "a-file" / "x").string()});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("cannot create the output folder"), std::string::npos) << result.err;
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
    const auto catches_interrupts = [&] {
        for (const std::string& line :
             lines_of(read_file("/proc/" + std::to_string(pid) + "/status"))) {
            if (line.starts_with("SigCgt:")) {
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
            }
        }
        return false;
    };
    for (int i = 0; i < 30000 && !catches_interrupts(); ++i) {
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

}  // namespace
}  // namespace apsp::tool_tests

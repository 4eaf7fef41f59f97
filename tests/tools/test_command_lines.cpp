// apsp-compare and apsp-gen as a user starts them: the table, progress, output files only
// when asked for, the exit status, and loud refusal of options that cannot be used.
#include <gtest/gtest.h>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/run/process.h"

namespace apsp::tool_tests {
namespace {

// Two small networks in a folder of their own, and an empty folder to run in.
struct Folders {
    TempDir networks;
    TempDir cwd;
    Folders() {
        // The networks folder is passed whole in several tests, yet the first test's table holds
        // rows only for a.gr and b.gr, so notes.txt is expected to be passed over rather than
        // loaded as a network.
        networks.write("a.gr", chain_network);
        // Three nodes with two parallel arcs from 1 to 2 (weights 1 and 7); tests expect this
        // network's Floyd-Warshall row to show a known disagreement for parallel arcs.
        networks.write("b.gr", "p sp 3 3\na 1 2 1\na 1 2 7\na 2 3 2\n");
        networks.write("notes.txt", "not a network");
    }
};

// The tool runs in an empty working folder, so any file it wrote unasked would show up in the
// final is_empty check.
TEST(CompareCommand, PrintsTheTableAndProgressAndWritesNothingUnasked) {
    Folders s;
    const auto result =
        run_tool(compare_exe,
                 {"-i", "1", "--bin-dir", bin_dir.string(), "-p", "spheap,fwa_batch",
                  "--order-seed", "5", s.networks.path().string()},
                 s.cwd.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The table, then the twins (none here), at most a paragraph on a noisy machine.
    const auto table = lines_of(before_blank_line(result.out));
    // Two header lines plus one row per cell: 2 networks times 2 programs gives 4 rows, so
    // table[2] is the first a.gr row and table[5] the last b.gr row.
    ASSERT_EQ(table.size(), 2u + 4u) << result.out;
    EXPECT_TRUE(table[0].starts_with("network")) << table[0];
    EXPECT_NE(table[2].find("a.gr"), std::string::npos);
    EXPECT_NE(table[5].find("b.gr"), std::string::npos);
    // The last row, on b.gr, is expected to name parallel arcs as the known reason its result
    // disagrees.
    EXPECT_NE(table[5].find("no, known: parallel arcs"), std::string::npos) << table[5];
    // The seed, each cell calibrated network by network in a shuffled order, then rounds
    // over both networks (three samples at the least).
    const auto progress = lines_of(result.err);
    // One seed line, four calibration lines (one per cell), then rounds 2 and 3; no line for round
    // 1 is expected, so calibration stands before the later rounds.
    ASSERT_EQ(progress.size(), 7u) << result.err;
    EXPECT_EQ(progress[0], "sample order: seed 5 (--order-seed 5 repeats it)");
    for (std::size_t i = 1; i <= 4; ++i) {
        // Cells 1 and 2 must be on a.gr and 3 and 4 on b.gr: networks keep their order while the
        // programs within each are shuffled.
        const std::string network = i <= 2 ? " on a.gr" : " on b.gr";
        std::string count = "[";  // piece by piece: g++ 12 warns falsely (-Wrestrict) on "[" + s
        count += std::to_string(i);
        count += "/4] ";
        EXPECT_TRUE(progress[i].starts_with(count)) << progress[i];
        EXPECT_TRUE(progress[i].ends_with(network)) << progress[i];
    }
    // The two a.gr calibration lines must name different programs, so a cell is not printed twice.
    EXPECT_NE(progress[1], progress[2]);
    EXPECT_EQ(progress[5], "round 2 over 2 networks: 4 cells");
    EXPECT_EQ(progress[6], "round 3 over 2 networks: 4 cells");
    // With no --csv, --json or --markdown given, the working folder must stay empty.
    EXPECT_TRUE(std::filesystem::is_empty(s.cwd.path()));
}

// With -q, progress is silenced, so stderr must be empty on success; the files are written
// relative to the working folder.
TEST(CompareCommand, WritesCsvJsonAndMarkdownWhenAskedAndIsQuiet) {
    Folders s;
    const auto result = run_tool(
        compare_exe,
        {"-q", "-i", "1", "-r", "2", "-p", "bf", "--bin-dir", bin_dir.string(), "--csv", "runs.csv",
         "--json", "runs.json", "--markdown", "table.md", s.networks.path().string()},
        s.cwd.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto csv = lines_of(read_file(s.cwd.path() / "runs.csv"));
    ASSERT_EQ(csv.size(), 1u + 2u * 2u);  // header, two networks, two repeats each
    EXPECT_TRUE(csv[0].starts_with("network,path,n,m,program,outcome,repeat")) << csv[0];
    // Rows are grouped by network with a.gr first, so the second data row, the second repeat,
    // still belongs to a.gr.
    EXPECT_TRUE(csv[2].starts_with("a.gr,")) << csv[2];
    EXPECT_NE(read_file(s.cwd.path() / "runs.json").find("\"runs\": ["), std::string::npos);
    const auto markdown = lines_of(read_file(s.cwd.path() / "table.md"));
    // Header and separator lines plus one row per network, since one program runs.
    ASSERT_EQ(markdown.size(), 2u + 2u);
    EXPECT_TRUE(markdown[0].starts_with("| network |")) << markdown[0];
}

// Both tools print the version CITATION.cff states; a results file records it with the OS
// release, the memory and which executable each own program was; a file without these loads.
TEST(CompareCommand, VersionAndTheMachineAndProgramsACitationNeeds) {
    std::string version;
    // The version is read from the source tree's CITATION.cff, so the test follows it without
    // edits.
    for (const std::string& line : lines_of(read_file(APSP_SOURCE_DIR "/CITATION.cff"))) {
        if (line.starts_with("version: ")) {
            // "version: " is 9 characters and the opening quote makes 10; the length minus 11 also
            // drops the closing quote, so a line version: "x" of length 12 gives substr(10, 1),
            // which is x.
            version = line.substr(10, line.size() - 11);  // inside the quotes
        }
    }
    ASSERT_FALSE(version.empty());
    Folders s;
    // Both executables must answer --version with their own file name, a space, the version and a
    // newline, and exit 0.
    for (const std::string& tool : {compare_exe, gen_exe}) {
        const auto shown = run_tool(tool, {"--version"}, s.cwd.path());
        EXPECT_EQ(shown.exit_status, 0);
        EXPECT_EQ(shown.out,
                  std::filesystem::path(tool).filename().string() + " " + version + "\n");
    }
    // An own program given by --program name=command, with {network} and {iterations} as
    // placeholders, so the JSON records a programs entry for it.
    const std::string example = (bin_dir / "example-dijkstra").string();
    const auto result =
        run_tool(compare_exe,
                 {"-q", "-i", "1", "-r", "1", "-p", "spheap", "--bin-dir", bin_dir.string(),
                  "--program", "mine=" + example + " {network} {iterations}", "--json", "runs.json",
                  (s.networks.path() / "a.gr").string()},
                 s.cwd.path());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    compare::Json document = compare::Json::parse(read_file(s.cwd.path() / "runs.json"));
    const compare::Json& machine = document.at("machine");
    EXPECT_EQ(machine.at("version"), version);
    EXPECT_GT(machine.at("memory_bytes").get<std::uint64_t>(), 0u);
    // The OS release is only checked where /etc/os-release exists; the recorded string must be the
    // PRETTY_NAME value in its quotes.
    if (std::filesystem::exists("/etc/os-release")) {
        EXPECT_NE(read_file("/etc/os-release")
                      .find("PRETTY_NAME=\"" + machine.at("os_release").get<std::string>() + "\""),
                  std::string::npos);
    }
    const compare::Json& mine = document.at("programs").at(0);
    // The recorded executable is the canonical path of the file, and its size is that file's size.
    EXPECT_EQ(mine.at("executable"), std::filesystem::canonical(example).string());
    EXPECT_EQ(mine.at("executable_size"), std::filesystem::file_size(example));
    // sha256sum prints the 64 hex digits of the digest first, so only those are compared.
    const auto sum = run_tool(compare::find_executable("sha256sum"), {example}, s.cwd.path());
    EXPECT_EQ(mine.at("executable_sha256"), sum.out.substr(0, 64));
    // As an older file wrote it: without the new fields, it still loads.
    for (const char* key : {"version", "os_release", "memory_bytes"}) {
        document["machine"].erase(key);
    }
    for (const char* key : {"executable", "executable_sha256", "executable_size"}) {
        document["programs"][0].erase(key);
    }
    const compare::Results older = compare::results_from_text(document.dump());
    EXPECT_EQ(older.machine.version, "");
    ASSERT_EQ(older.own_programs.size(), 1u);
    EXPECT_EQ(older.own_programs[0].executable_sha256, "");
}

TEST(CompareCommand, ExitStatusIsOneWhenAProgramFails) {
    Folders s;
    // The arc points at node 9 in a three-node network, so the program reports a failure rather
    // than a result.
    const auto bad = s.networks.write("bad.gr", "p sp 3 1\na 1 9 1\n");
    const auto result = run_tool(
        compare_exe, {"-q", "-i", "1", "--bin-dir", bin_dir.string(), "-p", "bf", bad.string()},
        s.cwd.path());
    // Status 1 marks a program failure, apart from status 2, which the refusal tests expect for
    // bad options.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("FAILED: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("node 9 is outside 0..3"), std::string::npos) << result.out;
}

TEST(CompareCommand, WithNoNetworkNamedItRunsTheQuickStudyOnCachedNetworks) {
    TempDir cwd;
    // No network is named, so the quick study makes its networks in the cache folder under the
    // working folder.
    const std::vector<std::string> args = {"-i", "1", "-p", "bf", "--cache", "cache"};
    const auto first = run_tool(compare_exe, args, cwd.path());
    ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
    const auto lines = lines_of(first.out);
    ASSERT_GE(lines.size(), 2u + 8u);
    // Three instances of every family, each labelled with its number.
    for (const std::string family : {"random-w10", "random-w1000", "random-w10000", "random-sinks",
                                     "grid-square", "grid-long", "grid-wide", "road", "complete"}) {
        for (const std::string instance : {"-i1", "-i2", "-i3"}) {
            const std::string label = family + instance;
            // A label preceded by a newline and followed by a space marks the start of a table row
            // for that instance.
            EXPECT_NE(first.out.find("\n" + label + " "), std::string::npos) << label;
            // While a network is being made, stderr shows "making <label>:", so each of the 27
            // instances must have been generated on the first run.
            EXPECT_NE(first.err.find("making " + label + ":"), std::string::npos) << label;
        }
    }
    EXPECT_NE(first.out.find("\nTime per iteration as a multiple of the fastest"),
              std::string::npos);
    // The second run finds every network in the cache.
    const auto second = run_tool(compare_exe, args, cwd.path());
    EXPECT_EQ(second.exit_status, 0);
    // On the second run no network is made, since all of them are found in the cache.
    EXPECT_EQ(second.err.find("making"), std::string::npos) << second.err;
    // 9 families times 3 instances times the one program gives 27 cells, and complete-i3 is the
    // last.
    EXPECT_NE(second.err.find("[27/27] bf on complete-i3"), std::string::npos) << second.err;
}

TEST(CompareCommand, NamingTheBundledFolderRunsTheToyNetworks) {
    TempDir cwd;
    const auto result = run_tool(
        compare_exe,
        {"-q", "-i", "1", "-p", "fwg", "--bin-dir", bin_dir.string(), APSP_SOURCE_DIR "/inputs"},
        cwd.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The table, then at most a paragraph on a noisy machine.
    const auto lines = lines_of(before_blank_line(result.out));
    // Two header lines plus one row per bundled network with the single program; chain4.gr sorts
    // first.
    ASSERT_EQ(lines.size(), 2u + 5u) << result.out;
    EXPECT_TRUE(lines[2].starts_with("chain4.gr")) << lines[2];
}

TEST(CompareCommand, UnknownOrMalformedOptionsAreRefused) {
    Folders s;
    const std::string net = (s.networks.path() / "a.gr").string();
    // Each case mixes one fault: an unknown option, a count out of range, trailing junk, overflow,
    // a NaN or negative time, options that exclude each other, an unknown or repeated program, a
    // missing file or a path through a plain file, or a scale option that is wrong or does not
    // fit.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", net},
        {"-i", "0", net},
        {"-i", "5x", net},
        {"-i", "99999999999", net},
        {"--timeout", "nan", net},
        {"--timeout", "-1", net},
        {"--min-time", "0.5", "-i", "3", net},
        {"-r", "0", net},
        {"-p", "bf,dijkstra", net},
        {"-p", "bf,bf", net},
        {"--inputs", s.networks.path().string(), net},
        {"--seed", "3", net},
        {(s.networks.path() / "missing.gr").string()},
        {(s.networks.path() / "notes.txt").string() + "/x"},
        {"--iterations", "3", "scale"},
        {"scale", net},
        {"scale", "--sizes", "20", "--min-n", "30"},
        {"scale", "--family", "grid", "--degree", "3"},
        {"scale", "--family", "cube"},
        {"scale", "--plot", "study.pdf"},
        {"scale", "--plot", "no/such/folder/study.png"},
        {"scale", "--no-plot", "--plot", "study.png"},
        {"scale", "--min-n", "500", "--max-n", "50"},
        {"scale", "--seed", "-4"},
        {"scale", "--inputs", "/tmp"},
        {"--study", "fast"},
        {"--study", "quick", net},
        {"--no-cache", net},
        {"--cache", s.cwd.path().string(), net},
        {"--seed", "3", "--inputs", s.networks.path().string()},
        {"--report", (s.networks.path() / "notes.txt").string() + "/report"},
        {"--report", (s.networks.path() / "notes.txt").string() + "/report", net},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& arg : args) {
            shown += arg + " ";
        }
        const auto result = run_tool(compare_exe, args, s.cwd.path());
        // Status 2 means the command line was refused before any run.
        EXPECT_EQ(result.exit_status, 2) << shown << "\n" << result.out;
        EXPECT_FALSE(result.err.empty()) << shown;
        // The table's header starts with "network ", so its absence shows that no table was
        // printed.
        EXPECT_EQ(result.out.find("network "), std::string::npos) << shown;  // nothing ran
    }
}

TEST(GenCommand, UnknownOrMalformedOptionsAreRefused) {
    TempDir cwd;
    // The empty list has no subcommand; the other cases give missing, malformed, overflowing,
    // out-of-range or conflicting options for each generator.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"random", "-n", "5"},
        {"random", "-n", "5", "-m", "3", "--seed", "-1"},
        {"random", "-n", "5", "-m", "3", "--seed", "1x"},
        {"random", "-n", "5", "-m", "3", "--seed", "99999999999999999999"},
        {"--seed", "3", "random", "-n", "5", "-m", "3"},
        {"random", "-n", "5", "-m", "30"},
        {"random", "-n", "5", "-m", "3", "--max-weight", "3000000000"},
        {"random", "-n", "5", "-m", "3", "--min-weight", "-1"},
        {"random", "-n", "5", "-m", "3", "--min-weight", "9", "--max-weight", "8"},
        {"random", "-n", "5", "-m", "3", "extra"},
        {"random", "-n", "5", "-m", "3", "--rows", "2"},
        {"grid", "--rows", "3"},
        {"grid", "--rows", "3", "--cols", "0"},
        {"complete", "-n", "3", "--zero-weights", "1.5"},
        {"complete", "-n", "3", "--zero-weights", "nan"},
        {"complete", "-n", "3", "random"},
        {"complete", "-n", "3", "-o", "no/such/folder/x.gr"},
        {"cut", "--nodes", "3"},
        {"cut", "--from", "no-such-file.gr", "--nodes", "3"},
        {"cut", "--from", "/dev/null"},
        {"cut", "--from", "/dev/null", "--nodes", "0"},
        {"cut", "--from", "/dev/null", "--nodes", "2", "--seed", "4"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& arg : args) {
            shown += arg + " ";
        }
        const auto result = run_tool(gen_exe, args, cwd.path());
        EXPECT_EQ(result.exit_status, 2) << shown;
        EXPECT_FALSE(result.err.empty()) << shown;
        // "p sp" opens a network's problem line, so its absence shows nothing was generated.
        EXPECT_EQ(result.out.find("p sp"), std::string::npos) << shown;
    }
}

TEST(GenCommand, DecimalNumbersWithLeadingZerosAreNotOctal) {
    TempDir cwd;
    // Both numbers carry a leading zero; read as octal, 010 would be 8.
    const auto result = run_tool(gen_exe, {"complete", "-n", "010", "--seed", "010"}, cwd.path());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // A complete network on 10 nodes has 10 times 9, or 90, arcs; octal would have given 8 nodes
    // and 56 arcs.
    EXPECT_NE(result.out.find("\np sp 10 90\n"), std::string::npos);
    // The seed is echoed in the output as decimal 10.
    EXPECT_NE(result.out.find("--seed 10\n"), std::string::npos);
}

}  // namespace
}  // namespace apsp::tool_tests

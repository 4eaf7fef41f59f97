// apsp-compare's baselines: which ones --baselines takes, how their reports are read and
// judged, and the ratios of the programs' times to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/campaign/slurm.h"
#include "tools/compare/judge/judge.h"
#include "tools/compare/model/catalogue.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/present/format.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/present.h"
#include "tools/compare/present/views.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/report_parser.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::tool_tests {
namespace {

using compare::Outcome;
using compare::RunRecord;

TEST(Baselines, ChoosesWhatIsThereAndRefusesWhatIsNot) {
    TempDir bin;
    // Only these two baselines exist in the folder, as executable scripts that exit at once.
    write_script(bin, "plain-bf", "exit 0");
    write_script(bin, "lib-lemon-dijkstra", "exit 0");
    using Names = std::vector<std::string>;
    // With "all", only the baselines found in the folder are chosen, in this order; named
    // baselines keep the order given.
    EXPECT_EQ(compare::chosen_baselines({"all"}, bin.path()),
              (Names{"plain-bf", "lib-lemon-dijkstra"}));
    EXPECT_EQ(compare::chosen_baselines({"lib-lemon-dijkstra", "plain-bf"}, bin.path()),
              (Names{"lib-lemon-dijkstra", "plain-bf"}));

    TempDir empty;
    struct Case {
        Names names;
        // Points at one of the two folders, so cases can share them.
        const std::filesystem::path* bin_dir;
        const char* message;
    };
    // Each case must throw a runtime_error whose message holds this text; a missing library or
    // port is met with the step that would install or build it.
    const Case cases[] = {
        {{"dijkstra"}, &bin.path(), "'dijkstra' is no baseline; --baselines takes all or"},
        {{"all", "plain-bf"}, &bin.path(), "--baselines all takes no other names"},
        {{"plain-bf", "plain-bf"}, &bin.path(), "--baselines names plain-bf twice"},
        {{"lib-boost-dijkstra"}, &bin.path(), "install libboost-graph-dev and build again"},
        {{"lib-igraph-floyd-warshall"}, &bin.path(), "install libigraph-dev"},
        {{"plain-spheap"}, &bin.path(), "build the suite's plain ports"},
        {{"all"}, &empty.path(), "no baseline was found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            compare::chosen_baselines(c.names, *c.bin_dir);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Catalogue, TheNineAreTheProgramsTheBuildMakes) {
    // The build's list, comma-separated; a program added to one and not the other fails.
    std::vector<std::string> built;
    // The build passes its program list as one comma-separated macro.
    std::istringstream list(APSP_PROGRAM_LIST);
    for (std::string name; std::getline(list, name, ',');) {
        built.push_back(name);
    }
    std::vector<std::string> known;
    for (const compare::ProgramInfo& program : compare::suite_programs()) {
        known.emplace_back(program.name);
        EXPECT_FALSE(program.colour.empty()) << program.name;
    }
    // Sorted both ways, so only the sets must match, not the order.
    std::sort(built.begin(), built.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(built, known);
}

TEST(Baselines, KindsAndPlainPortsOfTheNinePrograms) {
    using compare::AlgorithmKind;
    struct Case {
        const char* program;
        AlgorithmKind kind;
        const char* plain_port;
    };
    // pape_batch shares plain-pape and fwa_batch shares plain-fwa as their plain ports.
    const Case cases[] = {
        {"spheap", AlgorithmKind::dijkstra, "plain-spheap"},
        {"spdial", AlgorithmKind::dijkstra, "plain-spdial"},
        {"spdial_trace", AlgorithmKind::dijkstra, "plain-spdial_trace"},
        {"bf", AlgorithmKind::bellman_ford, "plain-bf"},
        {"pape", AlgorithmKind::bellman_ford, "plain-pape"},
        {"pape_batch", AlgorithmKind::bellman_ford, "plain-pape"},
        {"fwa", AlgorithmKind::floyd_warshall, "plain-fwa"},
        {"fwa_batch", AlgorithmKind::floyd_warshall, "plain-fwa"},
        {"fwg", AlgorithmKind::floyd_warshall, "plain-fwg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(compare::program_kind(c.program), c.kind);
        EXPECT_EQ(compare::plain_port_of(c.program), c.plain_port);
        const compare::ProgramInfo* port = compare::find_baseline(c.plain_port);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->kind, c.kind);
        // A plain port sums as its program does; the library baselines all sum as searches.
        EXPECT_EQ(port->floyd_warshall, compare::program_info(c.program).floyd_warshall);
    }
    // Every baseline must be found by program_info under its own name, and each library baseline
    // must not sum as Floyd-Warshall.
    for (const compare::ProgramInfo& baseline : compare::all_baselines()) {
        EXPECT_EQ(compare::program_info(baseline.name).name, baseline.name);
        if (!baseline.library.empty()) {
            EXPECT_FALSE(baseline.floyd_warshall) << baseline.name;
        }
    }
}

// One record with a single sample of the given seconds; the tests take the time per iteration as
// seconds over iterations.
RunRecord timed(std::size_t network, const std::string& program, double seconds,
                std::int32_t iterations) {
    RunRecord record;
    record.network = network;
    record.program = program;
    record.iterations = iterations;
    record.samples = samples_of({seconds});
    return record;
}

TEST(Baselines, RatiosToTheFastestLibraryOfTheKindAndToThePlainPort) {
    // For spheap, a Dijkstra-kind program, the clean Dijkstra libraries are boost at 0.4 and lemon
    // at 0.25, so lemon is the fastest; the bucket variant is left out and the Bellman-Ford
    // library is of another kind.
    std::vector<RunRecord> records = {
        timed(0, "spheap", 2.0, 10),                     // 0.2 s per iteration
        timed(0, "pape_batch", 3.0, 10),                 // 0.3
        timed(0, "fwa", 1.0, 1),                         // no yardstick ran
        timed(0, "lib-boost-dijkstra", 4.0, 10),         // 0.4
        timed(0, "lib-lemon-dijkstra", 5.0, 20),         // 0.25: the fastest clean one
        timed(0, "lib-lemon-dijkstra-bucket", 1.0, 10),  // 0.1 but its sum was wrong
        timed(0, "lib-boost-bellman-ford", 0.6, 10),     // 0.06: another kind for spheap
        timed(0, "plain-spheap", 1.6, 10),               // 0.16
        timed(0, "plain-pape", 6.0, 10),                 // 0.6, the port of pape_batch too
        timed(1, "spheap", 1.0, 10),                     // a network with no baseline run
        timed(1, "bf", 0.0, 10),                         // below the clock's step
        timed(1, "lib-igraph-bellman-ford", 1.0, 10),
    };
    // records[5] is lib-lemon-dijkstra-bucket; marking it unexplained keeps it from being the
    // fastest library despite its 0.1.
    records[5].unexplained = true;
    // Each test here summarizes the cells before asking for ratios.
    compare::summarize_cells(records);
    const auto ratios = compare::program_ratios(records);
    // One ratio entry per suite program record, in record order: spheap, pape_batch and fwa on
    // network 0, then spheap and bf on network 1; baseline records get none.
    ASSERT_EQ(ratios.size(), 5u);

    EXPECT_EQ(ratios[0].program, "spheap");
    EXPECT_EQ(ratios[0].fastest_library, "lib-lemon-dijkstra");
    // 0.2 over 0.25 is 0.8, and 0.2 over plain-spheap's 0.16 is 1.25.
    EXPECT_DOUBLE_EQ(*ratios[0].to_fastest_library, 0.2 / 0.25);
    EXPECT_DOUBLE_EQ(*ratios[0].to_plain_port, 0.2 / 0.16);

    EXPECT_EQ(ratios[1].program, "pape_batch");
    EXPECT_EQ(ratios[1].fastest_library, "lib-boost-bellman-ford");
    // pape_batch is of the Bellman-Ford kind, so the fastest library is boost's at 0.06 and 0.3
    // over 0.06 gives 5; its plain port at 0.6 gives 0.5.
    EXPECT_DOUBLE_EQ(*ratios[1].to_fastest_library, 0.3 / 0.06);
    EXPECT_EQ(ratios[1].plain_port, "plain-pape");
    EXPECT_DOUBLE_EQ(*ratios[1].to_plain_port, 0.3 / 0.6);

    // fwa has no Floyd-Warshall baseline, spheap on network 1 has none, and bf on network 1 has
    // igraph's library but a time of 0.
    for (std::size_t i = 2; i < 5; ++i) {
        SCOPED_TRACE(ratios[i].program);
        EXPECT_FALSE(ratios[i].to_plain_port);
        // Only bf, whose kind's library ran on its network, names a fastest library even without a
        // ratio.
        EXPECT_EQ(ratios[i].fastest_library.empty(), ratios[i].program != "bf");
        EXPECT_FALSE(ratios[i].to_fastest_library);  // none ran, or the program's time is 0
    }

    // The CSV's ratio columns, one row per record (one sample each). One sample a side: the
    // interval is the ratio itself.
    compare::Results results;
    // Two networks, so each record's network index has an entry.
    results.networks.resize(2);
    results.records = records;
    compare::ResultOutputs outputs;
    outputs.files.csv = "run.csv";
    const std::vector<std::string> csv = lines_of(render(results, outputs).at("run.csv"));
    // Row 1 is spheap on network 0: the fastest library and its ratio, the plain port and its
    // ratio, then low and high for each; with one sample they equal the ratio, giving 0.8, 0.8 and
    // 1.25, 1.25.
    EXPECT_TRUE(csv.at(1).ends_with(",lib-lemon-dijkstra,0.8,plain-spheap,1.25,0.8,0.8,1.25,1.25"))
        << csv.at(1);
    EXPECT_TRUE(csv.at(3).ends_with(",,,,,,,,")) << csv.at(3);  // fwa: no yardstick ran
    EXPECT_TRUE(csv.at(4).ends_with(",,,,,,,,")) << csv.at(4);  // a baseline's row
}

// With several samples a side, a ratio carries the bootstrap interval of the ratio of the
// medians: it holds the ratio, lies within the extreme ratios of the samples, and is wide
// where the samples spread.
TEST(Baselines, RatiosCarryTheIntervalOfTheirSamples) {
    std::vector<RunRecord> records = {timed(0, "spheap", 0, 1), timed(0, "plain-spheap", 0, 1),
                                      timed(0, "lib-boost-dijkstra", 0, 1)};
    // Medians are 0.80, 1.00 and 1.00, so both ratios are 0.80; the library's samples range from
    // 0.50 to 1.50, which widens its interval.
    records[0].samples = samples_of({0.80, 0.82, 0.81, 0.79, 0.80});
    records[1].samples = samples_of({1.00, 1.01, 0.99, 1.00, 1.02});
    records[2].samples = samples_of({0.50, 1.50, 1.00, 0.70, 1.30});
    compare::summarize_cells(records);
    const auto ratios = compare::program_ratios(records);
    ASSERT_EQ(ratios.size(), 1u);
    const auto& r = ratios[0];
    EXPECT_DOUBLE_EQ(*r.to_plain_port, 0.80 / 1.00);
    EXPECT_LE(r.to_plain_port_interval.low, 0.80);
    EXPECT_GE(r.to_plain_port_interval.high, 0.80);
    // The interval lies within the smallest sample ratio, 0.79 over 1.02, and the largest, 0.82
    // over 0.99.
    EXPECT_GE(r.to_plain_port_interval.low, 0.79 / 1.02);
    EXPECT_LE(r.to_plain_port_interval.high, 0.82 / 0.99);
    EXPECT_DOUBLE_EQ(*r.to_fastest_library, 0.80 / 1.00);
    EXPECT_LT(r.to_fastest_library_interval.low, 0.70);
    EXPECT_GT(r.to_fastest_library_interval.high, 1.10);

    compare::Results results;
    results.networks.resize(1);
    results.records = records;
    const compare::Table table = table_of(results, compare::SectionKind::baselines, "ratios");
    ASSERT_EQ(table.rows.size(), 1u);
    // The shown cell is the ratio to two places, followed by its interval in brackets.
    EXPECT_EQ(shown(table, 0, "ratio_to_plain_port").substr(0, 6), "0.80 [")
        << shown(table, 0, "ratio_to_plain_port");
}

// Every library of the program's kind gets a row, not only the fastest; other kinds, plain
// ports, failed libraries and the libraries' own rows get none.
TEST(Baselines, EachProgramAgainstEveryLibraryOfItsKind) {
    // Only the two clean Dijkstra libraries qualify: 0.2 over boost's 0.4 is 0.50 and 0.2 over
    // lemon's 0.25 is 0.80; the Bellman-Ford library, the plain port and the failed igraph run
    // give no rows.
    std::vector<RunRecord> records = {
        timed(0, "spheap", 2.0, 10),
        timed(0, "lib-boost-dijkstra", 4.0, 10),
        timed(0, "lib-lemon-dijkstra", 5.0, 20),
        timed(0, "lib-lemon-bellman-ford", 1.0, 10),
        timed(0, "plain-spheap", 1.6, 10),
        timed(0, "lib-igraph-dijkstra", 1.0, 10),
    };
    // records[5] is lib-igraph-dijkstra; a failed outcome keeps it out of the library rows.
    records[5].outcome = compare::Outcome::failed;
    compare::summarize_cells(records);
    compare::Results results;
    results.networks.resize(1);
    results.records = records;
    const compare::Table table =
        table_of(results, compare::SectionKind::baselines, "library ratios");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(shown(table, 0, "library"), "lib-boost-dijkstra");
    EXPECT_EQ(shown(table, 0, "ratio"), "0.50");
    EXPECT_EQ(shown(table, 1, "library"), "lib-lemon-dijkstra");
    EXPECT_EQ(shown(table, 1, "ratio"), "0.80");
}

TEST(Baselines, ReportWithoutACounterAndTheFileNameAsGiven) {
    // A counter line saying "not counted by" something is accepted as no count; any other text
    // that is not a number, such as "none", is refused with ReportError.
    const auto report = compare::parse_report(
        "Sum of distances: 10\nRunning time: 0.5\n"
        "Total number of nontrivial triple comparisons: not counted by igraph\n",
        ReportForm::short_form);
    EXPECT_FALSE(report.counted);
    EXPECT_EQ(report.sum, 10);
    EXPECT_THROW(compare::parse_report("Sum of distances: 10\nRunning time: 0.5\n"
                                       "Total number of nontrivial triple comparisons: none\n",
                                       ReportForm::short_form),
                 compare::ReportError);

    // A baseline uses its file name as given: from the work folder, inputs/ holds the link.
    const auto& baseline = compare::program_info("lib-boost-dijkstra");
    const compare::Workspace workspace;
    // The network is named as given relative to the work folder, inputs/net.gr, with the iteration
    // count after it, and the call runs in the workspace's work folder.
    const compare::Invocation call =
        compare::invocation_for(baseline, "/opt/suite", workspace, "net.gr", 7);
    EXPECT_EQ(call.args, (std::vector<std::string>{"inputs/net.gr", "7"}));
    EXPECT_EQ(call.workdir, workspace.work().string());
}

// A folder with links to the nine programs and fake baselines (named by a path relative to
// the folder apsp-compare runs in) that check the file they are
// given and report a fixed sum per network (a.gr: the chain, sum 10; b.gr: parallel arcs,
// sum 6 for the searches, 18 for Floyd-Warshall).
struct FakeBaselines {
    TempDir bin;
    TempDir networks;
    TempDir cwd;

    // The sums on b.gr are passed as text so one fixture can make the fakes agree or disagree with
    // the suite's programs.
    FakeBaselines(const std::string& dijkstra_sum_on_b, const std::string& fwa_sum_on_b) {
        // Every suite program is linked into the fake bin folder, so the suite's own programs run
        // beside the fake baselines.
        for (const compare::ProgramInfo& program : compare::suite_programs()) {
            link_program(bin, std::string(program.name));
        }
        networks.write("a.gr", chain_network);
        networks.write("b.gr", "p sp 3 3\na 1 2 1\na 1 2 7\na 2 3 2\n");
        const auto fake = [&](const std::string& name, const std::string& sum_on_b,
                              const std::string& counter) {
            // The script exits 3 unless its first argument is an existing file, picks the sum by
            // whether the file name ends in b.gr, and prints the three report lines with the given
            // counter text.
            write_script(bin, name,
                         "[ -f \"$1\" ] || exit 3\ncase \"$1\" in *b.gr) s=" + sum_on_b +
                             ";; *) s=10;; esac\nprintf 'Sum of distances: %s\\nRunning time: "
                             "0.5\\nTotal number of nontrivial triple comparisons: %s\\n' $s '" +
                             counter + "'");
        };
        // Boost's counter text reads as not counted; plain-fwa reports a count of 3.
        fake("lib-boost-dijkstra", dijkstra_sum_on_b, "not counted by Boost.Graph");
        fake("plain-fwa", fwa_sum_on_b, "3");
    }

    compare::ProcessResult run(const std::vector<std::string>& extra) const {
        // The bin folder is given relative to the working folder, so baselines must be found from
        // where the tool runs.
        std::vector<std::string> args = {"-q",
                                         "-i",
                                         "1",
                                         "--bin-dir",
                                         std::filesystem::relative(bin.path(), cwd.path()).string(),
                                         "-p",
                                         "spheap,fwa",
                                         "--csv",
                                         "runs.csv",
                                         "--markdown",
                                         "table.md"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(networks.path().string());
        return run_tool(compare_exe, args, cwd.path());
    }
};

TEST(Baselines, JudgedAsTheProgramsAndShownWithRatios) {
    // 6 matches the searches' sum on b.gr and 18 is the Floyd-Warshall sum there, so every result
    // is accepted.
    const FakeBaselines agreeing("6", "18");
    const auto result = agreeing.run({"--baselines", "all"});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    const auto lines = lines_of(result.out);
    const auto row = [&](const std::string& network, const std::string& program) {
        for (const std::string& line : lines) {
            if (line.starts_with(network) && line.find(" " + program + " ") != std::string::npos) {
                return line;
            }
        }
        return std::string();
    };
    // No work counter; then the peak memory the system measured, and the agreement.
    const std::string boost_row = row("b.gr", "lib-boost-dijkstra");
    // A missing work counter shows as a dash, and the row ends with the agreement column.
    EXPECT_NE(boost_row.find("  -  "), std::string::npos) << result.out;
    EXPECT_TRUE(boost_row.ends_with("  yes")) << result.out;
    // plain-fwa's 18 differs from the searches' 6 on b.gr, but parallel arcs are a known reason.
    EXPECT_NE(row("b.gr", "plain-fwa").find("no, known: parallel arcs"), std::string::npos)
        << result.out;
    // The section after the table: both programs against both fakes, 0.5 s each.
    const auto section = result.out.find("Seconds per iteration as a ratio");
    ASSERT_NE(section, std::string::npos) << result.out;
    // Three heading lines, then spheap and fwa against the two fakes gives four rows.
    EXPECT_EQ(lines_of(result.out.substr(section)).size(), 3u + 4u) << result.out;

    const auto csv = lines_of(read_file(agreeing.cwd.path() / "runs.csv"));
    EXPECT_TRUE(
        csv[0].ends_with(",agrees,fastest_library,ratio_to_fastest_library,plain_port,"
                         "ratio_to_plain_port,ratio_to_fastest_library_low,"
                         "ratio_to_fastest_library_high,ratio_to_plain_port_low,"
                         "ratio_to_plain_port_high"))
        << csv[0];
    const auto markdown = read_file(agreeing.cwd.path() / "table.md");
    EXPECT_NE(markdown.find("| network | program | kind |"), std::string::npos) << markdown;

    // 7 on b.gr differs from the searches' 6, so the boost baseline is judged wrong and the run
    // exits 1.
    const FakeBaselines disagreeing("7", "18");
    const auto failed = disagreeing.run({"--baselines", "lib-boost-dijkstra,plain-fwa"});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_NE(failed.out.find("NO: differs from 6 with no known reason"), std::string::npos)
        << failed.out;

    // liblemon is not installed in the fake folder, so the option is refused with status 2 and
    // nothing is printed on stdout.
    const auto refused = disagreeing.run({"--baselines", "lib-lemon-dijkstra"});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.err.find("install liblemon-dev"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
}

// The user's programs belong to the catalogue of one run, a value: two runs' catalogues hold
// two programs of one name apart, the built-in lookups never see either, and a job carries
// the programs of its list's earlier lines.
TEST(Catalogue, OwnProgramsAreAValueOfTheRun) {
    // Parses one --program style text, name=command.
    const auto own = [](const std::string& text) { return compare::own_program_from_text(text); };
    const compare::Catalogue first = compare::catalogue_with({own("mine=./a {network}")});
    const compare::Catalogue second =
        compare::catalogue_with({own("other=./c"), own("mine=./b {network}")});
    EXPECT_EQ(compare::program_info(first, "mine").command.front(), "./a");
    EXPECT_EQ(compare::program_info(second, "mine").command.front(), "./b");
    // The same name in two catalogues gets two colours.
    EXPECT_NE(compare::program_info(first, "mine").colour,
              compare::program_info(second, "mine").colour);
    // The built-in lookup without a catalogue never sees own programs.
    EXPECT_EQ(compare::find_program("mine"), nullptr);
    EXPECT_EQ(compare::find_program(first, "other"), nullptr);
    EXPECT_EQ(compare::program_info(first, "spheap").name, "spheap");
    // program_info throws out_of_range for a name the catalogue lacks, whereas find_program
    // returns null.
    EXPECT_THROW(compare::program_info(first, "other"), std::out_of_range);
    // Two own programs with one name in one catalogue are refused.
    EXPECT_THROW(compare::catalogue_with({own("x=./a"), own("x=./b")}), std::runtime_error);

    // Two job lines: only the first carries own_program, and the second names the same program
    // without it.
    const compare::JobList list = compare::job_list_from_text(
        R"({"job":0,"network":0,"label":"g","generate":["grid"],"program":"mine",)"
        R"("own_program":{"name":"mine","command":["./a","{network}"]},"repeat":1,"repeats":2,)"
        R"("iterations":0,"min_time":0.1,"timeout":30,"memory_limit_mib":0})"
        "\n"
        R"({"job":1,"network":0,"label":"g","generate":["grid"],"program":"mine","repeat":2,)"
        R"("repeats":2,"iterations":0,"min_time":0.1,"timeout":30,"memory_limit_mib":0})"
        "\n");
    ASSERT_EQ(list.jobs.size(), 2u);
    // Job 1 still gets the own program declared on the earlier line.
    ASSERT_EQ(list.jobs[1].own.size(), 1u);
    EXPECT_EQ(list.jobs[1].own.front().command.front(), "./a");
}

}  // namespace
}  // namespace apsp::tool_tests

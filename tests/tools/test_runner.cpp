// The runner end to end: the nine real programs on small networks through their own front
// ends, and small fake programs that fail, hang or report nonsense.
#include <gtest/gtest.h>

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

using compare::Network;
using compare::Outcome;
using compare::RunRecord;
using compare::RunSettings;

// Parallel arcs 1->2 of weights 1 and then 7: the searches take 1 (sum 6), Floyd-Warshall
// keeps the last line, 7 (sum 18).
const std::string parallel_network = "p sp 3 3\na 1 2 1\na 1 2 7\na 2 3 2\n";

std::vector<std::string> all_nine() {
    std::vector<std::string> names;
    for (const compare::ProgramInfo& program : compare::suite_programs()) {
        names.emplace_back(program.name);
    }
    return names;
}

RunSettings fixed_settings(const std::filesystem::path& programs, std::int32_t iterations) {
    RunSettings settings;
    settings.bin_dir = programs;
    settings.limits.iterations = iterations;
    settings.limits.timeout = 120;  // only a hang reaches it
    return settings;
}

// A comparison of `programs` on the network files, judged as apsp-compare judges it.
struct Comparison {
    compare::Workspace workspace;
    std::vector<Network> networks;
    std::vector<RunRecord> records;

    Comparison(const std::vector<std::filesystem::path>& files,
               const std::vector<std::string>& programs, const RunSettings& settings) {
        for (const auto& file : files) {
            networks.push_back(compare::prepare_network(workspace, file, file.filename().string()));
        }
        for (std::size_t index = 0; index < networks.size(); ++index) {
            for (const std::string& program : programs) {
                records.push_back(compare::run_program(workspace, networks, index,
                                                       compare::program_info(program), settings));
            }
        }
        compare::judge_agreement(records, networks, {});
        compare::summarize_cells(records);
    }

    const RunRecord& record(std::size_t network, const std::string& program) const {
        for (const RunRecord& r : records) {
            if (r.network == network && r.program == program) {
                return r;
            }
        }
        throw std::out_of_range(program);
    }

    compare::Results results() const {
        compare::Results results;
        results.networks = networks;
        results.records = records;
        return results;
    }

    // The table of every run as the terminal shows it.
    std::string table() const {
        std::ostringstream out;
        compare::print_aligned_table(out, table_of(results(), compare::SectionKind::runs, "runs"));
        return out.str();
    }
};

TEST(Runner, AllNineProgramsOnTwoNetworks) {
    TempDir dir;
    // A blank in the file name: the prompted programs read one word, so the runner must
    // hand them a name without one.
    const auto chain = dir.write("chain.gr", chain_network);
    const auto parallel = dir.write("two arcs.gr", parallel_network);
    const Comparison run({chain, parallel}, all_nine(), fixed_settings(bin_dir, 2));

    const std::int32_t chain_work[] = {7, 7, 1, 1, 8, 8, 3, 3, 3};
    for (std::size_t i = 0; i < all_nine().size(); ++i) {
        const std::string name = all_nine()[i];
        SCOPED_TRACE(name);
        const bool floyd_warshall = compare::program_info(name).floyd_warshall;

        const RunRecord& on_chain = run.record(0, name);
        ASSERT_EQ(on_chain.outcome, Outcome::ok) << on_chain.message;
        EXPECT_EQ(on_chain.iterations, 2);
        EXPECT_EQ(on_chain.sum, 10);
        EXPECT_EQ(on_chain.work_per_iteration, static_cast<std::uint32_t>(chain_work[i]));
        EXPECT_EQ(on_chain.samples.size(), 1u);
        EXPECT_GT(on_chain.samples[0].peak_bytes, 0);  // the operating system's count
        EXPECT_EQ(on_chain.agreement, "yes");

        const RunRecord& on_parallel = run.record(1, name);
        ASSERT_EQ(on_parallel.outcome, Outcome::ok) << on_parallel.message;
        EXPECT_EQ(on_parallel.sum, floyd_warshall ? 18 : 6);
        if (floyd_warshall) {
            EXPECT_TRUE(on_parallel.agreement.starts_with("no, known: parallel arcs"))
                << on_parallel.agreement;
        } else {
            EXPECT_EQ(on_parallel.agreement, "yes");
        }
        EXPECT_FALSE(on_parallel.unexplained);
    }
    EXPECT_EQ(compare::exit_status_for(run.records), 0);

    // One header, one rule and a row per run, every row as wide as the rule.
    const auto lines = lines_of(run.table());
    ASSERT_EQ(lines.size(), 2 + run.records.size());
    EXPECT_TRUE(lines[0].starts_with("network")) << lines[0];
    EXPECT_NE(lines[0].find("s/iteration"), std::string::npos);
    EXPECT_NE(lines[2].find("chain.gr"), std::string::npos);
    EXPECT_NE(lines.back().find("two arcs.gr"), std::string::npos);
}

TEST(Runner, AFailingProgramShowsItsErrorAndFailsTheRun) {
    TempDir dir;
    const auto bad = dir.write("bad.gr", "p sp 3 1\na 1 9 1\n");
    const Comparison run({bad}, {"spheap", "spdial_trace", "fwa_batch"},
                         fixed_settings(bin_dir, 1));
    for (const RunRecord& record : run.records) {
        SCOPED_TRACE(record.program);
        EXPECT_EQ(record.outcome, Outcome::failed);
        EXPECT_NE(record.message.find("node 9 is outside 0..3"), std::string::npos)
            << record.message;
        EXPECT_TRUE(record.agreement.starts_with("FAILED: ")) << record.agreement;
        EXPECT_TRUE(record.unexplained);
    }
    EXPECT_NE(run.table().find("node 9 is outside 0..3"), std::string::npos);
    EXPECT_EQ(compare::exit_status_for(run.records), 1);
}

TEST(Runner, RefusalsByDesignAreMarkedAndDoNotFailTheRun) {
    TempDir dir;
    // Two arc lines for m = 1: fwa's arc list has room for one.
    const auto extra_arc = dir.write("extra.gr", "p sp 3 1\na 1 2 1\na 2 3 1\n");
    // A cycle of zero-weight arcs: the bucket search could not end.
    const auto zero_cycle = dir.write("zero.gr", "p sp 3 3\na 1 2 0\na 2 1 0\na 2 3 4\n");
    const Comparison run({extra_arc, zero_cycle}, {"bf", "fwa", "fwg", "spdial"},
                         fixed_settings(bin_dir, 1));

    EXPECT_EQ(run.record(0, "fwa").outcome, Outcome::rejected);
    EXPECT_TRUE(run.record(0, "fwa").agreement.starts_with("rejected, known: the arc list"))
        << run.record(0, "fwa").agreement;
    EXPECT_EQ(run.record(0, "bf").sum, 4);
    EXPECT_EQ(run.record(0, "fwg").agreement, "yes");

    EXPECT_EQ(run.record(1, "spdial").outcome, Outcome::rejected);
    EXPECT_NE(run.record(1, "spdial").agreement.find("zero-weight"), std::string::npos);
    EXPECT_EQ(run.record(1, "fwa").agreement, "yes");
    EXPECT_EQ(compare::exit_status_for(run.records), 0);
}

// Programs that misbehave, each standing in for one of the nine in a folder of its own.
TEST(Runner, FakeProgramsThatFailHangOrReportNonsense) {
    TempDir programs;
    link_program(programs, "spheap");
    link_program(programs, "pape");
    // bf (arguments: file, count): a wrong sum whose counter scales properly.
    write_script(programs, "bf",
                 "echo 'Sum of distances: 11'\necho 'Running time: 0'\n"
                 "echo \"Total number of nontrivial triple comparisons: $((7 * $2))\"");
    // pape_batch: the same counter whatever the count.
    write_script(programs, "pape_batch",
                 "echo 'Sum of distances: 10'\necho 'Running time: 0'\n"
                 "echo 'Total number of nontrivial triple comparisons: 5'");
    // fwa_batch: no report at all.
    write_script(programs, "fwa_batch", "echo 'something else'");
    // spdial_trace: a message and a status of its own.
    write_script(programs, "spdial_trace", "echo 'out of buckets' >&2\nexit 3");
    // fwg: killed by a signal.
    write_script(programs, "fwg", "kill -SEGV $$");

    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    const Comparison run({chain},
                         {"spheap", "pape", "bf", "pape_batch", "fwa_batch", "spdial_trace", "fwg"},
                         fixed_settings(programs.path(), 3));

    EXPECT_EQ(run.record(0, "spheap").agreement, "yes");
    EXPECT_EQ(run.record(0, "bf").outcome, Outcome::ok);
    EXPECT_TRUE(run.record(0, "bf").agreement.starts_with("NO: differs from 10"))
        << run.record(0, "bf").agreement;
    EXPECT_TRUE(run.record(0, "bf").unexplained);

    struct Expected {
        const char* program;
        Outcome outcome;
        const char* message;
    };
    const Expected expected[] = {
        {"pape_batch", Outcome::failed, "results changed with the count"},
        {"fwa_batch", Outcome::failed, "the report has no line \"Sum of distances: \""},
        {"spdial_trace", Outcome::failed, "out of buckets"},
        {"fwg", Outcome::failed, "killed by signal 11"},
    };
    for (const Expected& e : expected) {
        const RunRecord& record = run.record(0, e.program);
        EXPECT_EQ(record.outcome, e.outcome) << e.program;
        EXPECT_NE(record.message.find(e.message), std::string::npos)
            << e.program << ": " << record.message;
    }
    EXPECT_EQ(compare::exit_status_for(run.records), 1);
}

TEST(Runner, AProgramThatRunsPastTheTimeoutIsStopped) {
    TempDir programs;
    // Never ends, and starts a child that holds the output open as well.
    write_script(programs, "spdial", "sleep 60 &\nexec sleep 60");
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    RunSettings settings = fixed_settings(programs.path(), 1);
    settings.limits.timeout = 0.5;
    const Comparison run({chain}, {"spdial"}, settings);

    const RunRecord& record = run.record(0, "spdial");
    EXPECT_EQ(record.outcome, Outcome::timeout);
    EXPECT_EQ(record.message, "timeout after 0.5 s at 1 iterations");
    EXPECT_EQ(record.agreement, record.message);
    EXPECT_FALSE(record.unexplained);  // shown in the table, not a failure
    EXPECT_EQ(compare::exit_status_for(run.records), 0);
}

TEST(Runner, ProgramsThatCannotFitAreSkipped) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    RunSettings settings = fixed_settings(bin_dir, 1);
    settings.memory_budget = 1024;
    const Comparison run({chain}, {"bf", "fwg"}, settings);
    for (const RunRecord& record : run.records) {
        EXPECT_EQ(record.outcome, Outcome::skipped);
        EXPECT_TRUE(record.agreement.starts_with("skipped: needs about")) << record.agreement;
    }
    EXPECT_EQ(compare::exit_status_for(run.records), 0);
}

TEST(Runner, MemoryEstimateCountsTablesAndBuckets) {
    compare::NetworkFacts facts;
    facts.n = 9999;
    facts.m = 40000;
    facts.arc_lines = 40000;
    facts.largest_weight = 1000000;
    const std::uint64_t table = 10000ull * 10000 * 4;
    EXPECT_GE(compare::estimate_memory(compare::program_info("bf"), facts), table);
    EXPECT_GE(compare::estimate_memory(compare::program_info("fwg"), facts), 2 * table);
    // The trace variant's n*C + 1 buckets: about 10^10 entries.
    EXPECT_GE(compare::estimate_memory(compare::program_info("spdial_trace"), facts),
              9999ull * 1000000 * 4);
    EXPECT_LT(compare::estimate_memory(compare::program_info("spdial"), facts),
              compare::estimate_memory(compare::program_info("spdial_trace"), facts));
}

TEST(Runner, CalibrationRaisesTheCountAndRepeatsKeepEveryRun) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    RunSettings settings = fixed_settings(bin_dir, 0);
    settings.limits.min_time = 0.02;
    settings.sampling = apsp::stats::fixed_samples(3);
    const Comparison run({chain}, {"pape_batch"}, settings);
    const RunRecord& record = run.record(0, "pape_batch");
    ASSERT_EQ(record.outcome, Outcome::ok) << record.message;
    // One iteration of four nodes reads as 0 ms, so the count must have grown, and the
    // calibration stops only once a run reached the chosen time.
    EXPECT_GT(record.iterations, 1);
    EXPECT_GE(record.samples.front().seconds, settings.limits.min_time);
    EXPECT_EQ(record.samples.size(), 3u);
    EXPECT_EQ(record.sum, 10);
    EXPECT_EQ(record.work_per_iteration, 8u);
    const std::string seconds = shown(table_of(run.results(), compare::SectionKind::runs, "runs"),
                                      0, "seconds_per_iteration");
    EXPECT_NE(seconds.find(" ["), std::string::npos) << seconds;
    EXPECT_NE(seconds.find(".."), std::string::npos) << seconds;

    compare::ResultOutputs outputs;
    outputs.files.csv = "run.csv";
    outputs.files.json = "run.json";
    const auto files = render(run.results(), outputs);
    EXPECT_EQ(lines_of(files.at("run.csv")).size(), 1u + 3u);  // a header and every repeat
    EXPECT_NE(files.at("run.json").find("\"seconds\": ["), std::string::npos);
}

TEST(Runner, MedianAndSecondsText) {
    EXPECT_DOUBLE_EQ(stats::median({3, 1, 2}), 2);
    EXPECT_DOUBLE_EQ(stats::median({4, 1, 2, 3}), 2.5);
    const auto seconds = [](Outcome outcome, const std::vector<double>& seconds) {
        compare::Results results;
        results.networks.resize(1);
        results.records.resize(1);
        results.records[0].outcome = outcome;
        results.records[0].iterations = 10;
        results.records[0].samples = samples_of(seconds);
        compare::summarize_cells(results.records);
        return shown(table_of(results, compare::SectionKind::runs, "runs"), 0,
                     "seconds_per_iteration");
    };
    EXPECT_EQ(seconds(Outcome::ok, {0.5, 0.1, 0.3}), "0.03 [0.01..0.05]");
    EXPECT_EQ(seconds(Outcome::ok, {0}), "<0.0001");
    // A reading of 0 among others: the cell has no median, whatever the others read.
    EXPECT_EQ(seconds(Outcome::ok, {0.5, 0, 0.3}), "<0.0001");
    EXPECT_EQ(seconds(Outcome::timeout, {}), "-");
}

}  // namespace
}  // namespace apsp::tool_tests

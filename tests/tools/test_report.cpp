// The report parser, on the output of the nine real programs and on made-up reports.
#include <gtest/gtest.h>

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

using compare::parse_report;
using compare::ReportError;

// Work per iteration of each program on the chain network.
struct ChainWork {
    // Name as the catalogue knows it; the test also expects the executable at bin_dir / program.
    const char* program;
    // Counter growth per iteration on chain_network; a report's counter must be this times the
    // iteration count.
    std::int32_t work;
};
// Nine distinct entries, one per program, so the test below runs each of the nine once.
constexpr ChainWork chain_work[] = {
    {"spheap", 7},     {"bf", 7},  {"spdial", 1},    {"spdial_trace", 1}, {"pape", 8},
    {"pape_batch", 8}, {"fwa", 3}, {"fwa_batch", 3}, {"fwg", 3},
};

TEST(ReportParser, ReadsTheRealOutputOfAllNinePrograms) {
    TempDir dir;
    compare::Workspace workspace;
    // The string add_network returns, not the written path, is what invocation_for is given as the
    // network.
    const std::string link = workspace.add_network(dir.write("chain.gr", chain_network));
    for (const ChainWork& expected : chain_work) {
        SCOPED_TRACE(expected.program);
        const compare::ProgramInfo& program = compare::program_info(expected.program);
        // 3 is the iteration count, so each expected counter below is 3 times its work, e.g.
        // spheap 3 * 7 = 21 and spdial 3 * 1 = 3.
        const compare::Invocation call =
            compare::invocation_for(program, bin_dir, workspace, link, 3);
        EXPECT_EQ(call.executable, (bin_dir / expected.program).string());
        // 120 seconds is a time limit on the run; a nonzero status stops this program's case and
        // shows its standard error.
        const auto result =
            compare::run_process(call.executable, call.args, call.input, call.workdir, 120);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        // The catalogue entry picks the report form the parser expects; only the long form carries
        // n and m.
        const bool long_form = program.report == compare::ReportRules::long_form;
        const compare::ParsedReport report =
            parse_report(result.out, long_form ? ReportForm::long_form : ReportForm::short_form);
        // Every program must reach the same sum of distances on the chain, 10.
        EXPECT_EQ(report.sum, 10);
        EXPECT_EQ(report.counter, 3 * expected.work);
        EXPECT_GE(report.seconds, 0);
        if (long_form) {
            EXPECT_EQ(report.n, 4);
            EXPECT_EQ(report.m, 4);
        } else {
            // The short form has no n line, so n stays empty rather than reading as zero.
            EXPECT_FALSE(report.n.has_value());
        }
    }
}

TEST(ReportParser, ReadsWhatComesBeforeAndAfterTheLabels) {
    // The weight echo and "C = " lines of the trace program come before its report.
    const auto trace = parse_report(
        "1\n5\n1\n1\nC = 5\nC = 5\nSum of distances: -21\nRunning time: 1.5e-05\n"
        "Total number of nontrivial triple comparisons: 2147483647\n",
        ReportForm::short_form);
    EXPECT_EQ(trace.sum, -21);  // a wrapped sum
    EXPECT_DOUBLE_EQ(trace.seconds, 1.5e-05);
    // The largest 32-bit value must read without overflow.
    EXPECT_EQ(trace.counter, 2147483647);

    // Prompts share their lines with nothing; the long report follows them.
    const auto prompted = parse_report(
        "Please input network filename: \nPlease input the total number of iteration: \n"
        "start: 12\nstop: 15\nn: 4\nm: 4\nSum of distances: 10\n"
        "Running time of SP computation: 0.003\n"
        "Total number of nontrivial triple comparisons: -7",
        ReportForm::long_form);
    // n and m come from their own labelled lines; the start and stop lines between the prompts and
    // them are passed over.
    EXPECT_EQ(prompted.n, 4);
    EXPECT_EQ(prompted.m, 4);
    EXPECT_EQ(prompted.sum, 10);
    EXPECT_DOUBLE_EQ(prompted.seconds, 0.003);
    EXPECT_EQ(prompted.counter, -7);  // last line without a newline

    // A label that appears twice: the last line counts.
    const auto twice = parse_report(
        "Sum of distances: 1\nSum of distances: 2\nRunning time: 0\n"
        "Total number of nontrivial triple comparisons: 0\n",
        ReportForm::short_form);
    EXPECT_EQ(twice.sum, 2);
}

// Each case holds output the parser must refuse and text its ReportError message must contain: the
// missing label, or the value that failed to read, such as 3x or -1.
TEST(ReportParser, RefusesReportsThatDoNotRead) {
    const std::string counter = "Total number of nontrivial triple comparisons: 4\n";
    struct Case {
        const char* name;
        std::string output;
        ReportForm form;
        const char* named;  // what the message must mention
    };
    // The short report read as long fails on the label only the long form has, so the message must
    // name that label.
    const Case cases[] = {
        {"no output", "", ReportForm::short_form, "Sum of distances"},
        {"short report read as long", "Sum of distances: 3\nRunning time: 0\n" + counter,
         ReportForm::long_form, "Running time of SP computation"},
        {"sum with trailing text", "Sum of distances: 3x\nRunning time: 0\n" + counter,
         ReportForm::short_form, "3x"},
        {"sum beyond 32 bits", "Sum of distances: 2147483648\nRunning time: 0\n" + counter,
         ReportForm::short_form, "2147483648"},
        {"empty time", "Sum of distances: 3\nRunning time: \n" + counter, ReportForm::short_form,
         "Running time"},
        {"negative time", "Sum of distances: 3\nRunning time: -1\n" + counter,
         ReportForm::short_form, "-1"},
        {"no counter", "Sum of distances: 3\nRunning time: 0\n", ReportForm::short_form,
         "Total number of nontrivial triple comparisons"},
        {"label not at the start of a line", " Sum of distances: 3\nRunning time: 0\n" + counter,
         ReportForm::short_form, "Sum of distances"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A call that returns instead of throwing fails the case; a thrown ReportError passes only
        // if its message contains the named text.
        try {
            parse_report(c.output, c.form);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace apsp::tool_tests

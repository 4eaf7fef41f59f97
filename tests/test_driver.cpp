/*
 * Runs the driver in process on small networks written to a scratch folder, checking exact output,
 * error text and exit status for the prompted, argument and silent front ends: 0 after a report, 1
 * for the usage line, 2 for bad input. Every run builds a fresh SpheapModule, so the profile
 * decides only how answers are read and how the report looks, and chain4 always costs 7
 * comparisons per pass. Table summing, table allocation and count-argument parsing are also tested
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algorithms/spheap.h"
#include "harness/run_benchmark.h"
#include "test_support.h"

namespace apsp {
namespace {

using testing::mask_clock;
using testing::run_in_process;
using testing::TempDir;

// Distances are 1, 2 and 3 from node 1 (node 3 through node 2 beats the direct 5), 1 and 2 from
// node 2, and 1 from node 3, so the sum is 10.
const char* const chain4 =
    "p sp 4 4\n"
    "a 1 2 1\n"
    "a 1 3 5\n"
    "a 2 3 1\n"
    "a 3 4 1\n";

// SetUp writes chain4.gr into a new TempDir before each test, and run hands that folder to
// run_in_process; error messages show names joined to its path.
class DriverTest : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { dir.write("chain4.gr", chain4); }

    testing::RunResult run(const RunProfile& profile, const std::vector<std::string>& args,
                           const std::string& input = "") {
        SpheapModule module;
        return run_in_process(profile, module, dir.path(), args, input);
    }
};

TEST_F(DriverTest, PromptedLongReportIsExact) {
    // Two passes give 14 comparisons while the sum stays 10; mask_clock turns the times into T.
    const auto r = run(profiles::spheap, {}, "chain4.gr\n2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_clock(r.out),
              "Please input network filename: \n"
              "Please input the total number of iteration: \n"
              "start: T\n"
              "stop: T\n"
              "n: 4\n"
              "m: 4\n"
              "Sum of distances: 10\n"
              "Running time of SP computation: T\n"
              "Total number of nontrivial triple comparisons: 14\n");
}

TEST_F(DriverTest, ArgumentShortReportIsExact) {
    // Arguments past the second are ignored, and count 3 gives 21.
    const auto r = run(profiles::bf, {"chain4.gr", "3", "ignored"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(mask_clock(r.out),
              "Sum of distances: 10\n"
              "Running time: T\n"
              "Total number of nontrivial triple comparisons: 21\n");
}

TEST_F(DriverTest, SilentFrontEndPrintsNoPrompt) {
    // The silent profile reads the same answers from standard input but prints no prompt, and it
    // needs no final newline.
    const auto r = run(profiles::spdial_trace, {}, "chain4.gr 1");
    EXPECT_EQ(mask_clock(r.out),
              "Sum of distances: 10\n"
              "Running time: T\n"
              "Total number of nontrivial triple comparisons: 7\n");
}

TEST_F(DriverTest, IterationCountCases) {
    const struct {
        RunProfile profile;
        std::vector<std::string> args;
        std::string input;
        std::int64_t counter;  // 7 improvements per pass
    } cases[] = {
        {profiles::spheap, {}, "chain4.gr 1\n", 7},
        {profiles::spheap, {}, "chain4.gr 0\n", 0},
        {profiles::spheap, {}, "chain4.gr -3\n", 0},
        {profiles::spheap, {}, "chain4.gr\n", 7},          // input ends: the count keeps 1
        {profiles::spheap, {}, "chain4.gr", 7},            // no newline after the name
        {profiles::spheap, {}, "chain4.gr\nabc\n", 0},     // not a number: 0
        {profiles::spdial_trace, {}, "chain4.gr\n", 7},    // silent: input ends, keeps 1
        {profiles::spdial_trace, {}, "chain4.gr x\n", 0},  // silent: not a number
        {profiles::bf, {"chain4.gr", "5abc"}, "", 35},
        {profiles::bf, {"chain4.gr", " +2"}, "", 14},
        {profiles::bf, {"chain4.gr", "-1"}, "", 0},
    };
    // The counter is 7 times a positive count and 0 otherwise. A missing typed count keeps 1 and a
    // typed non-number gives 0. An argument keeps its leading number, so "5abc" gives 35 and " +2"
    // gives 14. The sum is 10 whenever any pass ran.
    for (const auto& c : cases) {
        const auto r = run(c.profile, c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(testing::report_value(r.out, testing::counter_label), c.counter) << c.input;
        EXPECT_EQ(testing::report_value(r.out, testing::sum_label), c.counter ? 10 : 0) << c.input;
    }
}

TEST_F(DriverTest, CountOfOneWithBothAnswersOnOneLineStillPrintsBothEndsOfLine) {
    // rfind from position 0 tests for a prefix: both prompts, each ending in a newline, open the
    // output even though both answers came on one line.
    const auto r = run(profiles::spheap, {}, "chain4.gr 1\n");
    EXPECT_EQ(r.out.rfind("Please input network filename: \n"
                          "Please input the total number of iteration: \n",
                          0),
              0u);
}

TEST_F(DriverTest, UsageWhenFewerThanTwoArguments) {
    // Neither no arguments nor a name alone is enough: status 1, the usage line on standard
    // output, nothing on standard error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"chain4.gr"}}) {
        const auto r = run(profiles::fwa, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out,
                  "Please provide the network filename and the total number of iterations as "
                  "command-line arguments.\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(DriverTest, BadInputEndsWithOneLineAndNoReport) {
    dir.write("big.gr", "p sp 2 1\na 1 2 2147483648\n");
    dir.write("short.gr", "p sp 2 1\na 1 2\n");
    dir.write("outside.gr", "p sp 2 2\na 0 2 1\na 1 3 1\n");
    // Writing sub/x.gr creates the folder sub, which is then given as a network name.
    dir.write("sub/x.gr", "");
    const std::string d = dir.path().string() + "/";
    const struct {
        RunProfile profile;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::string err;
    } cases[] = {
        {profiles::bf, {"chain4.gr", "abc"}, "", "", "iteration count 'abc' is not a number\n"},
        {profiles::bf,
         {"chain4.gr", "2147483648"},
         "",
         "",
         "iteration count '2147483648' is outside -2147483648..2147483647\n"},
        {profiles::bf,
         {"missing.gr", "1"},
         "",
         "",
         "cannot open network file '" + d + "missing.gr'\n"},
        {profiles::bf,
         {"sub", "1"},
         "",
         "",
         "cannot read network file '" + d + "sub': not a file\n"},
        {profiles::spheap,
         {},
         "",
         "Please input network filename: \n",
         "cannot read network file '" + d + "': not a file\n"},
        {profiles::spheap,
         {},
         "big.gr 1\n",
         "Please input network filename: \n",
         d + "big.gr, line 2: number 2147483648 is above 2147483647\n"},
        {profiles::bf,
         {"short.gr", "1"},
         "",
         "",
         d + "short.gr, line 2: arc line has 2 number(s), needs 3\n"},
        {profiles::bf,
         {"outside.gr", "1"},
         "",
         "",
         d + "outside.gr, line 3: node 3 is outside 0..2\n"},
    };
    // Every case ends with status 2 and one error line. Standard output holds at most the name
    // prompt, never a report. With no typed input the name is empty, so the path names the folder
    // itself.
    for (const auto& c : cases) {
        const auto r = run(c.profile, c.args, c.input);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A typed name holding a NUL byte used to open the file named by the part before it and
// report on that network; a newline in an argument used to split the message in two.
TEST_F(DriverTest, NamesWithControlBytesAreRefusedOnOneLine) {
    // Control bytes in a name or a count appear as \xNN escapes, so the message stays on one line.
    // A NUL gets its own reason, while a newline in an argument simply fails to open.
    const std::string d = dir.path().string() + "/";
    const struct {
        RunProfile profile;
        std::vector<std::string> args;
        // The typed inputs are built with an explicit length, since building them from the literal
        // alone would stop at the NUL byte.
        std::string input;
        std::string out;
        std::string err;
    } cases[] = {
        {profiles::spheap,
         {},
         std::string("chain4.gr\0x 1\n", 14),
         "Please input network filename: \n",
         "cannot open network file '" + d +
             "chain4.gr\\x00x': a file name cannot hold a NUL byte\n"},
        {profiles::spdial_trace,
         {},
         std::string("chain4.gr\0 1\n", 13),
         "",
         "cannot open network file '" + d +
             "chain4.gr\\x00': a file name cannot hold a NUL byte\n"},
        {profiles::bf,
         {"chain4.gr\nx", "1"},
         "",
         "",
         "cannot open network file '" + d + "chain4.gr\\x0ax'\n"},
        {profiles::bf,
         {"chain4.gr", "\x7f\t"},
         "",
         "",
         "iteration count '\\x7f\\x09' is not a number\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const auto r = run(c.profile, c.args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(DriverTest, EmptyNetworkRunsOnAOneEntryTable) {
    // A file holding only a comment line gives n = 0 and m = 0. Four passes still run and report a
    // zero counter and a zero sum.
    dir.write("empty.gr", "c no problem line\n");
    const auto r = run(profiles::spheap, {}, "empty.gr 4\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("n: 0\nm: 0\nSum of distances: 0\n"), std::string::npos);
    EXPECT_EQ(testing::report_value(r.out, testing::counter_label), 0);
}

TEST(DistanceTableTest, SumSkipsInfAndRowAndColumnZeroAndWraps) {
    // make_inf_table(3) holds (3 + 1)^2 = 16 entries. Untouched entries stay INF and are skipped,
    // as are the two 5s in row 0 and column 0, leaving 0, 2147483647 twice and 3.
    DistanceTable table = make_inf_table(3);
    table.row(0)[1] = 5;
    table.row(1)[0] = 5;
    table.row(1)[1] = 0;
    table.row(1)[2] = 2147483647;
    table.row(2)[3] = 2147483647;
    table.row(3)[3] = 3;
    // 2 * 2147483647 + 3 = 2^32 + 1: wraps to 1.
    EXPECT_EQ(sum_finite(table), 1u);
    EXPECT_EQ(table.entries.size(), 16u);
}

TEST(DistanceTableTest, ImpossibleTableIsAnAllocationFailure) {
    // A table of (2147483647 + 1)^2 entries cannot be allocated, and make_inf_table must report
    // that as std::bad_alloc.
    EXPECT_THROW(make_inf_table(2147483647), std::bad_alloc);
}

TEST(CountArgumentTest, StandardConversion) {
    // Leading blanks and a sign are accepted, and text after the digits is ignored. No digits, or
    // a value outside -2147483648..2147483647, throws InputError.
    EXPECT_EQ(parse_count_argument("5abc"), 5);
    EXPECT_EQ(parse_count_argument("\t-7"), -7);
    EXPECT_EQ(parse_count_argument("2147483647"), 2147483647);
    EXPECT_EQ(parse_count_argument("-2147483648"), INT32_MIN);
    EXPECT_EQ(parse_count_argument("0009"), 9);
    for (const char* bad :
         {"", "abc", "-", "+x5", "2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_THROW(parse_count_argument(bad), InputError) << bad;
    }
}

}  // namespace
}  // namespace apsp

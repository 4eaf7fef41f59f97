// The nine programs run as a user runs them: the real binaries, started from a working
// folder beside inputs/, answering prompts on standard input. Clock values are masked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "test_support.h"

namespace apsp {
namespace {

using testing::ChildResult;
using testing::mask_clock;
using testing::run_child;
using testing::TempDir;

// A scratch layout: inputs/ holds the bundled networks, run/ is the working folder of the
// programs that look in "../inputs/"; the others start in the layout's root.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy(APSP_SOURCE_DIR "/inputs", dir.path() / "inputs");
        std::filesystem::create_directory(dir.path() / "run");
    }

    ChildResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input, bool from_root = false) const {
        return run_child(dir, from_root ? dir.path() : dir.path() / "run",
                         std::string(APSP_BIN_DIR "/") + program, args, input, false);
    }

    TempDir dir;
};

const std::string prompts =
    "Please input network filename: \nPlease input the total number of iteration: \n";

std::string long_report(int n, int m, int sum, int counter) {
    return "start: T\nstop: T\nn: " + std::to_string(n) + "\nm: " + std::to_string(m) +
           "\nSum of distances: " + std::to_string(sum) +
           "\nRunning time of SP computation: T\nTotal number of nontrivial triple comparisons: " +
           std::to_string(counter) + "\n";
}

std::string short_report(int sum, int counter) {
    return "Sum of distances: " + std::to_string(sum) +
           "\nRunning time: T\nTotal number of nontrivial triple comparisons: " +
           std::to_string(counter) + "\n";
}

TEST_F(ProgramTest, EveryProgramPrintsItsWorkedExampleExactly) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string input;
        bool from_root;
        std::string expected;
    } cases[] = {
        {"spheap", {}, "chain4.gr\n2\n", false, prompts + long_report(4, 4, 10, 14)},
        {"spheap", {}, "ties4.gr\n1\n", false, prompts + long_report(4, 4, 19, 6)},
        {"spheap", {}, "ties6.gr 1\n", false, prompts + long_report(6, 8, 36, 11)},
        {"bf", {"chain4.gr", "1"}, "", false, short_report(10, 7)},
        {"pape", {}, "chain4.gr\n1\n", false, prompts + long_report(4, 4, 10, 8)},
        {"pape_batch", {"trace3.gr", "1"}, "", true, short_report(20, 4)},
        {"spdial", {}, "fw3.gr\n1\n", false, prompts + long_report(3, 3, 18, 1)},
        {"spdial_trace",
         {},
         "trace3.gr\n",
         true,
         "7\n3\n12\nC = 12\nC = 12\n" + short_report(20, 1)},
        {"fwa", {"fw3.gr", "3"}, "", false, long_report(3, 3, 18, 3)},
        {"fwa_batch", {"fw3.gr", "1"}, "", true, short_report(18, 1)},
        {"fwg", {}, "fw3.gr\n3\n", false, prompts + long_report(3, 3, 18, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.input);
        const ChildResult r = run(c.program, c.args, c.input, c.from_root);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(mask_clock(r.out), c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ProgramTest, ExitCodesForUsageAndBadInput) {
    const ChildResult usage = run("bf", {"chain4.gr"}, "");
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out,
              "Please provide the network filename and the total number of iterations as "
              "command-line arguments.\n");

    const ChildResult missing = run("spheap", {}, "nosuch.gr\n1\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "Please input network filename: \n");  // asked no count
    EXPECT_EQ(missing.err, "cannot open network file '../inputs/nosuch.gr'\n");

    // The count is asked for only after the file has been read, so a bad line stops the
    // run before it.
    dir.write("inputs/bad.gr", "p sp 2 1\na 1 2\n");
    const ChildResult bad = run("spheap", {}, "bad.gr\n1\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "Please input network filename: \n");
    EXPECT_EQ(bad.err, "../inputs/bad.gr, line 2: arc line has 2 number(s), needs 3\n");
}

TEST_F(ProgramTest, ProgramsFindTheBundledNetworksFromTheBuildFolder) {
    // The default build puts the programs in build/, beside inputs/.
    const std::filesystem::path bin = APSP_BIN_DIR;
    if (!std::filesystem::exists(bin.parent_path() / "inputs" / "chain4.gr")) {
        GTEST_SKIP() << "build folder is not beside inputs/";
    }
    const ChildResult r =
        run_child(dir, bin, (bin / "spheap").string(), {}, "chain4.gr\n1\n", false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(mask_clock(r.out), prompts + long_report(4, 4, 10, 7));
}

}  // namespace
}  // namespace apsp

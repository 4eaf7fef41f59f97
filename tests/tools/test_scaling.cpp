// The scaling study: its sizes, the fitted exponents, the stop after a timeout and the plot.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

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

using compare::ScaleSettings;

// For x > 0, x & (x - 1) clears the lowest set bit, so the result is zero only when one bit is
// set. For example, 64 & 63 = 0, but 96 & 95 = 64. Zero and negative values fail the first test.
bool power_of_two(std::int64_t x) {
    return x > 0 && (x & (x - 1)) == 0;
}

TEST(Scaling, SizesGrowAndAvoidPowersOfTwo) {
    struct Case {
        const char* family;
        std::int32_t min_n;
        std::int32_t max_n;
        std::int32_t steps;
    };
    // The cases include a single-size range (100..100), a narrow range around 64 (63..65), and a
    // range 31 wide that asks for 30 steps. Sizes near powers of two can leave fewer sizes than
    // steps, which the check on size below allows.
    const Case cases[] = {
        {"random", 40, 400, 6},     {"random", 2, 4096, 13}, {"complete", 30, 300, 5},
        {"grid", 16, 4096, 7},      {"grid", 100, 100, 1},   {"random", 63, 65, 3},
        {"random", 1000, 1030, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.min_n) + ".." +
                     std::to_string(c.max_n));
        const auto sizes = compare::study_sizes(c.family, c.min_n, c.max_n, c.steps);
        ASSERT_FALSE(sizes.empty());
        EXPECT_LE(sizes.size(), static_cast<std::size_t>(c.steps));
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // A grid's node count is its side squared, so the check applies to side * side,
            // widened to 64 bits before the multiply. A side of 64 gives 4096 = 2^12, which must
            // never appear.
            const std::int64_t n = std::string(c.family) == "grid"
                                       ? std::int64_t{sizes[i]} * sizes[i]
                                       : std::int64_t{sizes[i]};
            EXPECT_FALSE(power_of_two(n)) << n;
            // The check excludes n as well as n + 1, so 63 is rejected because 64 is a power of
            // two.
            EXPECT_FALSE(power_of_two(n + 1)) << n;
            if (i > 0) {
                EXPECT_GT(sizes[i], sizes[i - 1]);
            }
        }
    }
    // A minimum above the maximum yields no sizes, not an error.
    EXPECT_TRUE(compare::study_sizes("random", 50, 40, 3).empty());
}

TEST(Scaling, GrowthExponentIsTheSlopeOnLogLogAxes) {
    std::vector<stats::Point> cubic;
    for (const double n : {50.0, 90.0, 170.0, 300.0}) {
        // Times are exactly 2e-9 n^3, so log time against log n lies on a line of slope 3.
        cubic.push_back({n, 2e-9 * n * n * n});
    }
    ASSERT_TRUE(stats::growth_exponent(cubic).has_value());
    EXPECT_NEAR(*stats::growth_exponent(cubic), 3.0, 1e-9);
    // Points without a time (a run that read as 0 ms) are left out of the fit.
    cubic.push_back({500.0, 0});
    EXPECT_NEAR(*stats::growth_exponent(cubic), 3.0, 1e-9);
    // A single point, or points that share one n, have no spread in log n, so no slope is
    // returned.
    EXPECT_FALSE(stats::growth_exponent({{100, 1.0}}).has_value());
    EXPECT_FALSE(stats::growth_exponent({{100, 1.0}, {100, 2.0}}).has_value());
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // The next search starts at at + 1, so overlapping matches are counted too.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Three sizes and two programs make six planned runs, which is where the [1/6] in the timeout test
// comes from.
ScaleSettings small_study() {
    ScaleSettings study;
    study.sizes = {20, 30, 45};
    study.gen = gen_exe;
    return study;
}

compare::ResultOutputs plot_in(const std::string& plot) {
    compare::ResultOutputs outputs;
    outputs.plot.file = plot;
    return outputs;
}

// Tests start from one iteration and a 120 s timeout, and lower these where they need to.
compare::RunSettings quick_settings(const std::filesystem::path& programs) {
    compare::RunSettings settings;
    settings.bin_dir = programs;
    settings.limits.iterations = 1;
    settings.limits.timeout = 120;
    return settings;
}

// Trace: pape times out at n = 20 and is then skipped at 30 and 45. Each skipped size reports
// "timed out at n = 20", and bf is "only run" on all three sizes. With no sizes left for pape, it
// gets no exponent.
TEST(Scaling, AProgramThatTimesOutIsNotRunOnLargerSizes) {
    // Both fake: a quick bf and a pape that never ends, so that no real run can come near
    // the short timeout on a loaded machine.
    TempDir programs;
    // The fake bf prints the three report lines the runner reads, so it succeeds at every size.
    write_script(programs, "bf",
                 "echo 'Sum of distances: 1'\necho 'Running time: 0.001'\n"
                 "echo 'Total number of nontrivial triple comparisons: 1'");
    // exec replaces the shell with sleep, so the process under the timeout is sleep itself, with
    // no shell in between.
    write_script(programs, "pape", "exec sleep 60");
    compare::RunSettings settings = quick_settings(programs.path());
    settings.limits.timeout = 0.5;
    std::ostringstream out;
    std::ostringstream progress;
    const int status =
        compare::run_scaling(small_study(), settings, {"bf", "pape"}, {}, false, out, progress);
    EXPECT_EQ(status, 0) << out.str();
    const std::string table = out.str();
    EXPECT_NE(table.find("timeout after 0.5 s"), std::string::npos) << table;
    EXPECT_EQ(occurrences(table, "timed out at n = 20"), 2u) << table;  // n = 30 and 45
    EXPECT_EQ(occurrences(table, "only run"), 3u) << table;             // bf, on every size
    EXPECT_NE(table.find("pape            n/a  (0 sizes)"), std::string::npos) << table;
    // Progress names only the runs that happen.
    EXPECT_NE(progress.str().find("[1/6] bf on random-n20.gr"), std::string::npos);
    EXPECT_EQ(progress.str().find("pape on random-n30.gr"), std::string::npos);
}

TEST(Scaling, DrawsThePlotWithGnuplot) {
    if (compare::find_executable("gnuplot").empty()) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    TempDir dir;
    const auto plot = dir.path() / "study.svg";
    std::ostringstream out;
    std::ostringstream progress;
    // Calibrated, so that every run takes a measurable time and has a point on the plot.
    compare::RunSettings settings = quick_settings(bin_dir);
    settings.limits.iterations = 0;
    settings.limits.min_time = 0.01;
    const int status = compare::run_scaling(small_study(), settings, {"bf", "fwg"},
                                            plot_in(plot.string()), true, out, progress);
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_NE(read_file(plot).find("<svg"), std::string::npos);
    EXPECT_NE(out.str().find("Plot written to " + plot.string()), std::string::npos);
    // "(3 sizes)" shows that each program's fit used every size.
    EXPECT_NE(out.str().find("(3 sizes)"), std::string::npos) << out.str();
    EXPECT_EQ(progress.str(), "");  // quiet
}

TEST(Scaling, MissingGnuplotSaysWhatToInstallBeforeTheStudyRuns) {
    TempDir dir;
    compare::ResultOutputs outputs = plot_in((dir.path() / "study.png").string());
    // A gnuplot that cannot be found must make run_scaling throw before any run starts, so the
    // progress stream stays empty.
    outputs.report.gnuplot = "no-such-gnuplot-here";
    std::ostringstream out;
    std::ostringstream progress;
    try {
        compare::run_scaling(small_study(), quick_settings(bin_dir), {"bf"}, outputs, false, out,
                             progress);
        // This line is reached only if run_scaling returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("apt-get install gnuplot"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(progress.str(), "");
}

TEST(Scaling, PlotFilesArePngOrSvg) {
    // A png path yields two terminals and an svg path's first terminal starts with "svg". Any
    // other extension, or a bare name with no extension, throws.
    EXPECT_EQ(compare::plot_terminals("a/b.png").size(), 2u);
    EXPECT_TRUE(compare::plot_terminals("b.svg").front().starts_with("svg"));
    EXPECT_THROW(compare::plot_terminals("b.pdf"), std::runtime_error);
    EXPECT_THROW(compare::plot_terminals("png"), std::runtime_error);
}

}  // namespace
}  // namespace apsp::tool_tests

// Measurements through the pipeline: samples taken interleaved, the results document read
// back exactly as written, the summary's ties, and `apsp-compare diff` with its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/views.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/run/skip_rules.h"
#include "tools/compare/source/networks.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;
using compare::Network;
using compare::Outcome;
using compare::Results;
using compare::RunRecord;

// Each fake program logs its name and network; `repeat` samples of three programs on two
// networks with a given order seed, optionally under a skip rule that leaves fwa_batch out of
// the second network and keeps what it was shown.
struct OrderLog {
    // Each entry is one line of the shared log, cut to the program's name and the network's label.
    std::vector<std::string> lines;
    // Records exactly as run_programs returns them, one per program and network.
    std::vector<RunRecord> records;
    std::vector<std::size_t> samples_seen;  // by the skip rule: samples of each record before
};
// Builds three shell scripts that log every call to one shared file, then runs them on two
// prepared networks. When skipping, the skip rule captures `result` by reference, so samples_seen
// fills in during run_programs. It is already there when the log is read back.
OrderLog sample_order(std::uint64_t seed, bool skipping) {
    TempDir programs;
    const fs::path log = programs.path() / "log";
    for (const char* name : {"bf", "pape_batch", "fwa_batch"}) {
        write_script(programs, name,
                     std::string("echo ") + name + " \"${1##*/}\" >> '" + log.string() +
                         "'\necho 'Sum of distances: 10'\necho 'Running time: 0.002'\n"
                         "echo 'Total number of nontrivial triple comparisons: 3'\n"
                         "echo 'Running time of SP computation: 0.002'\necho 'n: 4'\necho 'm: 4'");
    }
    TempDir networks;
    compare::Workspace workspace;
    // Both networks come from the same chain_network text and differ only in label. The logged
    // base name is therefore what tells them apart.
    const std::vector<Network> nets = {
        compare::prepare_network(workspace, networks.write("one.gr", chain_network), "one"),
        compare::prepare_network(workspace, networks.write("two.gr", chain_network), "two")};
    compare::RunSettings settings;
    settings.bin_dir = programs.path();
    // One iteration per sample and three samples per cell. With 6 cells the log expects 18 lines:
    // 6 calibrations and then two rounds of 6.
    settings.limits.iterations = 1;
    settings.sampling = apsp::stats::fixed_samples(3);
    // The seed fixes the shuffled order within each round. The same seed repeats it, and different
    // seeds may differ.
    settings.order_seed = seed;
    OrderLog result;
    if (skipping) {
        // The rule returns a reason to leave the cell out, or an empty string to run it. It sees
        // the records gathered so far.
        settings.skip = [&result](const std::vector<RunRecord>& before, const std::vector<Network>&,
                                  std::size_t network, const std::string& program) {
            // Only fwa_batch on the second network is left out. Before returning, the rule notes
            // how many samples each earlier record held.
            if (network == 1 && program == "fwa_batch") {
                for (const RunRecord& record : before) {
                    result.samples_seen.push_back(record.samples.size());
                }
                return std::string("left out");
            }
            return std::string();
        };
    }
    std::ostringstream progress;
    result.records = compare::run_programs(workspace, nets, {"bf", "pape_batch", "fwa_batch"},
                                           settings, progress);
    result.lines = lines_of(read_file(log));
    // Keeping up to the first space plus three characters works because both labels have three
    // letters. For example, "pape_batch two..." has its space at 10, so it keeps 14 characters,
    // "pape_batch two".
    for (std::string& line : result.lines) {
        line = line.substr(0, line.find(' ') + 4);  // "bf one", whatever the link's ending
    }
    return result;
}

// Takes its argument by value and sorts it, so a block of log lines compares equal whatever order
// the seed ran it in.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Checks that each round covers every cell of both networks in a shuffled order, while the
// returned records stay in network-then-program order.
TEST(Measurement, SamplesAreShuffledRoundByRoundOverTheNetworks) {
    const std::vector<std::string> one = {"bf one", "fwa_batch one", "pape_batch one"};
    const std::vector<std::string> two = {"bf two", "fwa_batch two", "pape_batch two"};
    std::vector<std::string> both = one;
    both.insert(both.end(), two.begin(), two.end());
    std::sort(both.begin(), both.end());
    std::vector<std::vector<std::string>> orders;
    // Three seeds; each one must give the block structure below, and together they must give at
    // least two orders.
    for (const std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const OrderLog run = sample_order(seed, false);
        ASSERT_EQ(run.records.size(), 6u);
        for (std::size_t r = 0; r < 6; ++r) {
            // The records keep the networks' and the programs' order, whatever the order run.
            EXPECT_EQ(run.records[r].network, r / 3);
            EXPECT_EQ(run.records[r].program,
                      (std::vector<std::string>{"bf", "pape_batch", "fwa_batch"})[r % 3]);
            EXPECT_EQ(run.records[r].outcome, Outcome::ok) << run.records[r].message;
            // The calibration counts as the first sample, so three samples mean calibration plus
            // two rounds.
            ASSERT_EQ(run.records[r].samples.size(), 3u);
            EXPECT_GE(run.records[r].samples[0].wall_seconds, 0);  // the system's view is kept
            EXPECT_GE(run.records[r].samples[0].child_seconds, 0);
        }
        const auto& lines = run.lines;
        ASSERT_EQ(lines.size(), 18u);
        // The calibrations network by network, then two rounds of every cell of both.
        EXPECT_EQ(sorted({lines.begin(), lines.begin() + 3}), one);
        EXPECT_EQ(sorted({lines.begin() + 3, lines.begin() + 6}), two);
        EXPECT_EQ(sorted({lines.begin() + 6, lines.begin() + 12}), both);
        EXPECT_EQ(sorted({lines.begin() + 12, lines.end()}), both);
        if (seed == 1) {
            EXPECT_EQ(sample_order(seed, false).lines, lines);  // the seed repeats the order
        }
        orders.push_back(lines);
    }
    // Sorting brings equal orders together, so std::unique's count of distinct orders must exceed
    // one. Otherwise the seed would not change the order.
    std::sort(orders.begin(), orders.end());
    EXPECT_GT(std::unique(orders.begin(), orders.end()) - orders.begin(), 1);

    // A skip rule reads the calibrations of the networks before; the rounds still run over
    // every network at once, and a skipped cell takes no sample.
    const OrderLog skipped = sample_order(1, true);
    // The three entries say that each earlier record held one sample, its calibration. So the rule
    // runs after a network's calibrations and before the shared rounds.
    EXPECT_EQ(skipped.samples_seen, (std::vector<std::size_t>{1, 1, 1}));
    ASSERT_EQ(skipped.records.size(), 6u);
    // Record 5 is network 1, program 2: fwa_batch on "two", the skipped cell.
    EXPECT_EQ(skipped.records[5].outcome, Outcome::skipped);
    EXPECT_EQ(skipped.records[5].message, "left out");
    const std::vector<std::string> kept = {"bf one", "bf two", "fwa_batch one", "pape_batch one",
                                           "pape_batch two"};
    ASSERT_EQ(skipped.lines.size(), 15u);
    EXPECT_EQ(sorted({skipped.lines.begin() + 5, skipped.lines.begin() + 10}), kept);
    EXPECT_EQ(sorted({skipped.lines.begin() + 10, skipped.lines.end()}), kept);
}

// A study's series: a program's calibrations on a family's sizes before a larger network.
TEST(Measurement, AStudySkipsWhatItsGrowthSaysCannotFinish) {
    // One earlier measurement: a family, a network size and the time of one iteration.
    struct Cell {
        const char* family;
        std::int32_t size;
        double seconds;  // one iteration; below 0: timed out
    };
    // One scenario: the earlier records, the size of the road network to come, and the reason
    // expected from skip_by_estimate.
    struct Case {
        const char* what;
        std::vector<Cell> before;
        std::int32_t target;
        std::string why;  // empty: run it
    };
    // Cubic case: doubling n from 200 to 400 multiplies 0.01 s by 8, so the exponent is 3. At 6400
    // = 16 × 400 that gives 0.08 × 4096 ≈ 328 s, printed as 5 minutes and over 30 s.
    const std::vector<Case> cases = {
        {"cubic growth past the limit",
         {{"road", 200, 0.01}, {"road", 200, 0.01}, {"road", 400, 0.08}, {"road", 400, 0.08}},
         6400,
         "estimated 5 minutes an iteration (n^3.00 from n = 200..400), over the 30 s limit"},
        {"within the limit", {{"road", 200, 0.01}, {"road", 400, 0.02}}, 6400, ""},
        {"one size before: nothing to fit", {{"road", 400, 1}}, 6400, ""},
        {"another family's sizes say nothing",
         {{"grid", 200, 0.01}, {"grid", 400, 0.08}, {"road", 400, 0.001}},
         6400,
         ""},
        {"a timeout at a smaller size",
         {{"road", 200, 0.01}, {"road", 400, -1}},
         800,
         "timed out at n = 400"},
        {"hours",
         {{"road", 100, 0.001}, {"road", 1000, 1}},
         100000,
         "estimated 277.8 hours an iteration (n^3.00 from n = 100..1000), over the 30 s limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Network> networks;
        std::vector<RunRecord> before;
        for (const Cell& cell : c.before) {
            Network network;
            network.family = cell.family;
            network.size = cell.size;
            networks.push_back(network);
            RunRecord record;
            // Each cell gets its own network, so the record's index points at the network just
            // pushed.
            record.network = networks.size() - 1;
            record.program = "pape";
            // Two iterations with a sample of twice the cell's seconds leave one iteration at
            // exactly cell.seconds.
            record.iterations = 2;
            // A negative time stands for a timeout and holds no sample. Any later, larger size of
            // the family is then skipped outright.
            if (cell.seconds < 0) {
                record.outcome = Outcome::timeout;
            } else {
                record.samples.push_back({.seconds = 2 * cell.seconds});
            }
            before.push_back(record);
        }
        Network target;
        target.family = "road";
        target.size = c.target;
        networks.push_back(target);
        // The last argument is the limit in seconds, as the expected messages' "30 s limit" shows.
        EXPECT_EQ(compare::skip_by_estimate(before, networks, networks.size() - 1, "pape", 30),
                  c.why);
        // Another program's records say nothing about this one.
        EXPECT_EQ(compare::skip_by_estimate(before, networks, networks.size() - 1, "bf", 30), "");
    }
}

// Two networks, three programs and ten samples per cell. Program p takes scale × (1 + p), so fwg
// is three times bf, and sum_of_last sets only b.gr fwg's sum. The first three fields of each
// sample get the same value.
Results synthetic_run(double scale, double spread, std::int32_t sum_of_last) {
    Results results;
    for (const char* label : {"a.gr", "b.gr"}) {
        Network network;
        network.label = label;
        network.path = label;
        network.facts.n = 10;
        network.facts.m = 20;
        results.networks.push_back(network);
    }
    const char* programs[] = {"bf", "spheap", "fwg"};
    for (std::size_t n = 0; n < 2; ++n) {
        for (std::size_t p = 0; p < 3; ++p) {
            RunRecord record;
            record.network = n;
            record.program = programs[p];
            record.iterations = 10;
            // Only network 1 with program 2 (b.gr, fwg) takes sum_of_last. A run built with 99
            // therefore differs from 100 in exactly one cell.
            record.sum = n == 1 && p == 2 ? sum_of_last : 100;
            record.work_per_iteration = 7;
            for (int s = 0; s < 10; ++s) {
                // A fixed pattern of noise around the cell's time.
                const double noise =
                    1 + spread * std::sin(1.7 * s + 3.1 * static_cast<double>(p + 3 * n));
                const double seconds = scale * (1 + static_cast<double>(p)) * noise;
                record.samples.push_back({seconds, seconds, seconds});
            }
            results.records.push_back(record);
        }
    }
    return results;
}

TEST(Measurement, TheResultsDocumentReadsBackAsWritten) {
    Results written = synthetic_run(0.5, 0.02, 100);
    written.command = "apsp-compare --json x 'a b'";
    written.date = "2026-12-12T20:00:00Z";
    written.machine = compare::this_machine();
    written.stolen_seconds = 0.25;
    // The number is near the top of the unsigned 64-bit range, so a reader that went through a
    // double or a signed integer would not give it back unchanged.
    written.order_seed = 18446744073709551557ULL;  // the whole 64-bit range reads back
    // Record 4 is b.gr spheap. A single peak memory value must survive the round trip next to the
    // default.
    written.records[4].samples[0].peak_bytes = 123456789;
    const Results read = compare::results_from_text(compare::results_text(written));
    // Comparing the texts written from both documents shows that every field written is read back.
    EXPECT_EQ(compare::results_text(read), compare::results_text(written));
    EXPECT_EQ(seconds_of(read.records[4]), seconds_of(written.records[4]));
    EXPECT_EQ(read.records[4].samples[0].peak_bytes, 123456789);
    // An older document has no memory: it reads as not measured.
    nlohmann::json older = nlohmann::json::parse(compare::results_text(written));
    for (auto& run : older["runs"]) {
        for (auto& sample : run["samples"]) {
            sample.erase("peak_memory_bytes");
        }
    }
    // A missing memory field reads as -1, meaning not measured, rather than zero.
    EXPECT_EQ(compare::results_from_text(older.dump()).records[4].samples[0].peak_bytes, -1);
    EXPECT_EQ(read.order_seed, written.order_seed);
    // Clearing the seed must survive the round trip as absent, not as zero.
    written.order_seed.reset();  // a document without one, as from a campaign
    EXPECT_FALSE(compare::results_from_text(compare::results_text(written)).order_seed);
    // A bare list of runs is not a document, and neither is text that is not JSON. Both throw
    // rather than read as empty.
    EXPECT_THROW(compare::results_from_text("{\"runs\": []}"), std::runtime_error);
    EXPECT_THROW(compare::results_from_text("not json"), std::runtime_error);
}

// Builds saved runs scaled by known factors and checks diff's summary line and its status for
// each. It also checks the tool's exit 2 for bad input and its handling of too few samples.
TEST(Measurement, DiffVerdictsAndExitStatuses) {
    TempDir dir;
    const auto save = [&](const std::string& name, const Results& results) {
        return dir.write(name, compare::results_text(results));
    };
    const fs::path old_run = save("old.json", synthetic_run(0.5, 0.02, 100));
    const fs::path same_run = save("same.json", synthetic_run(0.5, 0.02, 100));
    // 0.65 / 0.5 = 1.3 makes every cell 30 % slower. Likewise 0.35 / 0.5 = 0.7 makes every cell 30
    // % faster.
    const fs::path slow_run = save("slow.json", synthetic_run(0.65, 0.02, 100));
    const fs::path fast_run = save("fast.json", synthetic_run(0.35, 0.02, 100));
    const fs::path changed = save("changed.json", synthetic_run(0.5, 0.02, 99));
    Results other = synthetic_run(0.5, 0.02, 100);
    // Renaming the second network makes the two runs cover different networks, which the tool
    // refuses.
    other.networks[1].label = "c.gr";
    const fs::path other_run = save("other.json", other);

    struct Case {
        const char* name;
        fs::path new_run;
        bool against_factor;
        int status;
        const char* expected;
    };
    const Case cases[] = {
        {"unchanged", same_run, false, 0, "0 faster, 0 slower, 6 same"},
        {"30 % slower", slow_run, false, 1, "0 faster, 6 slower, 0 same"},
        {"30 % faster", fast_run, false, 0, "6 faster, 0 slower, 0 same"},
        {"slower, judged against the run-wide factor", slow_run, true, 0,
         "0 faster, 0 slower, 6 same"},
        {"a sum differs", changed, false, 1, "DIFFERS: b.gr fwg: sum 100 -> 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        apsp::stats::DiffOptions options;
        options.fallback =
            c.against_factor ? apsp::stats::Reference::run : apsp::stats::Reference::one;
        // diff_saved returns the exit status: 1 for a slower cell or a differing sum, and 0 when
        // cells are only faster or the same.
        EXPECT_EQ(compare::diff_saved(old_run, c.new_run, options, out), c.status);
        EXPECT_NE(out.str().find(c.expected), std::string::npos) << out.str();
    }
    // The tool itself: 2 for bad use.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diff", old_run.string(), other_run.string()},
          std::vector<std::string>{"diff", old_run.string(), (dir.path() / "none").string()},
          std::vector<std::string>{"diff", old_run.string(),
                                   dir.write("bad.json", "[1]").string()}}) {
        // Networks that do not match, a missing file, and a file holding a JSON array instead of a
        // document each end with status 2 and a message on stderr.
        const auto result = run_tool(compare_exe, args, dir.path());
        EXPECT_EQ(result.exit_status, 2) << args[2] << ": " << result.err;
        EXPECT_FALSE(result.err.empty());
    }
    // One sample against one: no verdict, and the gate stays open.
    Results single = synthetic_run(0.5, 0.02, 100);
    for (RunRecord& record : single.records) {
        // One sample per cell; summarize_cells must run again after samples change, before the run
        // is saved.
        record.samples.resize(1);
    }
    compare::summarize_cells(single.records);
    const fs::path single_old = save("single-old.json", single);
    for (RunRecord& record : single.records) {
        // Making every cell 1.5 times slower still brings no verdict. Below five samples a side a
        // cell is counted as too few, and the status stays 0.
        record.samples[0].seconds *= 1.5;
    }
    compare::summarize_cells(single.records);
    std::ostringstream few;
    EXPECT_EQ(compare::diff_saved(single_old, save("single-new.json", single), {}, few), 0);
    EXPECT_NE(few.str().find("0 faster, 0 slower, 0 same, 6 too few samples of 6 cells"),
              std::string::npos)
        << few.str();
    EXPECT_NE(few.str().find("at least 5 samples a side"), std::string::npos) << few.str();

    // Every cell 1.3 times slower gives status 1, and the output also names the common shift as
    // the machine's.
    const auto moved =
        run_tool(compare_exe, {"diff", old_run.string(), slow_run.string()}, dir.path());
    EXPECT_EQ(moved.exit_status, 1);
    EXPECT_NE(moved.out.find("Every cell moved together: the machine was slower"),
              std::string::npos)
        << moved.out;
}

// A study of four families, three instances each (seeds first_seed ..), three programs with
// seven samples a cell; `bf_factor` multiplies bf's times, and each instance has its own
// level so that only the programs' relative times carry over between instances.
Results family_run(int first_seed, double bf_factor) {
    Results results;
    const char* programs[] = {"bf", "spheap", "fwg"};
    for (const char* family : {"grid-wide", "road", "random-w10", "complete"}) {
        for (int k = 0; k < 3; ++k) {
            Network network;
            network.label = std::string(family) + "-i" + std::to_string(k + 1);
            network.path = network.label + ".gr";
            network.facts.n = 400;
            network.facts.m = 1600;
            network.family = family;
            network.size = 400;
            // The instance is the seed as text, so merging seeds 1 and 4 lists instances 1 to 6
            // per family.
            network.instance = std::to_string(first_seed + k);
            const std::size_t index = results.networks.size();
            results.networks.push_back(network);
            // The level cycles with the seed: seeds 1, 2, 3 give 1.1, 1.2, 1.3 and seeds 4, 5, 6
            // give 1.0, 1.1, 1.2. Absolute times then differ between the files, while the ratios
            // between programs stay put.
            const double level = 1 + 0.1 * static_cast<double>((first_seed + k) % 4);
            for (std::size_t p = 0; p < 3; ++p) {
                RunRecord record;
                record.network = index;
                record.program = programs[p];
                record.iterations = 10;
                record.sum = 100;
                for (int s = 0; s < 7; ++s) {
                    const double noise =
                        1 + 0.01 * std::sin(1.3 * s + static_cast<double>(p + 3 * index));
                    // bf is program 0 and takes 0.1 × level unless bf_factor raises it. That keeps
                    // bf fastest on every instance when the factor is 1.
                    const double seconds = 0.1 * level * (1 + static_cast<double>(p)) * noise *
                                           (p == 0 ? bf_factor : 1);
                    record.samples.push_back({seconds, seconds, seconds});
                }
                results.records.push_back(record);
            }
        }
    }
    // Summaries are computed here, so callers can save the result as it stands.
    compare::summarize_cells(results.records);
    return results;
}

// Findings per family over several instances and files, a ratio to a chosen program, a
// verdict per program in diff and diff across instances.
TEST(Measurement, FindingsPerFamilyAndVerdictsPerProgram) {
    TempDir dir;
    const auto save = [&](const std::string& name, const Results& results) {
        return dir.write(name, compare::results_text(results)).string();
    };
    // seed1 and again are built alike, slower scales only bf by 1.05, and seed4 holds other
    // instances of the same four families.
    const std::string seed1 = save("seed1.json", family_run(1, 1.0));
    const std::string seed4 = save("seed4.json", family_run(4, 1.0));
    const std::string again = save("again.json", family_run(1, 1.0));
    const std::string slower = save("slower.json", family_run(1, 1.05));

    const auto merged = run_tool(compare_exe, {"merge", seed1, seed4}, dir.path());
    EXPECT_EQ(merged.exit_status, 0) << merged.err;
    EXPECT_NE(merged.out.find("road, n = 400, 6 instances (1, 2, 3, 4, 5, 6)"), std::string::npos)
        << merged.out;
    // Both files hold a network labelled road-i1, and the merged view tells the second apart with
    // a suffix.
    EXPECT_NE(merged.out.find("road-i1#2"), std::string::npos);
    EXPECT_NE(merged.out.find("6 of 6"), std::string::npos);  // bf fastest everywhere
    // "--json -" sends the findings as JSON to standard output, after the text.
    const auto against =
        run_tool(compare_exe, {"merge", seed1, "--reference", "spheap", "--json", "-"}, dir.path());
    EXPECT_EQ(against.exit_status, 0) << against.err;
    EXPECT_NE(against.out.find("ratio to spheap"), std::string::npos) << against.out;
    EXPECT_NE(against.out.find("\"findings\""), std::string::npos);
    EXPECT_NE(against.out.find("\"reference\": \"spheap\""), std::string::npos);
    const auto unknown =
        run_tool(compare_exe, {"merge", seed1, "--reference", "radix"}, dir.path());
    EXPECT_EQ(unknown.exit_status, 2);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<const char*> expected;
    };
    // Each case gives arguments, the exit status and text the output must contain.
    const Case cases[] = {
        {"unchanged", {"diff", seed1, again}, 0, {"bf ", "12", "1.000", "same"}},
        {"bf 5 % slower on every network", {"diff", seed1, slower}, 1, {"1.050", "slower"}},
        {"other instances of the same families",
         {"diff", "--families", seed1, seed4},
         0,
         {"families", "instances old/new", "3/3"}},
        {"other networks without --families", {"diff", seed1, seed4}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run_tool(compare_exe, c.args, dir.path());
        EXPECT_EQ(result.exit_status, c.status) << result.out << result.err;
        for (const char* text : c.expected) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
        }
        // A passing diff must not end any line with the verdict "slower".
        if (c.status == 0) {
            EXPECT_EQ(result.out.find("slower\n"), std::string::npos) << result.out;
        }
    }
    // The slowdown is bf's alone: spheap and fwg stay the same per program.
    const auto slow = run_tool(compare_exe, {"diff", seed1, slower}, dir.path());
    for (const char* program : {"spheap", "fwg"}) {
        // Finds the first row starting with the program's name and checks its verdict on that line
        // alone.
        const std::size_t row = slow.out.find(std::string(program) + " ");
        ASSERT_NE(row, std::string::npos);
        const std::string line = slow.out.substr(row, slow.out.find('\n', row) - row);
        EXPECT_NE(line.find("same"), std::string::npos) << line;
    }
}

// pape and its batch form on one network, ten samples each; the batch form `apart` times
// slower, and both `scale` times the first run.
Results twin_run(double apart, double scale) {
    Results results;
    Network network;
    network.label = "a.gr";
    network.path = "a.gr";
    network.facts.n = 10;
    network.facts.m = 20;
    results.networks.push_back(network);
    for (const char* program : {"pape", "pape_batch"}) {
        RunRecord record;
        record.program = program;
        record.iterations = 1;
        record.sum = 100;
        for (int s = 0; s < 10; ++s) {
            // Index 4 is the terminating null of "pape" and '_' in "pape_batch", so the two
            // programs get different noise phases.
            const double noise = 1 + 0.01 * std::sin(1.7 * s + program[4]);
            const double factor = record.program == "pape_batch" ? apart : 1;
            // Only the first field is measured; -1 marks the other two as absent.
            record.samples.push_back({scale * factor * noise, -1, -1});
        }
        results.records.push_back(record);
    }
    results.target_width = 0.5;
    compare::summarize_cells(results.records);
    return results;
}

TEST(Measurement, TwinsApartAreNamedAndMakeVerdictsLessCertain) {
    struct Case {
        double apart;
        bool named;
    };
    // Ratios 1.0 and 1.03 count as close twins, while 1.25 and 0.8 count as apart in either
    // direction.
    for (const Case c : {Case{1.0, false}, Case{1.03, false}, Case{1.25, true}, Case{0.8, true}}) {
        SCOPED_TRACE(c.apart);
        const Results run = twin_run(c.apart, 1);
        const std::vector<compare::TwinCheck> twins = compare::twin_checks(run.records);
        ASSERT_EQ(twins.size(), 1u);
        // The measured ratio comes from the noisy samples, so it matches `apart` only within 0.02.
        EXPECT_NEAR(twins[0].ratio, c.apart, 0.02);
        EXPECT_EQ(twins[0].apart, c.named);
        const compare::Findings findings = compare::build_findings(run);
        const std::vector<std::string>& lines =
            compare::find_section(findings, compare::SectionKind::noise)->lines;
        // The noise section has lines only when a pair is apart, and its first line then names the
        // pair.
        const std::string noise = lines.empty() ? "" : lines.at(0);
        EXPECT_EQ(noise.find("pape_batch / pape on a.gr") != std::string::npos, c.named) << noise;
        EXPECT_EQ(noise.empty(), !c.named) << noise;

        TempDir dir;
        const fs::path before = dir.write("old.json", compare::results_text(run));
        // The new run is 1.3 times slower everywhere, so diff returns 1. The verdict carries "less
        // certain" exactly when the old run's twins were apart.
        const fs::path after = dir.write("new.json", compare::results_text(twin_run(c.apart, 1.3)));
        std::ostringstream out;
        EXPECT_EQ(compare::diff_saved(before, after, {}, out), 1);
        EXPECT_EQ(out.str().find("slower (less certain)") != std::string::npos, c.named)
            << out.str();
        EXPECT_EQ(out.str().find("less certain: in the old run, pape_batch / pape on a.gr") !=
                      std::string::npos,
                  c.named)
            << out.str();
    }
    // Too few samples to judge a pair: shown, never named.
    Results short_run = twin_run(1.25, 1);
    // Two samples per program are too few to judge the pair. It is still listed, but never marked
    // apart.
    for (RunRecord& record : short_run.records) {
        record.samples.resize(2);
    }
    compare::summarize_cells(short_run.records);
    const std::vector<compare::TwinCheck> twins = compare::twin_checks(short_run.records);
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_FALSE(twins[0].judged);
    EXPECT_FALSE(twins[0].apart);
    EXPECT_EQ(shown(table_of(short_run, compare::SectionKind::twins, "twins"), 0, "verdict"),
              "too few samples");
}

// Checks that --report adds files holding the same verdicts without changing the terminal text.
TEST(Measurement, DiffWritesItsVerdictsIntoBothReports) {
    TempDir dir;
    const fs::path old_run =
        dir.write("old.json", compare::results_text(synthetic_run(0.5, 0.02, 100)));
    const fs::path slow_run =
        dir.write("slow.json", compare::results_text(synthetic_run(0.65, 0.02, 100)));
    const auto plain =
        run_tool(compare_exe, {"diff", old_run.string(), slow_run.string()}, dir.path());
    const auto reported = run_tool(
        compare_exe, {"diff", old_run.string(), slow_run.string(), "--report", "rep"}, dir.path());
    EXPECT_EQ(reported.exit_status, 1) << reported.err;
    // The terminal shows the same verdicts, then where the report is.
    EXPECT_TRUE(reported.out.starts_with(plain.out)) << reported.out;
    EXPECT_NE(reported.out.find("Report written to"), std::string::npos);
    const std::string markdown = read_file(dir.path() / "rep" / "report.md");
    const std::string html = read_file(dir.path() / "rep" / "report.html");
    EXPECT_NE(markdown.find("## Verdicts"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("| slower |"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("Command: `apsp-compare diff"), std::string::npos) << markdown;
    std::size_t coloured = 0;
    // Counts every coloured slower cell by searching again from one past each hit. Six are
    // expected, one for each network and program.
    for (std::size_t at = html.find("<td class=\"slower\">slower</td>"); at != std::string::npos;
         at = html.find("<td class=\"slower\">slower</td>", at + 1)) {
        ++coloured;
    }
    EXPECT_EQ(coloured, 6u) << html;
    EXPECT_NE(html.find("Every cell moved together"), std::string::npos);
}

// diff --json: the verdicts as data, per program and per cell, under a format and a version;
// the terminal shows the same verdicts as without it.
TEST(Measurement, DiffWritesItsVerdictsAsJson) {
    TempDir dir;
    const fs::path old_run =
        dir.write("old.json", compare::results_text(synthetic_run(0.5, 0.02, 100)));
    const fs::path slow_run =
        dir.write("slow.json", compare::results_text(synthetic_run(0.65, 0.02, 100)));
    const auto plain =
        run_tool(compare_exe, {"diff", old_run.string(), slow_run.string()}, dir.path());
    const auto written = run_tool(
        compare_exe, {"diff", old_run.string(), slow_run.string(), "--json", "d.json"}, dir.path());
    EXPECT_EQ(written.exit_status, 1) << written.err;
    // Writing JSON to a file leaves the terminal output the same as without it.
    EXPECT_EQ(written.out, plain.out);
    const compare::Json json = compare::Json::parse(read_file(dir.path() / "d.json"));
    EXPECT_EQ(json.at("format"), "apsp-compare diff");
    EXPECT_EQ(json.at("version"), 1);
    // Looks a column up by its key. It returns columns.size(), an index no row holds, when the key
    // is missing.
    const auto column = [](const compare::Json& table, const std::string& key) {
        const compare::Json& columns = table.at("columns");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].at("key") == key) {
                return c;
            }
        }
        return columns.size();
    };
    const compare::Json& cells = json.at("cells");
    ASSERT_EQ(cells.at("rows").size(), 6u);
    for (const compare::Json& row : cells.at("rows")) {
        EXPECT_EQ(row.at(column(cells, "verdict")), "slower") << row;
        // 0.65 / 0.5 gives a ratio near 1.3. The interval's low end lies below it, so the interval
        // straddles the ratio.
        EXPECT_NEAR(row.at(column(cells, "ratio")).get<double>(), 1.3, 0.05) << row;
        EXPECT_LT(row.at(column(cells, "interval")).at("low").get<double>(), 1.3) << row;
    }
    const compare::Json& programs = json.at("programs");
    ASSERT_EQ(programs.at("rows").size(), 3u);
    EXPECT_EQ(programs.at("rows").at(0).at(column(programs, "program")), "bf");
    EXPECT_FALSE(json.at("notes").empty());
    // No sum changes between the runs, so nothing differs.
    EXPECT_TRUE(json.at("differs").empty());
}

TEST(Measurement, ReportsColourVerdictsLessCertainTooFewAndTwinsApart) {
    TempDir dir;
    // Both runs have twins 1.25 apart, and the new one is twice as slow. The diff is then slower
    // and less certain.
    Results before = twin_run(1.25, 1);
    Results after = twin_run(1.25, 2);
    for (Results* run : {&before, &after}) {
        // A copy of pape's record renamed bf, keeping two samples, so its cell shows too few
        // samples in the diff.
        RunRecord few = run->records[0];
        few.program = "bf";
        few.samples.resize(2);
        run->records.push_back(few);
        // Summaries are recomputed after the extra record is added, before saving.
        compare::summarize_cells(run->records);
    }
    const fs::path old_run = dir.write("old.json", compare::results_text(before));
    const fs::path new_run = dir.write("new.json", compare::results_text(after));
    const auto diff = run_tool(
        compare_exe, {"diff", old_run.string(), new_run.string(), "--report", "d"}, dir.path());
    EXPECT_EQ(diff.exit_status, 1) << diff.out << diff.err;
    const std::string verdicts = read_file(dir.path() / "d" / "report.html");
    EXPECT_NE(verdicts.find("<td class=\"slower less-certain\">slower (less certain)</td>"),
              std::string::npos)
        << verdicts;
    EXPECT_NE(verdicts.find("<td class=\"too-few\">too few samples</td>"), std::string::npos)
        << verdicts;
    // A run's own report shows its twins, the pair apart marked.
    const auto merged =
        run_tool(compare_exe, {"merge", old_run.string(), "--report", "m"}, dir.path());
    const std::string html = read_file(dir.path() / "m" / "report.html");
    const std::string markdown = read_file(dir.path() / "m" / "report.md");
    EXPECT_NE(html.find("<h2>Twins</h2>"), std::string::npos) << merged.err;
    EXPECT_NE(html.find("<td class=\"apart\">APART</td>"), std::string::npos) << html;
    EXPECT_NE(markdown.find("## Twins"), std::string::npos) << markdown;
    // The ratio is printed from 1.25, so only its leading "1.2" is matched.
    EXPECT_NE(markdown.find("| a.gr | pape_batch / pape | 1.2"), std::string::npos) << markdown;
}

// Halving spheap's times on a.gr makes it equal to bf, since spheap is 2 times bf by construction.
// The two then tie for fastest within the noise.
TEST(Measurement, TiedProgramsShareTheFastestCell) {
    Results results = synthetic_run(0.5, 0.02, 100);
    // spheap on a.gr as fast as bf, within the noise.
    for (compare::Sample& sample : results.records[1].samples) {
        sample.seconds /= 2;
    }
    compare::summarize_cells(results.records);
    const compare::Table time = table_of(results, compare::SectionKind::summary, "time");
    // Row 0 is a.gr and lists both tied programs; row 1 is b.gr, where bf alone is fastest.
    EXPECT_EQ(shown(time, 0, "fastest"), "spheap, bf");
    EXPECT_NE(shown(time, 0, "program:bf").find("(tie)"), std::string::npos)
        << shown(time, 0, "program:bf");
    EXPECT_EQ(shown(time, 1, "fastest"), "bf");
    // On b.gr fwg is 3 × bf by construction, shown as "x3.0" followed by its interval.
    EXPECT_NE(shown(time, 1, "program:fwg").find("x3.0 ["), std::string::npos)
        << shown(time, 1, "program:fwg");
    EXPECT_EQ(shown(time, 1, "program:fwg").find("tie"), std::string::npos);
}

}  // namespace
}  // namespace apsp::tool_tests

namespace apsp::tool_tests {
namespace {

// Labels keep just enough trailing path to be distinct. x.gr is shared, so it gains its directory,
// while y.gr stays bare, and a/x.gr shared once more gains p/ and b/.
TEST(Presentation, LabelsAreUniqueAndCellsStayOnTheirRow) {
    EXPECT_EQ(compare::network_labels({"a/x.gr", "b/x.gr", "c/y.gr"}),
              (std::vector<std::string>{"a/x.gr", "b/x.gr", "y.gr"}));
    EXPECT_EQ(compare::network_labels({"/p/a/x.gr", "/p/b/a/x.gr"}),
              (std::vector<std::string>{"p/a/x.gr", "b/a/x.gr"}));
    std::ostringstream out;
    // Widths count characters, not bytes, so "réseau" pads like six letters. The widths are 9 and
    // 2 with a two-space gap, 13 in all, and the newline in a cell prints as '?'.
    compare::print_aligned_table(out, {{"name", "n"}, {"réseau", "1"}, {"two\nlines", "22"}}, "lr");
    EXPECT_EQ(out.str(),
              "name        n\n"
              "-------------\n"
              "réseau      1\n"
              "two?lines  22\n");
}

TEST(Presentation, EmptyFilesAreRefusedAndPathsAtTheCapAreNamed) {
    TempDir dir;
    dir.write("empty.gr", "");
    dir.write("comments.gr", "c nothing but comments\n");
    // The explicit length keeps the bytes after the embedded zero byte in the file.
    dir.write("bytes.gr", std::string("\x01\xff\x7f garbage \x00 here", 17));
    for (const char* name : {"empty.gr", "comments.gr", "bytes.gr"}) {
        const auto result =
            run_tool(compare_exe, {"-i", "1", "--bin-dir", bin_dir.string(), name}, dir.path());
        EXPECT_EQ(result.exit_status, 2) << name;
        EXPECT_NE(result.err.find("holds no network"), std::string::npos) << result.err;
    }
    // Three nodes in a row, weights 6000000: the path 1 -> 3 weighs 12000000.
    dir.write("heavy.gr", "p sp 3 2\na 1 2 6000000\na 2 3 6000000\n");
    const auto result = run_tool(
        compare_exe, {"-i", "1", "-p", "bf,fwg", "--bin-dir", bin_dir.string(), "heavy.gr"},
        dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("NOTE: heavy.gr: a shortest path may weigh 9999999 or more"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("finds 1 such pairs: the true sum of finite distances is 24000000"),
              std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace apsp::tool_tests

namespace apsp::tool_tests {
namespace {

// Checks that a counts file remembers each calibrated iteration count, that a bad hint is
// replaced, and that a damaged file is ignored.
TEST(Measurement, ASecondRunStartsFromTheRememberedCount) {
    TempDir dir;
    compare::Workspace workspace;
    const std::vector<Network> nets = {
        compare::prepare_network(workspace, dir.write("chain.gr", chain_network), "chain")};
    compare::RunSettings settings;
    settings.bin_dir = bin_dir;
    settings.limits.min_time = 0.02;
    settings.sampling = apsp::stats::fixed_samples(1);
    // The cache directory is not created here; the first run has to write the file there for the
    // checks that follow.
    settings.counts_file = dir.path() / "cache" / "counts.json";
    std::ostringstream progress;
    const auto first = compare::run_programs(workspace, nets, {"bf"}, settings, progress);
    ASSERT_EQ(first[0].outcome, Outcome::ok) << first[0].message;
    // The key joins the network's hash, the program's path and min_time. Changing any of them
    // looks up another count.
    const std::string key = compare::count_key(nets[0].hash, (bin_dir / "bf").string(), 0.02);
    const compare::CountMemory memory = compare::load_counts(settings.counts_file);
    ASSERT_EQ(memory.counts.count(key), 1u) << read_file(settings.counts_file);
    EXPECT_EQ(memory.counts.at(key), first[0].iterations);
    // A count that lands far from the target is calibrated again, and remembered anew.
    dir.write("cache/counts.json", "{\"" + key + "\": 2}");
    const auto again = compare::run_programs(workspace, nets, {"bf"}, settings, progress);
    ASSERT_EQ(again[0].outcome, Outcome::ok);
    EXPECT_GE(again[0].samples.front().seconds, settings.limits.min_time / 2);
    EXPECT_EQ(compare::load_counts(settings.counts_file).counts.at(key), again[0].iterations);
    // A damaged file is only a lost hint.
    dir.write("cache/counts.json", "{not json");
    EXPECT_TRUE(compare::load_counts(settings.counts_file).counts.empty());
    EXPECT_EQ(compare::run_programs(workspace, nets, {"bf"}, settings, progress)[0].outcome,
              Outcome::ok);
}

}  // namespace
}  // namespace apsp::tool_tests

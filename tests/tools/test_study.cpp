// The study presets, the cache of generated networks, the summary and the report folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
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

namespace fs = std::filesystem;
using compare::Network;
using compare::Outcome;
using compare::RunRecord;
using compare::Study;
using compare::StudyNetwork;

// Scans gen_args in pairs and returns the word after the first match of the option. The loop stops
// one short of the end, so an option that is the last word has no value. An absent option gives an
// empty string, which the tests read as "this network has no such option", for example no --seed
// on a worst case.
std::string arg_after(const StudyNetwork& network, const std::string& option) {
    for (std::size_t i = 0; i + 1 < network.gen_args.size(); ++i) {
        if (network.gen_args[i] == option) {
            return network.gen_args[i + 1];
        }
    }
    return "";
}

// A grid's size is rows times columns, so --rows 45 --cols 45 gives 2025. Every other family reads
// --nodes. std::stoll throws on the empty string that arg_after returns for a missing option, so
// call this only on networks that carry these options.
std::int64_t nodes_of(const StudyNetwork& network) {
    if (network.family == "grid") {
        return std::stoll(arg_after(network, "--rows")) * std::stoll(arg_after(network, "--cols"));
    }
    return std::stoll(arg_after(network, "--nodes"));
}

// Checks each sized preset against a size ceiling, an exact set of families, unique labels, a
// reason per network, a fixed seed and a spread of weight ranges.
TEST(StudyPresets, EachPresetSpansTheFamiliesThatSeparateTheMethods) {
    struct Case {
        const char* name;
        std::int64_t largest_n;
        std::set<std::string> families;
    };
    // Each case gives a preset's name, its largest allowed node count and the exact families it
    // must use. The other three presets are only counted by the +3 below.
    const Case cases[] = {{"quick", 1000, {"random", "grid", "complete", "road"}},
                          {"standard", 2000, {"random", "grid", "complete", "road", "real"}},
                          {"full", 10000, {"random", "grid", "complete"}}};
    // and performance, worst-cases and real
    ASSERT_EQ(compare::study_presets().size(), std::size(cases) + 3);
    // SCOPED_TRACE tags every failure inside the loop with the preset's name and then the
    // network's label.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Study& study = compare::study_preset(c.name);
        EXPECT_EQ(study.name, c.name);
        EXPECT_GE(study.networks.size(), 6u);
        EXPECT_GT(study.timeout, 0);  // every run has a limit
        std::set<std::string> families;
        std::set<std::string> labels;
        std::set<std::string> max_weights;
        for (const StudyNetwork& network : study.networks) {
            SCOPED_TRACE(network.label);
            families.insert(network.family);
            // insert().second is false when the label is already in the set, which catches a
            // duplicate label within one preset.
            EXPECT_TRUE(labels.insert(network.label).second) << "label used twice";
            EXPECT_FALSE(network.why.empty());
            // The ceiling is per preset, so quick may not exceed 1000 nodes even on a grid, where
            // nodes_of multiplies rows by columns.
            EXPECT_LE(nodes_of(network), c.largest_n);
            if (network.family.starts_with("real")) {  // cut from a data file: no seed, no range
                // A real piece runs the cut subcommand and names a data file. The continue skips
                // the seed and weight checks, which only hold for generated networks.
                EXPECT_EQ(network.gen_args.front(), "cut");
                EXPECT_FALSE(network.data.empty());
                continue;
            }
            if (network.family != "road") {  // road weights come from lengths
                max_weights.insert(arg_after(network, "--max-weight"));
            }
            // A generated network's first argument is the generator subcommand, named the same as
            // its family. Every generated network in these presets is fixed to seed 1.
            EXPECT_EQ(network.gen_args.front(), network.family);
            EXPECT_EQ(arg_after(network, "--seed"), "1");
        }
        // Equality rather than inclusion, so a preset may neither miss an expected family nor add
        // one.
        EXPECT_EQ(families, c.families);
        // Small, moderate and large weight ranges.
        EXPECT_TRUE(max_weights.contains("10"));
        EXPECT_TRUE(max_weights.contains("1000"));
        // With 10 and 1000 both required, a size of at least three means some other maximum weight
        // is also present.
        EXPECT_GE(max_weights.size(), 3u);
    }
}

// Labels "<name>-n<N>" mark a growing series; the standard study's series of the three sparse
// families span a factor of 8 in n, so that the crossovers lie between measured points, and
// the worst cases grow in a series each.
TEST(StudyPresets, GrowingSeriesSpanAFactorOfEight) {
    // Each case is a preset, a label prefix naming one series, and the least ratio of the largest
    // to the smallest n in that series.
    struct Case {
        const char* study;
        const char* series;
        double factor;
    };
    // Most series must grow eightfold. lifo-hard only needs to double, presumably because its runs
    // grow too fast to take further.
    const Case cases[] = {{"standard", "random-w1000", 8}, {"standard", "road", 8},
                          {"standard", "grid-square", 8},  {"standard", "gothenburg", 8},
                          {"real", "gothenburg", 8},       {"real", "road", 8},
                          {"real", "road-city", 8},        {"worst-cases", "lifo-hard", 2},
                          {"worst-cases", "fifo-hard", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.study) + " " + c.series);
        std::vector<std::int64_t> sizes;
        for (const StudyNetwork& network : compare::study_preset(c.study).networks) {
            // The prefix ends in "-n", so "road-n" does not match "road-city-n400" and the two
            // road series are kept apart. For "road-n800", substr gives "800", which must equal
            // the network's size.
            const std::string prefix = std::string(c.series) + "-n";
            if (network.label.starts_with(prefix)) {
                EXPECT_EQ(std::stoll(network.label.substr(prefix.size())), nodes_of(network));
                sizes.push_back(nodes_of(network));
            }
        }
        // At least three points, in ascending order as the preset lists them, with the last at
        // least factor times the first. For example, 200 up to 1600 meets a factor of 8.
        ASSERT_GE(sizes.size(), 3u);
        EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
        EXPECT_GE(static_cast<double>(sizes.back()), c.factor * static_cast<double>(sizes.front()));
    }
}

// The real study: strongly connected pieces in metres and in seconds at each size, around
// centres drawn from the seed (one per instance), and the whole city once in each metric.
TEST(StudyPresets, TheRealStudyDrawsItsCentresAndEndsWithTheWholeCity) {
    const Study& real = compare::study_preset("real");
    std::set<std::string> pieces;
    for (const StudyNetwork& network : real.networks) {
        // Generated networks have no data file and are not part of the real series.
        if (network.data.empty()) {
            continue;
        }
        SCOPED_TRACE(network.label);
        EXPECT_EQ(arg_after(network, "--mode"), "strong");
        // Keyed by metric and size, so each distance or time size appears once in the set however
        // the preset lists it.
        pieces.insert(network.metric + " " + std::to_string(nodes_of(network)));
        // Asks for the second draw of a centre with centre seed 9. The result is an optional copy
        // of the network.
        const auto second = compare::real_instance(network, 2, 9);
        // The 14288-node piece is the whole city, which has only one instance, so a second draw
        // gives an empty optional.
        if (nodes_of(network) == 14288) {  // the whole city: one instance, around node 1
            EXPECT_FALSE(second.has_value());
            continue;
        }
        ASSERT_TRUE(second.has_value());
        // The drawn copy records both the centre seed and the draw number as arguments, and its
        // instance name is the draw number.
        EXPECT_EQ(arg_after(*second, "--center-seed"), "9");
        EXPECT_EQ(arg_after(*second, "--center-draw"), "2");
        EXPECT_EQ(compare::instance_of(*second), "2");
        // with_seed on a one-network study replaces the centre seed with the study seed, here 5.
        Study one;
        one.networks = {network};
        EXPECT_EQ(arg_after(compare::with_seed(one, 5).networks[0], "--center-seed"), "5");
    }
    // Exactly four sizes plus the whole city in each of the two metrics, and nothing else.
    EXPECT_EQ(pieces, (std::set<std::string>{"distance 200", "distance 400", "distance 800",
                                             "distance 1600", "distance 14288", "time 200",
                                             "time 400", "time 800", "time 1600", "time 14288"}));
    // The last network is the whole city in seconds, so it comes after every piece.
    EXPECT_EQ(real.networks.back().label, "gothenburg-time-n14288");
}

TEST(StudyPresets, AnUnknownPresetNamesTheValidOnes) {
    // ADD_FAILURE is reached only when study_preset returns instead of throwing.
    try {
        compare::study_preset("fast");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message lists every preset name in the order study_presets holds them.
        EXPECT_EQ(std::string(e.what()),
                  "there is no study 'fast'; the studies are quick, standard, full, performance, "
                  "worst-cases, real");
    }
}

// The speed comparison's networks are the ones its figures are quoted for.
TEST(StudyPresets, PerformanceRunsTheBaselinesOnItsTwoNetworks) {
    const Study& study = compare::study_preset("performance");
    // A single "all" entry asks for every baseline on this study.
    EXPECT_EQ(study.baselines, std::vector<std::string>{"all"});
    ASSERT_EQ(study.networks.size(), 2u);
    const StudyNetwork& random = study.networks[0];
    EXPECT_EQ(random.family, "random");
    EXPECT_EQ(arg_after(random, "--nodes"), "2000");
    EXPECT_EQ(arg_after(random, "--arcs"), "16000");
    const StudyNetwork& grid = study.networks[1];
    // The second network is a 45 by 45 grid, which is 2025 nodes.
    EXPECT_EQ(nodes_of(grid), 45 * 45);
    for (const StudyNetwork& network : study.networks) {
        // Both networks draw weights from 1 to 100, so the quoted figures compare like with like.
        EXPECT_EQ(arg_after(network, "--min-weight"), "1");
        EXPECT_EQ(arg_after(network, "--max-weight"), "100");
    }
}

// Instances: K networks per family and size from K seeds derived from the study's seed, the
// first being the seed itself; a network without a seed and a real piece stay one. Every
// instance names its family (the label without instance and size) and its seed.
TEST(StudyInstances, SeedsLabelsAndFamilies) {
    // The quick preset's own instance count is at least three.
    const Study& quick = compare::study_preset("quick");
    EXPECT_GE(quick.instances, 3);
    // Three instances from study seed 5. Each network becomes three consecutive copies.
    const Study three = compare::with_instances(quick, 3, 5);
    ASSERT_EQ(three.networks.size(), 3 * quick.networks.size());
    std::set<std::string> labels;
    std::set<std::string> seeds;
    for (std::size_t i = 0; i < three.networks.size(); ++i) {
        const StudyNetwork& network = three.networks[i];
        // Copy i comes from base i / 3 and is instance i % 3 + 1. For example, i = 4 is base 1
        // with the suffix -i2.
        const StudyNetwork& base = quick.networks[i / 3];
        EXPECT_EQ(network.label, base.label + "-i" + std::to_string(i % 3 + 1));
        EXPECT_EQ(compare::family_of(network.label), compare::family_of(base.label));
        // For a seeded network the instance name is its --seed value.
        EXPECT_EQ(compare::instance_of(network), arg_after(network, "--seed"));
        labels.insert(network.label);
        seeds.insert(arg_after(network, "--seed"));
    }
    EXPECT_EQ(labels.size(), three.networks.size());
    // Three seeds in all across every family, so each family's i1, i2 and i3 share the same seeds.
    EXPECT_EQ(seeds.size(), 3u);  // the same three seeds for every family
    // The first derived seed is the study seed itself, 5.
    EXPECT_EQ(seeds.count("5"), 1u);
    // Another study seed gives other instances; one instance is the study at that seed.
    const Study other = compare::with_instances(quick, 3, 6);
    // Seeds derived from 6 share none with those derived from 5.
    for (std::size_t i = 0; i < other.networks.size(); ++i) {
        EXPECT_EQ(seeds.count(arg_after(other.networks[i], "--seed")), 0u) << i;
    }
    // A single instance keeps the plain label and only swaps in the study seed, 7.
    const Study one = compare::with_instances(quick, 1, 7);
    ASSERT_EQ(one.networks.size(), quick.networks.size());
    EXPECT_EQ(one.networks[0].label, quick.networks[0].label);
    EXPECT_EQ(arg_after(one.networks[0], "--seed"), "7");
    // Zero instances is rejected with std::invalid_argument.
    EXPECT_THROW(compare::with_instances(quick, 0, 1), std::invalid_argument);
    // Worst cases and the whole city have no seed: one each. A real piece is one instance per
    // centre, drawn from the study's seed: draws 1..3.
    for (const char* name : {"worst-cases", "real"}) {
        const Study& preset = compare::study_preset(name);
        const Study expanded = compare::with_instances(preset, 3, 4);
        std::size_t seeded = 0;
        for (const StudyNetwork& network : preset.networks) {
            // Expected size: a network with neither --seed nor --center-draw stays one copy, and
            // every other network becomes three.
            const bool drawn = !arg_after(network, "--center-draw").empty();
            seeded += arg_after(network, "--seed").empty() && !drawn ? 1 : 3;
        }
        EXPECT_EQ(expanded.networks.size(), seeded) << name;
        for (const StudyNetwork& network : expanded.networks) {
            // Centre-drawn copies take the study seed, 4, as their centre seed and end their label
            // with -i and the draw number.
            if (!arg_after(network, "--center-draw").empty()) {
                EXPECT_EQ(arg_after(network, "--center-seed"), "4") << network.label;
                EXPECT_TRUE(network.label.ends_with("-i" + arg_after(network, "--center-draw")))
                    << network.label;
            }
        }
    }
    struct Case {
        const char* label;
        const char* family;
    };
    // family_of drops a trailing -i<digits> and then -n<digits>. "x-i" has no digits and
    // "road-nine" has letters after -n, so both are kept whole.
    for (const Case& c :
         {Case{"random-w1000-n200-i2", "random-w1000"}, Case{"grid-wide-i1", "grid-wide"},
          Case{"road", "road"}, Case{"gothenburg-n1600", "gothenburg"},
          Case{"lifo-hard-n12", "lifo-hard"}, Case{"x-i", "x-i"}, Case{"road-nine", "road-nine"}}) {
        EXPECT_EQ(compare::family_of(c.label), c.family) << c.label;
    }
}

TEST(StudyCache, KeyFollowsTheWholeCommandAndTheSeed) {
    // The reference command. Each entry below differs from it in one way.
    const std::vector<std::string> a = {"grid", "--rows", "3", "--cols", "4", "--seed", "1"};
    // The key is FNV-1a of the arguments, each ended by a zero byte: the same on every build
    // and machine, so that a cached network is found again.
    EXPECT_EQ(compare::cache_key(a), "5c76477226b65d32");
    // These change the seed, swap rows and columns, or drop the seed. "34" followed by "" has the
    // same characters as "3" followed by "4", and only the zero byte after each argument tells
    // them apart.
    const std::vector<std::vector<std::string>> others = {
        {"grid", "--rows", "3", "--cols", "4", "--seed", "2"},
        {"grid", "--rows", "4", "--cols", "3", "--seed", "1"},
        {"grid", "--rows", "34", "--cols", "", "--seed", "1"},  // the same characters
        {"grid", "--rows", "3", "--cols", "4"},
    };
    for (const auto& other : others) {
        EXPECT_NE(compare::cache_key(a), compare::cache_key(other)) << other[2] << other[4];
    }
    // with_seed puts --seed 7 on every network, which changes every cache key.
    const Study seeded = compare::with_seed(compare::study_preset("quick"), 7);
    const Study& plain = compare::study_preset("quick");
    for (std::size_t i = 0; i < plain.networks.size(); ++i) {
        EXPECT_EQ(arg_after(seeded.networks[i], "--seed"), "7");
        EXPECT_NE(compare::cache_key(seeded.networks[i].gen_args),
                  compare::cache_key(plain.networks[i].gen_args));
    }
}

TEST(StudyCache, NetworksAreMadeOnceAndAgainOnlyWhenAsked) {
    TempDir dir;
    // Fields: the cache folder, the generator executable, and refresh off.
    compare::NetworkCache cache{dir.path() / "cache", gen_exe, false};
    // Every network of the quick study: the cache keeps each one, so its recorded command
    // must be the one apsp-gen writes.
    std::vector<fs::path> files;
    for (const StudyNetwork& network : compare::study_preset("quick").networks) {
        std::ostringstream progress;
        // A first call generates the file, reports "making <label>" on progress and returns the
        // file's path.
        files.push_back(compare::cached_network(cache, network, progress));
        EXPECT_NE(progress.str().find("making " + network.label), std::string::npos);
        // The file's first line is a comment recording the exact generator command. A mismatch
        // here would mean the cache cannot match a file to its network.
        std::string first_line = "c made by: ";
        first_line += compare::gen_command(network);
        EXPECT_EQ(lines_of(read_file(files.back())).front(), first_line);
    }
    // One of them is not strongly connected: it has nodes without out-arcs.
    const auto has_sink = [](const fs::path& file) {
        std::int64_t n = 0;
        std::set<std::int64_t> tails;
        for (const std::string& line : lines_of(read_file(file))) {
            // Skips the line's first character. The min keeps substr in range on an empty line.
            std::istringstream fields(line.substr(std::min<std::size_t>(line.size(), 1)));
            std::string word;
            std::int64_t a = 0;
            // On "p sp 100 360", word takes "sp" and n takes 100. The continue keeps that line out
            // of the arc count.
            if (line.starts_with("p ") && fields >> word >> n) {
                continue;
            }
            if (line.starts_with("a ") && fields >> a) {
                tails.insert(a);
            }
        }
        return static_cast<std::int64_t>(tails.size()) < n;
    };
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), has_sink));
    const StudyNetwork& first = compare::study_preset("quick").networks[0];
    // A second call must return the same path, print nothing and leave the file's write time
    // unchanged, which shows it was not generated again.
    const auto made_at = fs::last_write_time(files[0]);
    std::ostringstream again;
    EXPECT_EQ(compare::cached_network(cache, first, again), files[0]);
    EXPECT_EQ(again.str(), "");
    EXPECT_EQ(fs::last_write_time(files[0]), made_at);

    // A damaged file is made again, and so is every file with refresh.
    dir.write(fs::relative(files[0], dir.path()).string(), "p sp 1 0\n");
    std::ostringstream damaged;
    compare::cached_network(cache, first, damaged);
    EXPECT_NE(damaged.str().find("making"), std::string::npos);
    // With refresh set, the file is made again even though it is now intact.
    cache.refresh = true;
    std::ostringstream refreshed;
    compare::cached_network(cache, first, refreshed);
    EXPECT_NE(refreshed.str().find("making"), std::string::npos);

    // A different seed is a different file.
    const Study other = compare::with_seed(compare::study_preset("quick"), 2);
    cache.refresh = false;
    std::ostringstream seeded;
    // Seed 2 gives another key and so another file, which has to be made.
    EXPECT_NE(compare::cached_network(cache, other.networks[0], seeded), files[0]);
    EXPECT_NE(seeded.str().find("making"), std::string::npos);
    // Nothing but complete files in the folder, each with the record of its size and hash.
    for (const auto& entry : fs::directory_iterator(cache.folder)) {
        EXPECT_TRUE(entry.path().extension() == ".gr" || entry.path().extension() == ".check")
            << entry.path();
    }
}

// A real network's piece: the data file is imported once into the cache, and the piece is cut
// from that import; without the data file the family is left out in one line.
TEST(StudyCache, ARealPieceIsCutFromTheCachedImportOfItsData) {
    // Three residential streets chained corner to corner, a small network for the import.
    TempDir dir;
    const std::string street = R"({"type": "Feature", "properties": {"highway": "residential"},
        "geometry": {"type": "LineString", "coordinates": )";
    dir.write("data/town.geojson", R"({"type": "FeatureCollection", "features": [)" + street +
                                       "[[0, 0], [0.001, 0]]}}," + street +
                                       "[[0.001, 0], [0.001, 0.001]]}}," + street +
                                       "[[0.001, 0.001], [0, 0.001]]}}]}");
    // The fourth field is the folder where the named data files are looked up.
    compare::NetworkCache cache{dir.path() / "cache", gen_exe, false, dir.path() / "data"};
    // The fields are label, family, generator arguments, reason and data file name, in that order.
    const StudyNetwork piece{"town-n3",
                             "real",
                             {"cut", "--nodes", "3", "--center", "1", "--mode", "strong"},
                             "a town",
                             "town.geojson"};
    std::ostringstream progress;
    const fs::path file = compare::cached_network(cache, piece, progress);
    const std::vector<std::string> lines = lines_of(read_file(file));
    ASSERT_GE(lines.size(), 3u);
    // The import uses the drivable highway filter, the distance metric and the largest component.
    const std::string import_line = "c made by: apsp-gen import " +
                                    (dir.path() / "data" / "town.geojson").string() +
                                    " --highway drivable --metric distance --component largest";
    // Pulls the imported file's path out of the cut command: the text after "--from " (7
    // characters) and before " --nodes".
    const std::string whole = lines[0].substr(
        lines[0].find("--from ") + 7, lines[0].find(" --nodes") - lines[0].find("--from ") - 7);
    EXPECT_EQ(lines_of(read_file(whole)).front(), import_line);
    EXPECT_EQ(lines[0],
              "c made by: apsp-gen cut --from " + whole + " --nodes 3 --center 1 --mode strong");
    // The import is stored in the cache folder, as an absolute path.
    EXPECT_EQ(fs::path(whole).parent_path(), fs::absolute(cache.folder));
    // The last line of the piece is an arc from node 3 to node 2 with weight 111.
    EXPECT_EQ(lines.back(), "a 3 2 111");
    // Both are made once.
    EXPECT_NE(progress.str().find("making town: apsp-gen import"), std::string::npos);
    EXPECT_NE(progress.str().find("making town-n3: apsp-gen cut"), std::string::npos);
    std::ostringstream again;
    // A repeat call finds both files and prints nothing.
    EXPECT_EQ(compare::cached_network(cache, piece, again), file);
    EXPECT_EQ(again.str(), "");

    Study study;
    study.networks = {piece, compare::study_preset("quick").networks[0]};
    // with_present_data keeps every network whose data file exists, and networks with no data file
    // always stay.
    const compare::StudyWithData present = compare::with_present_data(study, cache.data_folder);
    EXPECT_EQ(present.study.networks.size(), 2u);
    EXPECT_EQ(present.skipped, "");
    // With no data file, the piece is dropped and one line names its family, its label, the
    // missing path and the setup command.
    const compare::StudyWithData absent = compare::with_present_data(study, dir.path() / "none");
    ASSERT_EQ(absent.study.networks.size(), 1u);
    EXPECT_EQ(absent.study.networks[0].label, study.networks[1].label);
    EXPECT_EQ(absent.skipped, "the real family (town-n3) was skipped: " +
                                  (dir.path() / "none" / "town.geojson").string() +
                                  " is missing; `tools/setup data` gets it");
    // The standard study names its whole series in that line.
    const compare::StudyWithData standard =
        compare::with_present_data(compare::study_preset("standard"), dir.path() / "none");
    // For several pieces the line names the series by its first and last labels.
    EXPECT_NE(standard.skipped.find("(gothenburg-n200 .. gothenburg-n1600) was skipped"),
              std::string::npos)
        << standard.skipped;
    // Four networks, the four gothenburg sizes, are dropped from the standard study.
    EXPECT_EQ(standard.study.networks.size() + 4,
              compare::study_preset("standard").networks.size());
}

TEST(StudyCache, AFolderThatCannotBeMadeIsNamed) {
    TempDir dir;
    // A plain file stands where a folder is needed, so the cache folder below it cannot be
    // created.
    const auto blocker = dir.write("file", "x");
    compare::NetworkCache cache{blocker / "cache", gen_exe, false};
    std::ostringstream progress;
    try {
        compare::cached_network(cache, compare::study_preset("quick").networks[0], progress);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The error mentions the --cache option so the user knows which setting to change.
        EXPECT_NE(std::string(e.what()).find("--cache"), std::string::npos) << e.what();
    }
}

// multiple_text gives one decimal below 10: 2.449 becomes x2.4. 9.96 rounds to 10 and is shown
// with no decimal, and 37.4 becomes x37. work_text keeps three significant digits with k, M or G:
// 801936 becomes 802k, 999600 rounds up to 1M, and the uint32 maximum is 4.29G.
TEST(Summary, NumbersReadAtAGlance) {
    const std::pair<double, const char*> multiples[] = {{1.0, "x1.0"},   {1.04, "x1.0"},
                                                        {2.449, "x2.4"}, {9.96, "x10"},
                                                        {37.4, "x37"},   {1234.0, "x1234"}};
    for (const auto& [ratio, text] : multiples) {
        EXPECT_EQ(compare::multiple_text(ratio), text) << ratio;
    }
    const std::pair<std::uint32_t, const char*> works[] = {
        {0, "0"},       {999, "999"},       {1000, "1k"},          {801936, "802k"},
        {999600, "1M"}, {1209382, "1.21M"}, {1918186939, "1.92G"}, {4294967295u, "4.29G"}};
    for (const auto& [work, text] : works) {
        EXPECT_EQ(compare::work_text(work), text) << work;
    }
}

// Builds one run's record from its raw seconds. samples_of turns the seconds into the record's
// samples.
RunRecord record_of(std::size_t network, const std::string& program, Outcome outcome,
                    std::vector<double> seconds, std::int32_t iterations, std::uint32_t work) {
    RunRecord record;
    record.network = network;
    record.program = program;
    record.outcome = outcome;
    record.samples = samples_of(seconds);
    record.iterations = iterations;
    record.work_per_iteration = work;
    return record;
}

// Two networks: on the first, bf is fastest by the median of its repeats and pape times out;
// on the second, only fwg has a time.
struct Fixture {
    std::vector<Network> networks;
    std::vector<RunRecord> records;
    // Records are passed through summarize_cells before any table reads them.
    Fixture() {
        networks.resize(2);
        networks[0].label = "grid-n100";
        networks[0].facts.n = 100;
        networks[0].facts.m = 360;
        networks[1].label = "grid-n400";
        networks[1].facts.n = 400;
        networks[1].facts.m = 1520;
        // bf's median is 0.3 s over 100 iterations, which is 0.003 s per iteration. spheap takes
        // 0.6 / 100 = 0.006, which is x2.0. fwg takes 1.2 / 10 = 0.12, which is x40.
        records = {
            record_of(0, "bf", Outcome::ok, {0.5, 0.2, 0.3}, 100, 5000),
            record_of(0, "spheap", Outcome::ok, {0.6}, 100, 2500),
            record_of(0, "pape", Outcome::timeout, {}, 0, 0),
            record_of(0, "fwg", Outcome::ok, {1.2}, 10, 1000000),
            record_of(1, "bf", Outcome::failed, {}, 0, 0),
            record_of(1, "spheap", Outcome::skipped, {}, 0, 0),
            record_of(1, "pape", Outcome::ok, {0}, 1, 7),  // below the clock's step
            record_of(1, "fwg", Outcome::ok, {0.64}, 1, 64000000),
        };
        compare::summarize_cells(records);
    }
};

TEST(Summary, FastestProgramMultiplesAndWorkPerNetwork) {
    const Fixture f;
    compare::Results results;
    results.networks = f.networks;
    results.records = f.records;
    using Rows = std::vector<std::vector<std::string>>;
    // Multiples are taken against the fastest program. On grid-n400 no fastest is named, so the
    // raw time stands and the other columns show outcomes.
    EXPECT_EQ(
        compare::text_rows(table_of(results, compare::SectionKind::summary, "time")),
        (Rows{{"network", "n", "m", "fastest", "s/iteration", "bf", "spheap", "pape", "fwg"},
              {"grid-n100", "100", "360", "bf", "0.003", "x1.0", "x2.0", "timeout", "x40"},
              // pape reads <clock: fwg is not named fastest over it, its time stands alone.
              {"grid-n400", "400", "1520", "-", "-", "FAILED", "skipped", "<clock", "0.64"}}));
    // The work table prints work per iteration through work_text: 5000 becomes 5k and 64000000
    // becomes 64M.
    EXPECT_EQ(compare::text_rows(table_of(results, compare::SectionKind::summary, "work")),
              (Rows{{"network", "bf", "spheap", "pape", "fwg"},
                    {"grid-n100", "5k", "2.5k", "timeout", "1M"},
                    {"grid-n400", "FAILED", "skipped", "7", "64M"}}));
    compare::ResultOutputs outputs;
    outputs.summary = true;
    // render returns its outputs by name, and the empty name is the terminal text.
    const std::string terminal = render(results, outputs).at("");
    const std::size_t summary = terminal.find("Time per iteration as a multiple");
    ASSERT_NE(summary, std::string::npos) << terminal;
    const auto lines = lines_of(terminal.substr(summary));
    // The terminal table pads its columns and right-aligns the numbers.
    EXPECT_EQ(lines[4],
              "grid-n100  100   360  bf             0.003    x1.0     x2.0  timeout   x40");
}

TEST(Report, WritesMarkdownAndPlotsIncludingTheGrowingSeries) {
    // Without gnuplot no plots can be made, so the test is skipped rather than failed.
    if (compare::find_executable("gnuplot").empty()) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    const Fixture f;
    TempDir dir;
    compare::Results results;
    results.records = f.records;
    results.networks = f.networks;
    results.title = "Test study";
    results.command = "apsp-compare --report new/report";
    compare::ResultOutputs outputs;
    outputs.report.folder = (dir.path() / "new" / "report").string();
    // check_result_outputs runs before presenting, as run_study would do, so that the report
    // folder is ready.
    compare::check_result_outputs(outputs);
    std::ostringstream out;
    std::ostringstream warnings;
    EXPECT_TRUE(compare::present_results(out, warnings, results, outputs));
    EXPECT_EQ(warnings.str(), "");
    const fs::path folder = outputs.report.folder;
    // The markdown holds the title, the command, the summary row, the plots and the full run list.
    const std::string report = read_file(folder / "report.md");
    for (const char* part :
         {"# Test study\n", "Command: `apsp-compare --report new/report`", "## Summary",
          "| grid-n100 | 100 | 360 | bf | 0.003 | x1.0 | x2.0 | timeout | x40 |",
          "![Processor seconds per iteration by program (log scale)](time.png)", "(work.png)",
          "(scaling-grid.png)", "## Every run", "| network | n | m | program |"}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
    for (const char* png : {"time.png", "work.png", "scaling-grid.png"}) {
        // Each plot must begin with the PNG signature, so a real image was written.
        EXPECT_TRUE(read_file(folder / png).starts_with("\x89PNG")) << png;
    }
    const std::string html = read_file(folder / "report.html");
    // The HTML must contain no zero bytes, which would show that binary data was pasted in.
    EXPECT_EQ(std::count(html.begin(), html.end(), '\0'), 0);
    EXPECT_EQ(html.find("<svg") != std::string::npos, true);
    // The three plots inline, beside report.md and report.html; nothing else is left.
    std::size_t svgs = 0;
    // Counts every occurrence of "<svg", starting each search one past the last match.
    for (std::size_t at = html.find("<svg"); at != std::string::npos;
         at = html.find("<svg", at + 1)) {
        ++svgs;
    }
    EXPECT_EQ(svgs, 3u);
    // Five entries: report.md, report.html and the three PNG files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);
}

TEST(Report, WithoutGnuplotTheMarkdownIsWrittenAndOneLineSaysWhy) {
    const Fixture f;
    TempDir dir;
    compare::Results results;
    results.records = f.records;
    results.networks = f.networks;
    compare::ResultOutputs outputs;
    outputs.report.folder = dir.path().string();
    // A gnuplot that cannot be found takes the no-plots path.
    outputs.report.gnuplot = "no-such-gnuplot-here";
    std::ostringstream out;
    std::ostringstream warnings;
    compare::present_results(out, warnings, results, outputs);
    // One warning line with an install hint. The markdown is still written, the HTML says why
    // there are no plots, and no PNG is made.
    EXPECT_EQ(lines_of(warnings.str()).size(), 1u);
    EXPECT_NE(warnings.str().find("apt-get install gnuplot-nox"), std::string::npos);
    EXPECT_NE(read_file(dir.path() / "report.md").find("## Summary"), std::string::npos);
    EXPECT_NE(read_file(dir.path() / "report.html").find("No plots: gnuplot was not found"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "time.png"));
}

// The report folder is checked before anything is generated or run.
TEST(Report, AFolderThatCannotBeWrittenIsRefusedBeforeTheStudyRuns) {
    TempDir dir;
    const auto blocker = dir.write("file", "x");
    Study study;
    study.name = "tiny";
    study.networks = {
        {"r", "random", {"random", "--nodes", "5", "--arcs", "5", "--seed", "1"}, ""}};
    compare::RunSettings settings;
    settings.bin_dir = bin_dir;
    settings.limits.iterations = 1;
    compare::ResultOutputs outputs;
    outputs.report.folder = (blocker / "report").string();
    std::ostringstream out;
    std::ostringstream progress;
    // The positional arguments are the study, the settings, the programs, the cache, the outputs,
    // a flag, the output stream and the progress stream.
    EXPECT_THROW(compare::run_study(study, settings, {"bf"}, {dir.path() / "cache", gen_exe, false},
                                    outputs, false, out, progress),
                 std::runtime_error);
    // Empty progress and no cache folder show that the refusal came before any network was made.
    EXPECT_EQ(progress.str(), "");  // nothing was made or run
    EXPECT_FALSE(fs::exists(dir.path() / "cache"));
}

TEST(Study, RunsEveryProgramOnEveryNetworkAndEndsWithTheSummary) {
    TempDir dir;
    Study study;
    study.name = "tiny";
    // Two networks by three programs make six runs.
    study.networks = {
        {"r-n12",
         "random",
         {"random", "--nodes", "12", "--arcs", "40", "--connected", "--min-weight", "1",
          "--max-weight", "9", "--seed", "1"},
         ""},
        {"g",
         "grid",
         {"grid", "--rows", "3", "--cols", "4", "--min-weight", "1", "--max-weight", "9", "--seed",
          "1"},
         ""},
    };
    compare::RunSettings settings;
    settings.bin_dir = bin_dir;
    settings.limits.iterations = 1;
    // One iteration per run with a 120 s limit keeps the study short.
    settings.limits.timeout = 120;
    std::ostringstream out;
    std::ostringstream progress;
    const int status =
        compare::run_study(study, settings, {"spheap", "pape", "fwa"},
                           {dir.path() / "cache", gen_exe, false}, {}, false, out, progress);
    EXPECT_EQ(status, 0) << out.str();
    const auto lines = lines_of(out.str());
    ASSERT_GE(lines.size(), 2u + 6u);
    // Each of the six runs prints a row ending in "  yes". The lines are counted rather than
    // matched one by one.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with("  yes"); }),
              6);
    EXPECT_NE(out.str().find("\nTime per iteration as a multiple"), std::string::npos);
    EXPECT_NE(out.str().find("\nWork per iteration"), std::string::npos);
    EXPECT_NE(progress.str().find("making r-n12"), std::string::npos);
    // Progress numbers each run out of the total, so the last run shows [6/6].
    EXPECT_NE(progress.str().find("[6/6] "), std::string::npos);
    EXPECT_NE(progress.str().find("] fwa on g"), std::string::npos);
}

}  // namespace
}  // namespace apsp::tool_tests

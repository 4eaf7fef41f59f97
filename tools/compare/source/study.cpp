/*
 * Defines the preset studies as lists of apsp-gen commands and manages the cache the networks are
 * made into. The presets are built once into a static list. with_seed and with_instances rewrite
 * seed and centre arguments to make each study's instances. with_present_data drops networks whose
 * data file is absent, and network_notes renders each network's commands with its reason.
 * cached_network makes or reuses a file named by label and argument hash, checked against a
 * size-and-hash check file. A CacheHold marks a live run and sweeps what dead runs left behind.
 */
#include "tools/compare/source/study.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "tools/atomic_file.h"
#include "tools/bounded_read.h"
#include "tools/compare/run/count_memory.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// The arguments in the order apsp-gen writes them into its comment line.
std::vector<std::string> weights_and_seed(std::vector<std::string> args, int max_weight) {
    // The weight range and seed always come last, with minimum weight 1 and seed 1. with_seed and
    // with_instances later replace the value after --seed.
    args.insert(args.end(),
                {"--min-weight", "1", "--max-weight", std::to_string(max_weight), "--seed", "1"});
    return args;
}

// The arc count is n times degree: 400 nodes at degree 4 ask for 1600 arcs, and --connected is
// always added.
StudyNetwork random_network(const std::string& label, int n, int degree, int max_weight,
                            const std::string& why) {
    return {label, "random",
            weights_and_seed({"random", "--nodes", std::to_string(n), "--arcs",
                              std::to_string(n * degree), "--connected"},
                             max_weight),
            why};
}

// Random arcs without the spanning cycle of --connected: not strongly connected.
StudyNetwork sparse_random_network(const std::string& label, int n, int degree,
                                   const std::string& why) {
    // The same command as random_network without --connected, at a fixed largest weight of 1000.
    return {
        label, "random",
        weights_and_seed(
            {"random", "--nodes", std::to_string(n), "--arcs", std::to_string(n * degree)}, 1000),
        why};
}

StudyNetwork grid_network(const std::string& label, int rows, int cols, const std::string& why,
                          int max_weight = 1000) {
    return {
        label, "grid",
        weights_and_seed({"grid", "--rows", std::to_string(rows), "--cols", std::to_string(cols)},
                         max_weight),
        why};
}

StudyNetwork complete_network(const std::string& label, int n, const std::string& why) {
    return {label, "complete", weights_and_seed({"complete", "--nodes", std::to_string(n)}, 1000),
            why};
}

StudyNetwork road_network(const std::string& label, int n, const std::string& why) {
    // Road networks get a seed but no weight options; the town count of 0 and the distance metric
    // are fixed.
    return {label,
            "road",
            {"road", "--nodes", std::to_string(n), "--towns", "0", "--metric", "distance", "--seed",
             "1"},
            why};
}

// The road-like family fitted to the real city (docs/real-roads.md): 24 % of the nodes
// two-way spurs on nodes of degree 2, 30 % of the other roads one-way and lengths scaled to
// 57 %, which give the city's pieces' dead ends (27-31 % against 27-29 %), degree-2 nodes
// (15-18 % against 16-21 %), arcs per node (2.10-2.18 against 2.11-2.17) and two-way arcs
// (87-90 % against 86-92 %), and the whole import's median weight (43-46 against 44 m).
StudyNetwork road_city_network(int n, const std::string& why) {
    // The same command as road_network plus the three fitted options. The label carries n as
    // "-n<digits>", which family_of strips.
    return {"road-city-n" + std::to_string(n),
            "road-city",
            {"road", "--nodes", std::to_string(n), "--towns", "0", "--metric", "distance", "--seed",
             "1", "--one-way", "30", "--scale", "57", "--dead-ends", "24"},
            why};
}

// The real city: the drivable roads of Gothenburg (OpenStreetMap, 2016), imported whole in
// metres or in seconds, and strongly connected pieces of it cut around centres drawn from the
// study's seed (apsp-gen cut --center-seed), instance i around the i-th centre drawn.
const char* const real_data = "gothenburg-2016.geojson";
// The import's n: the whole city is the piece of all its nodes (around node 1, renumbered).
const int real_whole_n = 14288;

StudyNetwork real_piece(int n, const std::string& metric, const std::string& why) {
    const bool time = metric == "time";
    // A piece is cut to a node count around a centre. The whole city gets the fixed centre 1; a
    // smaller piece gets a drawn centre whose seed and draw number real_instance later replaces.
    std::vector<std::string> args = {"cut", "--nodes", std::to_string(n)};
    if (n == real_whole_n) {
        args.insert(args.end(), {"--center", "1"});
    } else {
        args.insert(args.end(), {"--center-seed", "1", "--center-draw", "1"});
    }
    args.insert(args.end(), {"--mode", "strong"});
    // The data file and metric travel with the network, so cached_network first makes the whole
    // import and then cuts the piece from that file.
    return {std::string(time ? "gothenburg-time-n" : "gothenburg-n") + std::to_string(n),
            time ? "real-time" : "real",
            args,
            why,
            real_data,
            metric};
}

// A worst case: the same bytes for every seed, so it has no --seed.
StudyNetwork worst_case_network(const std::string& family, int n, const std::string& why) {
    // There is no --seed, so with_seed leaves the network as it is and with_instances keeps one
    // instance of it.
    return {family + "-n" + std::to_string(n), family, {family, "--nodes", std::to_string(n)}, why};
}

// These texts are what network_notes prints after each network's command.
const char* const why_small_weights =
    "sparse random, weights 1..10: C is small, so the bucket search's n*C + 1 buckets are few "
    "and densely used, its best case";
const char* const why_moderate_weights =
    "sparse random, weights 1..1000: the common setting; spdial_trace (C = 1000) already pays "
    "for its n*C + 1 buckets, spdial (C = 31) hardly";
const char* const why_large_weights =
    "sparse random, weights 1..10000: the bucket search allocates and walks n*C + 1 buckets "
    "per source, so spdial_trace (C = largest weight) pays where spdial (C = its square root) "
    "does not";
const char* const why_not_connected =
    "sparse random, two arcs per node, not strongly connected: about one node in eight has no "
    "out-arc (a sink) and as many have no in-arc (a source), and many pairs have no path, so "
    "every search meets nodes it cannot leave and targets it never reaches";
const char* const why_square_grid =
    "square grid: many paths of nearly equal length, on which the LIFO search corrects the "
    "same labels over and over and its work explodes";
const char* const why_long_grid =
    "long grid (few rows, many columns): long shortest paths along the rows; node numbers run "
    "along them";
const char* const why_wide_grid =
    "wide grid (many rows, few columns): the same shape turned, so node numbers run across the "
    "paths and the search order changes";
const char* const why_road =
    "road-like: points in the plane joined by their relative-neighbourhood graph, about 2.6 arcs "
    "per node both ways, weights from length; hop diameter grows like sqrt(n), and long and "
    "short roads mix, unlike a grid";
const char* const why_road_city =
    "road-like, fitted to the real city: a quarter of the nodes dead ends (two-way spurs that "
    "turn chain nodes into junctions), 30 % of the other roads one-way (in a depth-first "
    "orientation that keeps every pair reachable), lengths scaled to the city's metres; about "
    "2.15 arcs per node";
const char* const why_real =
    "a real city: a strongly connected piece of n junctions around a centre drawn in Gothenburg's "
    "drivable OpenStreetMap roads (map data © OpenStreetMap contributors, ODbL), weights in "
    "metres, numbered breadth-first from the centre (the cut's order, Floyd-Warshall's least "
    "favourable: docs/real-roads.md); one-way streets, dead ends and short arcs";
const char* const why_real_time =
    "the same pieces of the real city with weights in seconds at each road's speed: fewer "
    "distinct weights and a smaller largest one change the bucket searches' work";
const char* const why_real_whole =
    "the whole strongly connected city, where the n^3 of Floyd-Warshall and its table of n^2 "
    "entries meet the searches' n * m; numbered breadth-first from node 1, as the pieces are";
const char* const why_lifo_hard =
    "complete acyclic network whose weights make the LIFO search (pape) improve labels "
    "3 * 2^(K-2) - K times in all, doubling with each node, while the FIFO search (bf) and the "
    "heap stay polynomial; its largest weight, 2^(K-2), also gives the bucket search "
    "n*C + 1 buckets per source for a handful of labels";
const char* const why_fifo_hard =
    "complete acyclic network on which the FIFO search (bf) improves C(N,2) + C(N+1,4) labels in "
    "all, about N*m/3 per source, while the LIFO search (pape) makes as many as the heap, "
    "C(N+1,3)";
const char* const why_dense =
    "complete network: m = n(n-1), so n searches of m arcs each cost about n^3, the same order "
    "as Floyd-Warshall's triple loop";

Study quick_study() {
    Study quick;
    quick.name = "quick";
    quick.description =
        "nine families of 200 to 400 nodes (one not strongly connected), three instances "
        "each, 3 to 7 samples a cell; under two minutes";
    // Three instances of each family, so that every finding rests on three networks: the
    // networks are half the size they would be alone and the samples shorter, to keep the
    // study within its two minutes (docs/statistics.md measures the choice).
    quick.instances = 3;
    quick.min_time = 0.03;
    quick.repeat = 1;
    quick.max_samples = 7;
    quick.cell_budget = 0.3;
    quick.timeout = 10;
    // Nine networks, the count the description states.
    quick.networks = {
        random_network("random-w10", 400, 4, 10, why_small_weights),
        random_network("random-w1000", 400, 4, 1000, why_moderate_weights),
        random_network("random-w10000", 400, 4, 10000, why_large_weights),
        sparse_random_network("random-sinks", 400, 2, why_not_connected),
        grid_network("grid-square", 16, 16, why_square_grid),
        grid_network("grid-long", 4, 100, why_long_grid),
        grid_network("grid-wide", 100, 4, why_wide_grid),
        road_network("road", 400, why_road),
        complete_network("complete", 200, why_dense),
    };
    return quick;
}

Study standard_study() {
    Study standard;
    standard.name = "standard";
    standard.description =
        "larger networks and growing series of random, road-like and grid networks from "
        "about 200 to 1600 nodes, 3 to 10 samples a cell; about 15 minutes";
    standard.min_time = 0.2;
    standard.repeat = 3;
    standard.max_samples = 10;
    standard.cell_budget = 3;
    standard.timeout = 60;
    standard.networks = {
        random_network("random-w10", 1500, 4, 10, why_small_weights),
        random_network("random-w10000", 1500, 4, 10000, why_large_weights),
    };
    // The growing series span a factor of 8 in n, so that the crossovers (the searches
    // overtaking Floyd-Warshall, the bucket search against the heap) lie between points.
    for (const int n : {200, 400, 800, 1600}) {
        standard.networks.push_back(
            random_network("random-w1000-n" + std::to_string(n), n, 4, 1000, why_moderate_weights));
    }
    for (const int n : {200, 400, 800, 1600}) {
        standard.networks.push_back(road_network("road-n" + std::to_string(n), n, why_road));
    }
    // Pieces of the real city when its data is there (tools/setup data).
    for (const int n : {200, 400, 800, 1600}) {
        // These pieces carry a data file, so with_present_data drops them when it is absent and
        // the rest of the study still runs.
        standard.networks.push_back(real_piece(n, "distance", why_real));
    }
    for (const int side : {12, 18, 26, 36}) {
        // Grid labels carry the node count, side squared: sides 12, 18, 26 and 36 give n = 144,
        // 324, 676 and 1296.
        standard.networks.push_back(grid_network("grid-square-n" + std::to_string(side * side),
                                                 side, side, why_square_grid));
    }
    standard.networks.push_back(grid_network("grid-long", 6, 150, why_long_grid));
    standard.networks.push_back(grid_network("grid-wide", 150, 6, why_wide_grid));
    standard.networks.push_back(complete_network("complete", 600, why_dense));
    return standard;
}

Study full_study() {
    Study full;
    full.name = "full";
    full.description =
        "growing series of every family up to 7000 nodes, five repeats; hours, meant to be "
        "spread over many machines";
    full.min_time = 1;
    full.repeat = 5;
    full.max_samples = 10;
    full.cell_budget = 20;
    full.timeout = 900;
    for (const int n : {1000, 2000, 3000, 5000, 7000}) {
        full.networks.push_back(
            random_network("random-w10-n" + std::to_string(n), n, 4, 10, why_small_weights));
    }
    for (const int n : {1000, 2000, 3000, 5000, 7000}) {
        full.networks.push_back(
            random_network("random-w1000-n" + std::to_string(n), n, 4, 1000, why_moderate_weights));
    }
    for (const int n : {1000, 2000, 3000}) {
        // Weights up to 100000 give the largest C of any preset network, in the three smallest
        // sizes only.
        full.networks.push_back(random_network("random-w100000-n" + std::to_string(n), n, 4, 100000,
                                               why_large_weights));
    }
    for (const int side : {30, 50, 70}) {
        full.networks.push_back(grid_network("grid-square-n" + std::to_string(side * side), side,
                                             side, why_square_grid));
    }
    full.networks.push_back(grid_network("grid-long", 10, 500, why_long_grid));
    full.networks.push_back(grid_network("grid-wide", 500, 10, why_wide_grid));
    for (const int n : {500, 1000, 1500}) {
        full.networks.push_back(complete_network("complete-n" + std::to_string(n), n, why_dense));
    }
    return full;
}

Study performance_study() {
    Study performance;
    performance.name = "performance";
    performance.description =
        "the speed comparison: two networks of about 2000 nodes, every program beside the "
        "library baselines and the plain ports; about half an hour";
    performance.min_time = 1;
    performance.repeat = 5;
    performance.max_samples = 7;
    performance.cell_budget = 6;
    performance.timeout = 600;
    performance.baselines = {"all"};
    performance.networks = {
        random_network("random-2000", 2000, 8, 100,
                       "sparse random, 8 arcs per node, weights 1..100: the searches' "
                       "common case, and a table of 2000^2 entries for Floyd-Warshall"),
        grid_network("grid-45x45", 45, 45,
                     "square grid, weights 1..100: equal-length paths, the label-correcting "
                     "searches' hard case",
                     100),
    };
    return performance;
}

Study worst_case_study() {
    Study worst;
    worst.name = "worst-cases";
    worst.description =
        "the label-correcting searches' worst cases: lifo-hard (K = 12..24) explodes the LIFO "
        "search and not the FIFO one, fifo-hard (N = 50..400) the FIFO search and not the "
        "LIFO one; about a minute";
    worst.min_time = 0.1;
    worst.repeat = 1;
    worst.max_samples = 5;
    worst.cell_budget = 1;
    worst.timeout = 10;
    for (const int k : {12, 16, 20, 24}) {
        // K is passed as --nodes, so these labels read lifo-hard-n12 through lifo-hard-n24.
        worst.networks.push_back(worst_case_network("lifo-hard", k, why_lifo_hard));
    }
    for (const int n : {50, 100, 200, 400}) {
        worst.networks.push_back(worst_case_network("fifo-hard", n, why_fifo_hard));
    }
    return worst;
}

Study real_study() {
    Study real;
    real.name = "real";
    real.description =
        "strongly connected pieces of a real city's roads (Gothenburg, OpenStreetMap; tools/setup "
        "data gets them) in metres and in seconds, 200 to 1600 nodes, beside synthetic road-like "
        "networks of the same sizes (fitted to the city and not), then the whole city of 14288 "
        "nodes in both metrics; 3 to 10 "
        "samples a cell; about an hour on a 2-core machine";
    real.min_time = 0.2;
    real.repeat = 3;
    real.max_samples = 10;
    real.cell_budget = 3;
    // The whole city takes up to a minute an iteration (Floyd-Warshall) on a quiet machine.
    real.timeout = 300;
    for (const char* metric : {"distance", "time"}) {
        const bool time = std::string(metric) == "time";
        for (const int n : {200, 400, 800, 1600}) {
            real.networks.push_back(real_piece(n, metric, time ? why_real_time : why_real));
        }
    }
    for (const int n : {200, 400, 800, 1600}) {
        real.networks.push_back(road_city_network(n, why_road_city));
    }
    for (const int n : {200, 400, 800, 1600}) {
        real.networks.push_back(road_network("road-n" + std::to_string(n), n, why_road));
    }
    for (const char* metric : {"distance", "time"}) {
        // The whole city comes last in each metric, with the fixed centre 1 rather than a drawn
        // one.
        real.networks.push_back(real_piece(real_whole_n, metric, why_real_whole));
    }
    return real;
}

std::vector<Study> make_presets() {
    return {quick_study(),       standard_study(),   full_study(),
            performance_study(), worst_case_study(), real_study()};
}

}  // namespace

const std::vector<Study>& study_presets() {
    // A function-local static is built on the first call, with thread-safe initialisation by the
    // language. Every later call returns the same list, so references handed out by study_preset
    // stay valid.
    static const std::vector<Study> presets = make_presets();
    return presets;
}

// A linear search by name. When nothing matches, `valid` has collected every preset's name in
// order for the message.
const Study& study_preset(std::string_view name) {
    std::string valid;
    for (const Study& study : study_presets()) {
        if (study.name == name) {
            return study;
        }
        valid += (valid.empty() ? "" : ", ") + study.name;
    }
    throw std::runtime_error("there is no study '" + std::string(name) + "'; the studies are " +
                             valid);
}

Study with_seed(Study study, std::uint64_t seed) {
    for (StudyNetwork& network : study.networks) {
        // Every value after --seed or --center-seed is replaced; the i + 1 bound leaves a flag in
        // last place untouched. A network without either flag is returned unchanged.
        for (std::size_t i = 0; i + 1 < network.gen_args.size(); ++i) {
            if (network.gen_args[i] == "--seed" || network.gen_args[i] == "--center-seed") {
                network.gen_args[i + 1] = std::to_string(seed);
            }
        }
    }
    return study;
}

// Index 0 keeps the study's seed, so a study's first instance is made with that seed itself. Other
// indexes mix the index into the seed and take one SplitMix64 draw.
std::uint64_t instance_seed(std::uint64_t seed, int index) {
    if (index <= 0) {
        return seed;
    }
    stats::SplitMix64 rng{seed ^ (0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(index))};
    // The modulus and the + 1 keep every derived seed in 1..2147483647, never 0.
    return 1 + stats::next(rng) % 2147483647ULL;
}

Study with_instances(Study study, int count, std::uint64_t seed) {
    if (count < 1) {
        throw std::invalid_argument("a study needs at least one instance");
    }
    study.instances = count;
    // A single instance keeps the labels unsuffixed and only sets the seed.
    if (count == 1) {
        return with_seed(std::move(study), seed);
    }
    std::vector<StudyNetwork> networks;
    for (const StudyNetwork& network : study.networks) {
        const auto seed_at = std::find(network.gen_args.begin(), network.gen_args.end(), "--seed");
        // real_instance gives a value exactly when the network has --center-draw, i.e. the drawn
        // pieces. Instance k + 1 then draws the (k + 1)-th centre from the study's seed, labelled
        // -i1, -i2 and so on.
        if (real_instance(network, 1, seed)) {
            // A piece of a real network: one instance per centre, the centres drawn by the
            // real family's rule from the study's seed (the I-th accepted draw).
            for (int k = 0; k < count; ++k) {
                StudyNetwork drawn = *real_instance(network, k + 1, seed);
                drawn.label += "-i" + std::to_string(k + 1);
                networks.push_back(std::move(drawn));
            }
            continue;
        }
        if (seed_at == network.gen_args.end() || seed_at + 1 == network.gen_args.end()) {
            // A worst case has no seed, and the whole of a real network no centre to draw:
            // one instance each.
            Study one;
            one.networks = {network};
            // The lone network goes through with_seed so that any --center-seed still takes the
            // study's seed; no label suffix is added.
            networks.push_back(with_seed(std::move(one), seed).networks.front());
            continue;
        }
        for (int k = 0; k < count; ++k) {
            StudyNetwork copy = network;
            copy.label += "-i" + std::to_string(k + 1);
            // Instance k gets instance_seed(seed, k), so -i1 keeps the study's own seed and -i2
            // onward get derived ones. Example: a count of 3 gives labels x-i1, x-i2, x-i3.
            copy.gen_args[static_cast<std::size_t>(seed_at - network.gen_args.begin()) + 1] =
                std::to_string(instance_seed(seed, k));
            networks.push_back(std::move(copy));
        }
    }
    study.networks = std::move(networks);
    return study;
}

namespace {

// `text` without a trailing "-<letter><digits>", when it ends so.
std::string_view without_suffix(std::string_view text, char letter) {
    // The suffix must have a dash, the given letter right after it, and at least one character
    // after the letter, all of them digits.
    const std::size_t dash = text.rfind('-');
    if (dash == std::string_view::npos || dash + 2 >= text.size() || text[dash + 1] != letter) {
        return text;
    }
    const std::string_view digits = text.substr(dash + 2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return text;
    }
    return text.substr(0, dash);
}

}  // namespace

std::string family_of(std::string_view label) {
    // The instance suffix comes off before the size: "random-w1000-n400-i2" gives
    // "random-w1000-n400", then "random-w1000". "grid-long" is left as it is.
    return std::string(without_suffix(without_suffix(label, 'i'), 'n'));
}

std::string instance_of(const StudyNetwork& network) {
    const std::vector<std::string>& args = network.gen_args;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        // The first of --seed, --center or --center-draw names the instance. A worst case has none
        // of them and gives an empty string.
        if (args[i] == "--seed" || args[i] == "--center" || args[i] == "--center-draw") {
            return args[i + 1];
        }
    }
    return "";
}

// Also sets --center-seed to the study's seed. A network without --center-draw gives nothing, even
// one that has --center-seed.
std::optional<StudyNetwork> real_instance(const StudyNetwork& network, int instance,
                                          std::uint64_t seed) {
    StudyNetwork drawn = network;
    bool is_drawn = false;
    for (std::size_t i = 0; i + 1 < drawn.gen_args.size(); ++i) {
        if (drawn.gen_args[i] == "--center-seed") {
            drawn.gen_args[i + 1] = std::to_string(seed);
        } else if (drawn.gen_args[i] == "--center-draw") {
            drawn.gen_args[i + 1] = std::to_string(instance);
            is_drawn = true;
        }
    }
    if (!is_drawn) {
        return std::nullopt;
    }
    return drawn;
}

std::string gen_command(const StudyNetwork& network) {
    // Renders the network's arguments with the shared gen_command, so a study network's command
    // reads exactly as its made file's first comment line.
    return gen_command(network.gen_args);
}

namespace {

// The import of a real network's data file, as the cache records it.
StudyNetwork whole_network(const fs::path& data_folder, const StudyNetwork& piece) {
    // The data path is made absolute because apsp-gen runs inside the cache folder.
    const fs::path file = fs::absolute(data_folder / piece.data).lexically_normal();
    const std::string metric = piece.metric.empty() ? "distance" : piece.metric;
    // The label is the data file's stem, with "-" and the metric appended unless the metric is
    // distance, so the two metrics' imports get separate cache files.
    return {fs::path(piece.data).stem().string() + (metric == "distance" ? "" : "-" + metric),
            "real",
            {"import", file.string(), "--highway", "drivable", "--metric", metric, "--component",
             "largest"},
            "",
            ""};
}

}  // namespace

std::vector<std::string> network_notes(const Study& study) {
    std::vector<std::string> notes;
    for (const StudyNetwork& network : study.networks) {
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "`" + std::string.
        std::string note = "`";
        if (!network.data.empty()) {
            // For the note, the import's path at gen_args[1] is replaced by the relative "data/"
            // plus the file name. The piece's own arguments then follow "cut --from city.gr",
            // starting after "cut". The note thus reads as two commands a reader can run by hand.
            StudyNetwork whole = whole_network("data", network);
            whole.gen_args[1] = "data/" + network.data;
            note += gen_command(whole);
            note += " -o city.gr` then `apsp-gen cut --from city.gr";
            for (std::size_t i = 1; i < network.gen_args.size(); ++i) {
                note += " " + network.gen_args[i];
            }
        } else {
            note += gen_command(network);
        }
        note += "`: ";
        note += network.why;
        notes.push_back(note);
    }
    return notes;
}

StudyWithData with_present_data(Study study, const fs::path& data_folder) {
    StudyWithData result;
    std::vector<std::string> missing;
    std::string first_label;
    std::string last_label;
    std::vector<StudyNetwork> kept;
    for (StudyNetwork& network : study.networks) {
        // A network without a data file is always kept, whatever the data folder holds.
        if (network.data.empty() || fs::is_regular_file(data_folder / network.data)) {
            kept.push_back(std::move(network));
            continue;
        }
        const std::string file = (data_folder / network.data).string();
        // Each missing file is named once, however many networks need it.
        if (std::find(missing.begin(), missing.end(), file) == missing.end()) {
            missing.push_back(file);
        }
        (first_label.empty() ? first_label : last_label) = network.label;
    }
    study.networks = std::move(kept);
    if (!missing.empty()) {
        std::string files;
        for (const std::string& file : missing) {
            files += (files.empty() ? "" : ", ") + printable(file);
        }
        // The message names the first and the last skipped label: each skip after the first
        // overwrites last_label, so "a .. d" spans them in study order. A single skip shows one
        // label.
        result.skipped = "the real family (" + first_label +
                         (last_label.empty() ? "" : " .. " + last_label) +
                         ") was skipped: " + files + " is missing; `" + data_command + "` gets it";
    }
    result.study = std::move(study);
    return result;
}

std::string cache_key(const std::vector<std::string>& gen_args) {
    return hash_text(gen_args, true);  // "a b" and "ab" are different commands
}

fs::path default_cache_folder(const fs::path& tool_folder) {
    return tool_folder / "study-cache";
}

namespace {

void throw_folder_error(const fs::path& folder, const std::error_code& ec) {
    throw std::runtime_error("cannot create the network cache folder '" +
                             printable(folder.string()) + "'" +
                             (ec ? ": " + ec.message() : std::string()) + "; pass --cache DIR");
}

// The file's modification time in nanoseconds.
std::int64_t modified_ns(const struct stat& status) {
    // Seconds and nanoseconds of the modification time combined into one 64-bit count.
    return std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
}

// Removes the hold files nobody holds, then the temporary files older than the oldest run
// that holds the cache (`own_start` is this run's): a temporary file of a live run is newer
// than its hold, which it made first.
void sweep_cache(const fs::path& folder, const fs::path& own, std::int64_t own_start) {
    // `oldest` starts at this run's hold time and falls to the oldest hold still locked by another
    // run.
    std::int64_t oldest = own_start;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        // The first pass looks only at other runs' hold files, the ".run-" ones.
        if (!entry.filename().string().starts_with(".run-") || entry == own) {
            continue;
        }
        struct stat status {};
        const int fd = io::open_lock_file(entry, status);
        if (fd < 0) {
            continue;
        }
        // A run keeps its hold under an exclusive lock for as long as its CacheHold lives. A
        // non-blocking lock that succeeds therefore means no run holds the file any more.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(entry.c_str());  // its run was killed outright
        } else {
            oldest = std::min(oldest, modified_ns(status));
        }
        close(fd);
    }
    // The second pass removes files starting with "." and containing ".tmp-" only when they are
    // regular, owned by this user and older than every live hold. A live run's temporary file,
    // made after its hold, is kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        const std::string name = entry.filename().string();
        struct stat status {};
        if (name.starts_with(".") && name.find(".tmp-") != std::string::npos &&
            lstat(entry.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == geteuid() && modified_ns(status) < oldest) {
            unlink(entry.c_str());
        }
    }
}

// The line NAME.gr.check holds for a file of `size` bytes and `hash`.
std::string check_line(std::uint64_t size, const std::string& hash) {
    // Example: a file of 1234 bytes gives "size 1234 fnv1a <hash>" and a newline.
    return "size " + std::to_string(size) + " fnv1a " + hash + "\n";
}

// Whether `file` is the network its check file describes and its first line records
// `expected`.
bool cache_entry_intact(const fs::path& file, const fs::path& check, const std::string& expected) {
    std::string recorded;
    try {
        recorded = io::read_bounded_file(check, cache_check_bound);
    } catch (const std::exception&) {
        return false;
    }
    std::string why;
    const int fd = io::open_regular_file(file, why);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    // One byte more than the expected line is read, so the newline that must end it is checked
    // too; a first line that merely starts with `expected` fails.
    std::string head(expected.size() + 1, '\0');
    const bool read_head = fstat(fd, &status) == 0 && pread(fd, head.data(), head.size(), 0) ==
                                                          static_cast<ssize_t>(head.size());
    close(fd);
    // The size first: a cut file is told without reading it whole.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // The size prefix is compared before file_hash runs, so a cut or grown file is rejected
    // without hashing all of it. A missing, unreadable or oversized check file has already
    // returned false.
    return read_head && head == expected + "\n" &&
           recorded.starts_with("size " + std::to_string(size) + " ") &&
           recorded == check_line(size, file_hash(file));
}

}  // namespace

CacheHold::CacheHold(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw_folder_error(folder, ec);
    }
    std::string pattern = (folder / ".run-XXXXXX").string();
    // mkostemp replaces the XXXXXX with a unique name and creates the file. O_CLOEXEC keeps the
    // descriptor out of child processes such as apsp-gen.
    lock_ = mkostemp(pattern.data(), O_CLOEXEC);
    struct stat status {};
    // The exclusive lock lasts until the destructor closes the descriptor. The hold file's
    // modification time becomes this run's start for the sweep.
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0 || fstat(lock_, &status) != 0) {
        throw_folder_error(folder, std::error_code(errno, std::generic_category()));
    }
    file_ = pattern;
    sweep_cache(folder, file_, modified_ns(status));
}

CacheHold::~CacheHold() {
    if (!file_.empty()) {
        // The hold file is unlinked while still locked, so no other run's sweep can take it for
        // abandoned and sweep with a later `oldest`.
        unlink(file_.c_str());
    }
    if (lock_ >= 0) {
        close(lock_);
    }
}

fs::path cached_network(const NetworkCache& cache, const StudyNetwork& network,
                        std::ostream& progress) {
    // A piece of real data needs the whole import first. Its cached path goes in right after the
    // subcommand as --from, and the piece, now without data, is cached under its own key, which
    // includes that path.
    if (!network.data.empty()) {
        const fs::path whole =
            cached_network(cache, whole_network(cache.data_folder, network), progress);
        if (whole.empty()) {
            // An empty path from the whole import is passed straight on to the caller.
            return whole;
        }
        StudyNetwork piece = network;
        piece.data.clear();
        piece.gen_args.insert(piece.gen_args.begin() + 1, {"--from", whole.string()});
        return cached_network(cache, piece, progress);
    }
    // apsp-gen runs in the cache folder: every path it is given is absolute.
    const fs::path folder = fs::absolute(cache.folder);
    // The label and a hash of the arguments together name the file, so the same label with other
    // arguments gets a file of its own.
    const fs::path file = folder / (network.label + "-" + cache_key(network.gen_args) + ".gr");
    fs::path check = file;
    check += ".check";
    // The first line a made file must carry: its generating command, compared by
    // cache_entry_intact with the file's head.
    const std::string expected = "c made by: " + gen_command(network);
    // With `refresh` the check is skipped and the network is always made again.
    if (!cache.refresh && cache_entry_intact(file, check, expected)) {
        return file;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw_folder_error(folder, ec);
    }
    // Whatever stands in the way and is not a regular file (a FIFO, a device, a link) would
    // be written through or block: it goes, and the network is made in its place.
    const fs::file_status standing = fs::symlink_status(file, ec);
    if (fs::exists(standing)) {
        if (fs::is_directory(standing)) {
            throw std::runtime_error("the network cache holds a folder '" +
                                     printable(file.string()) + "' where a network belongs");
        }
        // While refreshing, remaking is expected, so the message is left out.
        if (!cache.refresh) {
            progress << "the cached " << printable(network.label)
                     << " is not the file that was made; making it again" << std::endl;
        }
        if (!fs::is_regular_file(standing)) {
            fs::remove(file, ec);
        }
    }
    // The old check file goes before apsp-gen runs, so a network left unchecked by an interrupted
    // run is never taken for intact; the next run remakes it.
    fs::remove(check, ec);
    progress << "making " << printable(network.label) << ": " << gen_command(network) << std::endl;
    generate_network(cache.gen, network.gen_args, file, folder, network.label);
    std::string why;
    const int fd = io::open_regular_file(file, why);
    struct stat status {};
    // The made file is opened as a regular file and its size read from that same descriptor, so
    // the check line describes what apsp-gen left at `file`.
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot read the network apsp-gen made, '" +
                                 printable(file.string()) + "': " + why);
    }
    close(fd);
    // The check file is written only after the network is complete and its size known, and written
    // atomically, so a check file always records a finished network.
    io::write_file_atomically(
        check, check_line(static_cast<std::uint64_t>(status.st_size), file_hash(file)));
    return file;
}

}  // namespace apsp::compare

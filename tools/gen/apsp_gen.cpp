// apsp-gen: writes a seeded random, grid, complete or road-like network, or one of the
// worst cases of the label-correcting searches, in the problem/arc line format, cuts a
// piece of a given size out of a large network file, or imports a GeoJSON road network.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/cli_checks.h"
#include "tools/gen/cut.h"
#include "tools/gen/import.h"
#include "tools/gen/network_gen.h"
#include "tools/gen/road.h"
#include "tools/gen/worst_case.h"

namespace {

using apsp::cli::integer_in;
using apsp::cli::number_in;

// Registers the options shared by random, grid and complete; all three write into the one
// GenOptions and output string that main reads after parsing, so whichever family was chosen fills
// the same fields.
void add_common_options(CLI::App& command, apsp::gen::GenOptions& o, std::string& output) {
    // integer_in bounds each weight to 0..INT32_MAX when the option is parsed.
    command.add_option("--min-weight", o.min_weight, "smallest arc weight")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--max-weight", o.max_weight, "largest arc weight")
        ->capture_default_str()
        ->transform(integer_in(0, INT32_MAX));
    // The zero-weight share is a fraction, so it is checked with number_in over 0..1 instead of an
    // integer range.
    command.add_option("--zero-weights", o.zero_fraction, "share of arcs (0..1) given weight 0")
        ->check(number_in(0, 1));
    command
        .add_option("--parallel", o.parallel,
                    "extra arcs repeating the tail and head of an arc, with their own weight")
        ->transform(integer_in(0, INT32_MAX));
    command.add_option("--self-loops", o.self_loops, "extra arcs from a node to itself")
        ->transform(integer_in(0, INT32_MAX));
    // The seed takes any unsigned 64-bit value; the same seed and options give the same bytes, as
    // the program's own description says.
    command.add_option("--seed", o.seed, "seed of the random draws")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
    command.add_option("-o,--output", output, "file to write (default: standard output)");
}

// Any whole number: the network's own range (1..n) is checked once its n is read.
CLI::Validator whole_number() {
    // from_chars reads the whole text as a signed 64-bit integer; an empty text, a leading '+' or
    // space, or any trailing character fails, since stop must reach the end.
    return CLI::Validator(
        [](std::string& text) {
            std::int64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || stop != end) {
                return "'" + text + "' is not a whole number";
            }
            // The text is written back in plain form, so "007" reaches CLI11 as "7".
            text = std::to_string(value);
            // An empty string is CLI11's sign that the validator accepts the value.
            return std::string();
        },
        "a node of the network");
}

// Writes through `write` to standard output ("" or "-") or atomically to the file.
void write_output(const std::string& output, const std::function<void(std::ostream&)>& write) {
    // No -o and "-" both mean standard output; the flush and stream test turn a failed write into
    // an exception that main reports with status 2.
    if (output.empty() || output == "-") {
        write(std::cout);
        std::cout.flush();
        if (!std::cout) {
            throw std::runtime_error("cannot write to standard output");
        }
    } else {
        // A named file goes through write_file_atomically; a filesystem_error from it is caught in
        // main, which names the output rather than the temporary file.
        apsp::io::write_file_atomically(output, write);
    }
}

}  // namespace

// Registers every subcommand with its options bound to locals, parses, refuses outputs that name
// the same file, then runs the one subcommand that was parsed.
int main(int argc, char** argv) {
    CLI::App app{
        "Writes a network in the problem/arc line format, the same bytes for the same options "
        "and seed."};
    app.set_version_flag("--version", std::string("apsp-gen ") + APSP_VERSION,
                         "print the suite's version and exit");
    app.footer(
        "Exit status: 0 when the network was written, 2 on bad use or options that "
        "cannot be met. SIGINT, SIGTERM and SIGHUP end it by the signal (status 130, 143, 129 "
        "in a shell) and leave no temporary file.");
    // Exactly one subcommand must be given, which the dispatch below relies on.
    app.require_subcommand(1);
    // One GenOptions and one output string serve all three generator families, and the output
    // string serves every subcommand; only the parsed subcommand's options are filled.
    apsp::gen::GenOptions o;
    std::string output;

    CLI::App* random = app.add_subcommand("random", "n nodes and m distinct random arcs");
    random->add_option("-n,--nodes", o.nodes, "number of nodes")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    // Arcs may be 0 while nodes must be at least 1.
    random->add_option("-m,--arcs", o.arcs, "number of distinct arcs (self-loops not included)")
        ->required()
        ->transform(integer_in(0, INT32_MAX));
    random->add_flag("--connected", o.connected,
                     "start with a cycle through every node so that every node reaches every node");
    add_common_options(*random, o, output);

    CLI::App* grid =
        app.add_subcommand("grid", "rows x cols nodes, arcs both ways between neighbours");
    grid->add_option("--rows", o.rows, "number of rows")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    grid->add_option("--cols", o.cols, "number of columns")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    add_common_options(*grid, o, output);

    CLI::App* complete =
        app.add_subcommand("complete", "an arc between every ordered pair of nodes");
    complete->add_option("-n,--nodes", o.nodes, "number of nodes")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    add_common_options(*complete, o, output);

    // The cut keeps its own options and its own coordinates path, separate from road's and
    // import's.
    apsp::gen::CutOptions cut_options;
    std::string cut_coordinates;
    CLI::App* cut = app.add_subcommand(
        "cut",
        "a piece of K nodes around a centre node, renumbered 1..K in breadth-first order (arcs "
        "followed either way) or in the network's own order: strongly connected (the default) "
        "or the first K nodes reached; plain or .gz input");
    cut->add_option("--from", cut_options.from, "the network file, plain or gzip-compressed")
        ->required()
        ->check(CLI::ExistingFile);
    cut->add_option("-n,--nodes", cut_options.nodes, "K, the number of nodes to keep")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    // The Option pointer is kept so that --center-seed can exclude it: a centre is either given or
    // drawn, not both.
    CLI::Option* center = cut->add_option("--center", cut_options.center,
                                          "the node the search starts from (1..n of the network)")
                              ->capture_default_str()
                              ->check(whole_number());
    // center_spacing comes from cut.h, so the help shows whatever spacing the cut uses.
    cut->add_option("--center-seed", cut_options.center_seed,
                    "draw the centre instead: junctions drawn at random from this seed, each "
                    "accepted when its piece fits and it lies at least " +
                        std::to_string(apsp::gen::center_spacing) +
                        " hops from every centre accepted before")
        ->transform(integer_in(0, UINT64_MAX))
        ->excludes(center);
    // The upper bound most_center_draws also comes from cut.h.
    cut->add_option("--center-draw", cut_options.center_draw,
                    "with --center-seed: take the I-th centre accepted")
        ->capture_default_str()
        ->transform(integer_in(1, apsp::gen::most_center_draws));
    // word_of maps each accepted word to its enum value; default_str only sets what the help
    // shows, and when the option is absent the field keeps the value CutOptions starts with.
    cut->add_option("--mode", cut_options.mode,
                    "strong: the smallest region around the centre whose strongly connected "
                    "part holds K nodes, trimmed to exactly K; breadth-first: the first K nodes "
                    "reached, whether they reach each other or not")
        ->transform(apsp::cli::word_of<apsp::gen::CutMode>(
            {{"strong", apsp::gen::CutMode::strong},
             {"breadth-first", apsp::gen::CutMode::breadth_first}}))
        ->default_str("strong");
    cut->add_option("--numbering", cut_options.numbering,
                    "breadth-first: the piece's nodes 1..K in search order, the centre node 1; "
                    "original: in the order of their numbers in the network (the network's own "
                    "order kept)")
        ->transform(apsp::cli::word_of<apsp::gen::CutNumbering>(
            {{"breadth-first", apsp::gen::CutNumbering::breadth_first},
             {"original", apsp::gen::CutNumbering::original}}))
        ->default_str("breadth-first");
    cut->add_option("--from-coordinates", cut_options.from_coordinates,
                    "the network's coordinates file (\"v ID X Y\" lines), to write the piece's")
        ->check(CLI::ExistingFile);
    // The piece's coordinates are taken from --from-coordinates; main refuses one of the two
    // without the other.
    cut->add_option("--coordinates", cut_coordinates,
                    "with --from-coordinates: also write the piece's coordinates file; both "
                    "files are written or neither");
    cut->add_option("-o,--output", output, "file to write (default: standard output)");

    // Road options and their coordinates path are kept apart from the other subcommands'.
    apsp::gen::RoadOptions road_options;
    std::string coordinates;
    CLI::App* road = app.add_subcommand(
        "road",
        "a road-like network: points in the plane at one per 100 x 100 units, uniform or in "
        "towns, joined by the relative-neighbourhood graph and a few longer links, every road "
        "both ways unless --one-way says otherwise (2.3-3.0 arcs per node when all are), "
        "optionally with dead ends, weights from length or travel time; strongly connected, "
        "and refused if a distance could reach 9999999");
    road->add_option("-n,--nodes", road_options.nodes, "number of nodes")
        ->required()
        ->transform(integer_in(1, INT32_MAX));
    // The upper bound max_towns comes from road.h and is enforced here when the option is parsed.
    road->add_option("--towns", road_options.towns,
                     "0: points drawn uniformly; T: 4 in 5 points in T towns of Zipf-like sizes, "
                     "each linked to its two nearest towns; at most one town per 16 nodes, "
                     "the spurs of --dead-ends not counted")
        ->capture_default_str()
        ->transform(integer_in(0, apsp::gen::max_towns));
    road->add_option("--metric", road_options.metric,
                     "distance: the length rounded up; time: 6 x length / speed class (1 on "
                     "roads under 150 units, 2 on longer ones, 3 on the long links)")
        ->transform(apsp::cli::word_of<apsp::gen::RoadMetric>(
            {{"distance", apsp::gen::RoadMetric::distance}, {"time", apsp::gen::RoadMetric::time}}))
        ->default_str("distance");
    road->add_option("--seed", road_options.seed, "seed of the random draws")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
    road->add_option("--one-way", road_options.one_way,
                     "percent of the roads (bridges excepted) made one-way, each in the direction "
                     "a depth-first search from node 1 gives it, so that every node still reaches "
                     "every other")
        ->capture_default_str()
        ->transform(integer_in(0, 100));
    // With S = 50, a length of 7 becomes 7 x 50 / 100 = 3.5, rounded up to 4; a length of 1 gives
    // 0.5, rounded up to 1.
    road->add_option("--scale", road_options.scale,
                     "lengths times S/100 (rounded up, at least 1) before they become weights")
        ->capture_default_str()
        ->transform(integer_in(1, 1000000));
    // The bound max_dead_ends also comes from road.h.
    road->add_option("--dead-ends", road_options.dead_ends,
                     "percent of the nodes made dead ends: spurs, each joined by one two-way road "
                     "to a node of degree 2 of the network the other nodes make, at a point near "
                     "it; the nodes are then numbered cell by cell again")
        ->capture_default_str()
        ->transform(integer_in(0, apsp::gen::max_dead_ends));
    road->add_option("--coordinates", coordinates,
                     "also write the coordinates file (a \"v ID X Y\" line per node)");
    road->add_option("-o,--output", output, "file to write (default: standard output)");

    // Import fills its own options and its own coordinates path.
    apsp::gen::ImportOptions import_options;
    std::string import_coordinates;
    CLI::App* import = app.add_subcommand(
        "import",
        "a road network from a GeoJSON FeatureCollection of LineStrings (an OpenStreetMap "
        "export): nodes where ways meet or end, inner points folded into the arcs, both "
        "directions unless oneway is yes, 1 or true (-1: against the way), nodes numbered in "
        "the order their points first occur in the file");
    import->add_option("file", import_options.input, "the GeoJSON file")
        ->required()
        ->check(CLI::ExistingFile);
    import
        ->add_option("--highway", import_options.highway,
                     "the classes kept: all, drivable (" + [] {
                         // Joins drivable_classes() with single spaces and no leading space, so
                         // classes a, b and c give "a b c" in the help text.
                         std::string list;
    for (const std::string& c : apsp::gen::drivable_classes()) {
        list += (list.empty() ? "" : " ") + c;
    }
    return list;
}() + "), or class names separated by commas")
        ->capture_default_str();
import
    ->add_option("--metric", import_options.metric,
                 "distance: metres along the way (haversine, rounded, at least 1); time: "
                 "seconds at the class's speed in km/h (" +
                     apsp::gen::speed_table_text() + "), rounded, at least 1")
    ->transform(apsp::cli::word_of<apsp::gen::ImportMetric>({{"distance",
                                                              apsp::gen::ImportMetric::distance},
                                                             { "time",
                                                               apsp::gen::ImportMetric::time }}))
    ->default_str("distance");
import
    ->add_option("--component", import_options.component,
                 "largest: only the largest strongly connected component, renumbered 1..n "
                 "in the same order; all: every node")
    ->transform(apsp::cli::word_of<apsp::gen::ImportComponent>(
        {{"largest", apsp::gen::ImportComponent::largest},
         { "all",
           apsp::gen::ImportComponent::all }}))
    ->default_str("largest");
import->add_flag("--keep-points", import_options.keep_points,
                 "make every point a node instead of folding the inner ones into arcs");
import->add_option("--coordinates", import_coordinates,
                   "also write the coordinates file (a \"v ID X Y\" line per node, "
                   "longitude and latitude in millionths of a degree); both files are "
                   "written or neither");
import->add_option("-o,--output", output, "file to write (default: standard output)");

// One count serves both worst cases, since only one subcommand is parsed.
std::int32_t hard_nodes = 0;
// By the help's formula, for K = 4 arc 1->2 weighs 2^2 - 2^2 + 1 = 1 and arc 1->4 weighs 2^2 - 2^0
// + 1 = 4, and pape is said to make 3 x 2^2 - 4 = 8 improvements over all sources.
CLI::App* lifo_hard = app.add_subcommand(
    "lifo-hard",
    "the LIFO search's worst case: complete acyclic network on 1..K, arc i->j of weight "
    "2^(K-i-1) - 2^(K-j) + 1; pape makes 3 * 2^(K-2) - K improvements over all sources "
    "(3 * 2^(K-3) - 1 from node 1), bf a polynomial number; K <= " +
        std::to_string(apsp::gen::lifo_hard_max_nodes()));
lifo_hard->add_option("-n,--nodes", hard_nodes, "K, the number of nodes")
    ->required()
    ->transform(integer_in(0, INT32_MAX));
lifo_hard->add_option("-o,--output", output, "file to write (default: standard output)");

// By the help's formula, for N = 3, with D(3) = 6, D(2) = 3 and D(1) = 1, arc 1->2 weighs 6 - 3 -
// 2 = 1, arc 1->3 weighs 6 - 1 - 1 = 4 and arc 2->3 weighs 3 - 1 - 1 = 1; bf is said to make
// C(3,2) + C(4,4) = 4 improvements.
CLI::App* fifo_hard = app.add_subcommand(
    "fifo-hard",
    "the FIFO search's worst case: complete acyclic network on 1..N, arc i->j of weight "
    "D(N+1-i) - D(N+1-j) - (N+1-j) with D(t) = t(t+1)/2, heads listed downwards; bf "
    "makes C(N,2) + C(N+1,4) improvements over all sources ((N-1) + C(N,3) from node 1, "
    "about N*m/3), pape C(N+1,3); N <= " +
        std::to_string(apsp::gen::fifo_hard_max_nodes()));
fifo_hard->add_option("-n,--nodes", hard_nodes, "N, the number of nodes")
    ->required()
    ->transform(integer_in(0, INT32_MAX));
fifo_hard->add_option("-o,--output", output, "file to write (default: standard output)");

// A non-negative status ends main at once with that status; a negative one means the options
// parsed and the work goes on.
if (const int status = apsp::cli::parse_or_status(app, argc, argv); status >= 0) {
    return status;
}
try {
    // Three calls, because road, import and cut each bind their own --coordinates string; only the
    // parsed subcommand's string can be filled.
    apsp::cli::check_distinct_outputs({{"-o", output}, {"--coordinates", coordinates}});
    apsp::cli::check_distinct_outputs({{"-o", output}, {"--coordinates", import_coordinates}});
    apsp::cli::check_distinct_outputs({{"-o", output}, {"--coordinates", cut_coordinates}});
    // A piece written over the network or the points it is cut from would lose them.
    apsp::cli::check_distinct_outputs({{"--from", cut_options.from},
                                       {"--from-coordinates", cut_options.from_coordinates},
                                       {"-o", output},
                                       {"--coordinates", cut_coordinates}});
} catch (const std::exception& e) {
    // Clashing outputs count as bad use, status 2 as the footer states.
    std::cerr << "apsp-gen: " << e.what() << '\n';
    return 2;
}
// Set whatever subcommand was parsed, but read only in the last branch below, where neither random
// nor grid means complete.
o.family = random->parsed() ? apsp::gen::Family::random
           : grid->parsed() ? apsp::gen::Family::grid
                            : apsp::gen::Family::complete;
try {
    // network and comments are filled only by the hard-case and family branches and written once
    // at the end; road, import and cut write and return inside their own branches.
    apsp::gen::GeneratedNetwork network;
    std::vector<std::string> comments;
    if (road->parsed()) {
        // The network is built whole in memory, then rendered to a string so that it can be
        // written alone or paired with its coordinates.
        const apsp::gen::RoadNetwork made = apsp::gen::make_road_network(road_options);
        const std::vector<std::string> made_by = {"made by: " +
                                                  apsp::gen::describe_road(road_options)};
        std::ostringstream network_text;
        apsp::gen::write_road_network(network_text, made, made_by);
        if (coordinates.empty()) {
            // Without coordinates the network is written at once and nothing else happens.
            write_output(output, [&](std::ostream& out) { out << network_text.str(); });
            return 0;
        }
        // The pair is one output: both files are committed together or neither is. To
        // standard output, a FIFO or a device, which cannot wait, the network goes first and
        // the coordinates only once it went out whole.
        std::ostringstream coordinates_text;
        apsp::gen::write_road_coordinates(coordinates_text, made, made_by);
        // If stat fails, for example because the output does not exist yet, the paired atomic
        // write is taken; -o /dev/stdout, a character device, passes stat as neither a regular
        // file nor a folder and takes the sequential path.
        struct stat standing {};
        if (output.empty() || output == "-" ||
            (stat(output.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode) &&
             !S_ISDIR(standing.st_mode))) {
            write_output(output, [&](std::ostream& out) { out << network_text.str(); });
            // Reached only if write_output returned without throwing, so the coordinates file is
            // never written after a failed network.
            apsp::io::write_file_atomically(coordinates, coordinates_text.str());
        } else {
            // Both files are committed together, or neither is.
            apsp::io::write_files_atomically(
                {{output, network_text.str()}, {coordinates, coordinates_text.str()}});
        }
        return 0;
    }
    if (import->parsed()) {
        // Refused before import_geojson runs, so bad use fails before the GeoJSON file is read.
        if (!import_coordinates.empty() && (output.empty() || output == "-")) {
            throw std::invalid_argument(
                "--coordinates needs -o FILE: the two files are "
                "written together");
        }
        const apsp::gen::ImportedNetwork imported = apsp::gen::import_geojson(import_options);
        // The "made by" lines depend on both the options and the imported result.
        const std::vector<std::string> made_by =
            apsp::gen::import_comments(import_options, imported);
        if (import_coordinates.empty()) {
            // Without coordinates the network goes straight into the output stream; with them,
            // both files are rendered to strings first and committed as a pair.
            write_output(output, [&](std::ostream& out) {
                apsp::gen::write_network(out, imported.network, made_by);
            });
        } else {
            std::ostringstream text;
            apsp::gen::write_network(text, imported.network, made_by);
            apsp::io::write_files_atomically(
                {{output, text.str()},
                 {import_coordinates, apsp::gen::import_coordinates_text(imported, made_by)}});
        }
        // The summary goes to standard error so that standard output can carry the network itself.
        std::cerr << apsp::gen::import_summary(import_options, imported) << '\n';
        return 0;
    }
    if (lifo_hard->parsed() || fifo_hard->parsed()) {
        // name is used only in the "made by" line, for example "made by: apsp-gen lifo-hard
        // --nodes 5".
        const std::string name = lifo_hard->parsed() ? "lifo-hard" : "fifo-hard";
        network = lifo_hard->parsed() ? apsp::gen::lifo_hard(hard_nodes)
                                      : apsp::gen::fifo_hard(hard_nodes);
        comments = {"made by: apsp-gen " + name + " --nodes " + std::to_string(hard_nodes)};
    } else if (cut->parsed()) {
        // Refuses exactly one of the pair: both empty or both given pass, while --coordinates
        // without --from-coordinates, or the reverse, throws.
        if (cut_coordinates.empty() != cut_options.from_coordinates.empty()) {
            throw std::invalid_argument(
                "--coordinates and --from-coordinates go together: the piece's points are "
                "taken from the network's");
        }
        // Checked before cut_network, so a bad pairing fails before the network file is read.
        if (!cut_coordinates.empty() && (output.empty() || output == "-")) {
            throw std::invalid_argument(
                "--coordinates needs -o FILE: the two files are written together");
        }
        // cut_network is handed std::cerr for its messages, a stream the network on standard
        // output never shares.
        const apsp::gen::Cut made = apsp::gen::cut_network(cut_options, std::cerr);
        comments = apsp::gen::cut_comments(cut_options, made);
        if (cut_coordinates.empty()) {
            write_output(output, [&](std::ostream& out) {
                apsp::gen::write_network(out, made.network, comments);
            });
        } else {
            std::ostringstream text;
            apsp::gen::write_network(text, made.network, comments);
            apsp::io::write_files_atomically(
                {{output, text.str()},
                 {cut_coordinates, apsp::gen::cut_coordinates_text(made, comments)}});
        }
        // Like import's, the summary goes to standard error after the files were written.
        std::cerr << apsp::gen::cut_summary(cut_options, made) << '\n';
        return 0;
    } else {
        // Covers random, grid and complete, told apart by o.family.
        network = apsp::gen::generate(o);
        comments = {"made by: " + apsp::gen::describe(o)};
    }
    // The single write for the hard cases and the three families.
    write_output(output,
                 [&](std::ostream& out) { apsp::gen::write_network(out, network, comments); });
} catch (const std::bad_alloc&) {
    // A network too large for memory surfaces here while it is built or rendered, and is reported
    // as an option that cannot be met.
    std::cerr << "apsp-gen: out of memory: the network does not fit in the memory this "
                 "process may use\n";
    return 2;
} catch (const std::filesystem::filesystem_error& e) {
    // Its own text names the hidden temporary file; the user knows the output.
    std::cerr << "apsp-gen: cannot write '" << output << "': " << e.code().message() << '\n';
    return 2;
} catch (const std::exception& e) {
    std::cerr << "apsp-gen: " << e.what() << '\n';
    return 2;
}
// Reached by the hard-case and family branches; road, import and cut already returned 0 inside
// their own branches.
return 0;
}

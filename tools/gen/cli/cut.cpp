// `apsp-gen cut`: a piece of K nodes cut out of a network file, and with --coordinates its
// points taken from the network's.
#include "tools/gen/cut.h"

#include <charconv>
#include <iostream>
#include <memory>
#include <sstream>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

namespace {

// Any whole number: the network's own range (1..n) is checked once its n is read.
CLI::Validator whole_number() {
    // Accepts only text that from_chars reads completely as a signed 64-bit number: "12x" stops
    // early, "" and "+3" do not parse, and a value past the int64 range fails with an error code;
    // the check against 1..n waits until read_whole has the problem line.
    return CLI::Validator(
        [](std::string& text) {
            std::int64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || stop != end) {
                return "'" + text + "' is not a whole number";
            }
            // The text is replaced by the number's own spelling, so "007" reaches the option as
            // "7".
            text = std::to_string(value);
            return std::string();
        },
        "a node of the network");
}

}  // namespace

void add_cut_command(CLI::App& app, Tool& tool) {
    struct CutCommand {
        CutOptions options;
        NetworkFiles files;
    };
    auto c = std::make_shared<CutCommand>();
    CutOptions& o = c->options;
    CLI::App* cut = app.add_subcommand(
        "cut",
        "a piece of K nodes around a centre node, renumbered 1..K in breadth-first order (arcs "
        "followed either way) or in the network's own order: strongly connected (the default) "
        "or the first K nodes reached; plain or .gz input");
    cut->add_option("--from", o.from, "the network file, plain or gzip-compressed")
        ->required()
        ->check(readable_file());
    cut->add_option("-n,--nodes", o.nodes, "K, the number of nodes to keep")
        ->required()
        ->transform(apsp::cli::integer_in(1, INT32_MAX));
    // The --center option is kept so that --center-seed can exclude it: giving both is refused
    // while parsing.
    CLI::Option* center = cut->add_option("--center", o.center,
                                          "the node the search starts from (1..n of the network)")
                              ->capture_default_str()
                              ->check(whole_number());
    cut->add_option("--center-seed", o.center_seed,
                    "draw the centre instead: junctions drawn at random from this seed, each "
                    "accepted when its piece fits and it lies at least " +
                        std::to_string(center_spacing) + " hops from every centre accepted before")
        ->transform(apsp::cli::integer_in(0, UINT64_MAX))
        ->excludes(center);
    // A draw number above the centres the seed actually yields is only found out in drawn_piece,
    // after the network is read.
    cut->add_option("--center-draw", o.center_draw,
                    "with --center-seed: take the I-th centre accepted")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(1, most_center_draws));
    cut->add_option("--mode", o.mode,
                    "strong: the smallest region around the centre whose strongly connected "
                    "part holds K nodes, trimmed to exactly K; breadth-first: the first K nodes "
                    "reached, whether they reach each other or not")
        ->transform(apsp::cli::word_of<CutMode>(
            {{"strong", CutMode::strong}, {"breadth-first", CutMode::breadth_first}}))
        ->default_str("strong");
    cut->add_option("--numbering", o.numbering,
                    "breadth-first: the piece's nodes 1..K in search order, the centre node 1; "
                    "original: in the order of their numbers in the network (the network's own "
                    "order kept)")
        ->transform(apsp::cli::word_of<CutNumbering>(
            {{"breadth-first", CutNumbering::breadth_first}, {"original", CutNumbering::original}}))
        ->default_str("breadth-first");
    cut->add_option("--from-coordinates", o.from_coordinates,
                    "the network's coordinates file (\"v ID X Y\" lines), to write the piece's")
        ->check(readable_file());
    add_coordinates_option(*cut, c->files,
                           "with --from-coordinates: also write the piece's coordinates file");
    add_output_option(*cut, c->files.output);
    cut->callback([c, &tool] {
        const CutOptions& o = c->options;
        tool.output = c->files.output;
        // count() tells whether --coordinates appeared on the command line at all, even with an
        // empty name, which check_network_files then refuses.
        const bool writes_points = c->files.coordinates_option->count() > 0;
        // Equal when exactly one of the two is given: coordinates asked for without
        // --from-coordinates, or --from-coordinates without a file to write the piece's points to.
        if (writes_points == o.from_coordinates.empty()) {
            throw std::invalid_argument(
                "--coordinates and --from-coordinates go together: the piece's points are "
                "taken from the network's");
        }
        // All name checks come before cut_network, which reads the whole input file, so a bad
        // command line costs no reading.
        check_network_files(c->files);
        // A piece written over the network or the points it is cut from would lose them.
        apsp::cli::check_distinct_outputs({{"--from", o.from},
                                           {"--from-coordinates", o.from_coordinates},
                                           {"-o", c->files.output},
                                           {"--coordinates", c->files.coordinates}});
        // Progress and warnings go to standard error, so they never mix with a network written to
        // standard output.
        const Cut made = cut_network(o, std::cerr);
        const std::vector<std::string> comments = cut_comments(o, made);
        std::ostringstream network;
        write_network(network, made.network, comments);
        write_network_files(
            c->files, network.str(),
            c->files.coordinates.empty() ? std::string() : cut_coordinates_text(made, comments));
        // The summary is printed only after the files were written, since a failed write throws
        // first.
        std::cerr << cut_summary(o, made) << '\n';
    });
}

}  // namespace apsp::gen::cli

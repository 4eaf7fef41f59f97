// `apsp-gen road`: a road-like network, and with --coordinates its points.
#include "tools/gen/road.h"

#include <memory>
#include <sstream>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

void add_road_command(CLI::App& app, Tool& tool) {
    struct RoadCommand {
        RoadOptions options;
        NetworkFiles files;
    };
    auto c = std::make_shared<RoadCommand>();
    // The option ranges below are enforced while parsing; the help texts describe what
    // make_road_network does with them.
    CLI::App* road = app.add_subcommand(
        "road",
        "a road-like network: points in the plane at one per 100 x 100 units, uniform or in "
        "towns, joined by the relative-neighbourhood graph and a few longer links, every road "
        "both ways unless --one-way says otherwise (2.3-3.0 arcs per node when all are), "
        "optionally with dead ends, weights from length or travel time; strongly connected, "
        "and refused if a distance could reach 9999999");
    road->add_option("-n,--nodes", c->options.nodes, "number of nodes")
        ->required()
        ->transform(apsp::cli::integer_in(1, INT32_MAX));
    // Bounded by max_towns here; the one-town-per-16-nodes limit in the help is not part of this
    // parse check.
    road->add_option("--towns", c->options.towns,
                     "0: points drawn uniformly; T: 4 in 5 points in T towns of Zipf-like sizes, "
                     "each linked to its two nearest towns; at most one town per 16 nodes, "
                     "the spurs of --dead-ends not counted")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, max_towns));
    road->add_option("--metric", c->options.metric,
                     "distance: the length rounded up; time: 6 x length / speed class (1 on "
                     "roads under 150 units, 2 on longer ones, 3 on the long links)")
        ->transform(apsp::cli::word_of<RoadMetric>(
            {{"distance", RoadMetric::distance}, {"time", RoadMetric::time}}))
        ->default_str("distance");
    road->add_option("--seed", c->options.seed, "seed of the random draws")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, UINT64_MAX));
    // A percentage, 0..100; 0 keeps every road two-way.
    road->add_option("--one-way", c->options.one_way,
                     "percent of the roads (bridges excepted) made one-way, each in the direction "
                     "a depth-first search from node 1 gives it, so that every node still reaches "
                     "every other")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, 100));
    // Per the help text, a length of 150 with --scale 50 becomes 75, and a length of 1 with
    // --scale 10 becomes 1 (0.1 rounded up).
    road->add_option("--scale", c->options.scale,
                     "lengths times S/100 (rounded up, at least 1) before they become weights")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(1, 1000000));
    road->add_option("--dead-ends", c->options.dead_ends,
                     "percent of the nodes made dead ends: spurs, each joined by one two-way road "
                     "to a node of degree 2 of the network the other nodes make, at a point near "
                     "it; the nodes are then numbered cell by cell again")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, max_dead_ends));
    add_coordinates_option(*road, c->files,
                           "also write the coordinates file (a \"v ID X Y\" line per node)");
    add_output_option(*road, c->files.output);
    road->callback([c, &tool] {
        // tool.output is set before any check so main can name the file if writing fails.
        tool.output = c->files.output;
        // The file names are checked before make_road_network, so a refused pair costs no
        // generation.
        check_network_files(c->files);
        const RoadNetwork made = make_road_network(c->options);
        // One made-by line heads both files, so a coordinates file can be matched to its network.
        const std::vector<std::string> made_by = {"made by: " + describe_road(c->options)};
        std::ostringstream network;
        write_road_network(network, made, made_by);
        // Stays empty when no coordinates file is named; write_network_files then writes the
        // network alone.
        std::ostringstream coordinates;
        if (!c->files.coordinates.empty()) {
            write_road_coordinates(coordinates, made, made_by);
        }
        // Both texts are complete in memory before either file is touched, so the pair is written
        // together or not at all.
        write_network_files(c->files, network.str(), coordinates.str());
    });
}

}  // namespace apsp::gen::cli

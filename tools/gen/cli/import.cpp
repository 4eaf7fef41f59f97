// `apsp-gen import`: a road network from a GeoJSON file, and with --coordinates its points.
#include "tools/gen/import.h"

#include <iostream>
#include <memory>
#include <sstream>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

namespace {

// Joins the class names with single spaces and no leading space: names a, b, c give "a b c"; an
// empty list gives an empty string.
std::string drivable_list() {
    std::string list;
    for (const std::string& name : drivable_classes()) {
        list += (list.empty() ? "" : " ") + name;
    }
    return list;
}

}  // namespace

void add_import_command(CLI::App& app, Tool& tool) {
    struct ImportCommand {
        ImportOptions options;
        NetworkFiles files;
    };
    auto c = std::make_shared<ImportCommand>();
    CLI::App* import = app.add_subcommand(
        "import",
        "a road network from a GeoJSON FeatureCollection of LineStrings (an OpenStreetMap "
        "export): nodes where ways meet or end, inner points folded into the arcs, both "
        "directions unless oneway is yes, 1 or true (-1: against the way), nodes numbered in "
        "the order their points first occur in the file");
    import->add_option("file", c->options.input, "the GeoJSON file")
        ->required()
        ->check(readable_file());
    import
        ->add_option("--highway", c->options.highway,
                     "the classes kept: all, drivable (" + drivable_list() +
                         "), or class names separated by commas")
        ->capture_default_str();
    import
        ->add_option("--metric", c->options.metric,
                     "distance: metres along the way (haversine, rounded, at least 1); time: "
                     "seconds at the class's speed in km/h (" +
                         speed_table_text() + "), rounded, at least 1")
        ->transform(apsp::cli::word_of<ImportMetric>({{"distance", ImportMetric::distance},
                                                      { "time",
                                                        ImportMetric::time }}))
        ->default_str("distance");
    import
        ->add_option("--component", c->options.component,
                     "largest: only the largest strongly connected component, renumbered 1..n "
                     "in the same order; all: every node")
        ->transform(apsp::cli::word_of<ImportComponent>({{"largest", ImportComponent::largest},
                                                         { "all",
                                                           ImportComponent::all }}))
        ->default_str("largest");
    import->add_flag("--keep-points", c->options.keep_points,
                     "make every point a node instead of folding the inner ones into arcs");
    // The option's handle is stored in c->files, which check_network_files uses to tell whether
    // --coordinates was given.
    add_coordinates_option(*import, c->files,
                           "also write the coordinates file (a \"v ID X Y\" line per node, "
                           "longitude and latitude in millionths of a degree)");
    add_output_option(*import, c->files.output);
    import->callback([c, &tool] {
        // Set first so that main can name the network file when writing fails.
        tool.output = c->files.output;
    // The names are checked before the GeoJSON is read, so a refused pair costs no parsing.
    check_network_files(c->files);
    const ImportedNetwork imported = import_geojson(c->options);
    const std::vector<std::string> made_by = import_comments(c->options, imported);
    // The network is rendered into memory so that it and the coordinates can be written as one set
    // by write_network_files.
    std::ostringstream network;
    write_network(network, imported.network, made_by);
    write_network_files(
        c->files, network.str(),
        c->files.coordinates.empty() ? std::string() : import_coordinates_text(imported, made_by));
    // The summary goes to standard error after the files were written, so it never enters a
    // network sent to standard output.
    std::cerr << import_summary(c->options, imported) << '\n';
});
}  // namespace apsp::gen::cli

}  // namespace apsp::gen::cli

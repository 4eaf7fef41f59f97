// Importing a road network drawn as GeoJSON (a FeatureCollection of LineStrings, as
// OpenStreetMap exports give it) into the problem/arc line format.
//
// Ways: every LineString feature whose `highway` property is one of the chosen classes.
// Polygons (areas such as squares) and every other geometry are skipped and counted.
//
// Nodes: the points where ways meet or end. A point is one node however many ways pass
// through it (points are the same when both coordinates are the same numbers). The first and
// last point of a way, and every point that occurs more than once among the kept ways, is a
// node; the other points inside a way are folded into the arc that passes them, their length
// kept. With keep_points every point is a node.
//
// Arcs: along each way from node to node, both directions, or with `oneway` yes, 1 or true
// only along the way, with -1 only against it. Weight: the way's length between the two
// nodes in metres (the haversine distance on a sphere of radius 6371008.8 m, summed over the
// segments, rounded, at least 1), or with the time metric the seconds it takes at the speed of
// the way's class (highway_speed_kmh, rounded, at least 1). A way that comes back to its
// start without a node in between gives no arc; of parallel arcs (two ways between the same
// two nodes, the same direction) the lightest is kept.
//
// Numbering: nodes are numbered in the order their point first occurs among the kept ways
// (features in file order, points along the way). With the largest component (the default)
// only the largest strongly connected component stays (of equal ones the one whose first
// node comes first), numbered 1..n in that same order. Arc lines come ordered by tail and
// head.
//
// Coordinates file: "p aux sp co n", then "v ID X Y" per node with X the longitude and Y the
// latitude in millionths of a degree, rounded (negative west and south).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gen/network_gen.h"

namespace apsp::gen {

enum class ImportMetric { distance, time };
enum class ImportComponent { largest, all };

struct ImportOptions {
    std::string input;                 // the GeoJSON file
    std::string highway = "drivable";  // all, drivable, or classes separated by commas
    ImportMetric metric = ImportMetric::distance;
    ImportComponent component = ImportComponent::largest;
    bool keep_points = false;
};

// The classes `drivable` stands for: the motor roads and their links, residential, service,
// living_street and unclassified.
const std::vector<std::string>& drivable_classes();

// The speed of a highway class for the time metric, in km/h; 5 for a class not listed.
int highway_speed_kmh(const std::string& highway_class);

// The speed table as one line of text, for the help.
std::string speed_table_text();

struct ImportedNetwork {
    GeneratedNetwork network;
    std::vector<std::int32_t> longitude;  // node v's in millionths of a degree at [v - 1]
    std::vector<std::int32_t> latitude;
    std::string timestamp;          // the document's `timestamp`, if it has one (printable)
    std::int64_t features = 0;      // features read
    std::int64_t polygons = 0;      // Polygon and MultiPolygon features skipped
    std::int64_t other_shapes = 0;  // other geometries (points, null, ...) skipped
    std::int64_t ways = 0;          // LineStrings of the chosen classes kept
    std::int32_t all_nodes = 0;     // nodes before the component was chosen
    double metres = 0;              // length of the kept ways
};

// Throws std::runtime_error with a one-line reason when the file cannot be read, is not JSON,
// is not a GeoJSON FeatureCollection, holds a LineString whose coordinates are not positions
// in range (longitude -180..180, latitude -90..90), when the highway list is bad, or when no
// arc results.
ImportedNetwork import_geojson(const ImportOptions& options);

// The apsp-gen command line that makes the same network.
std::string describe_import(const ImportOptions& options);

// The comment lines of both files: the command and the data's source with its attribution.
std::vector<std::string> import_comments(const ImportOptions& options,
                                         const ImportedNetwork& imported);

// The coordinates file.
std::string import_coordinates_text(const ImportedNetwork& imported,
                                    const std::vector<std::string>& comments);

// One line for standard error: features read, what was skipped, ways kept, nodes, arcs,
// total length.
std::string import_summary(const ImportOptions& options, const ImportedNetwork& imported);

}  // namespace apsp::gen

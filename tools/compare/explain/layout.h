// Where each node of a network is drawn: at the coordinates of a `.co` file (the "v ID X Y"
// lines `apsp-gen road --coordinates` writes), at its row and column when the network's
// made-by line says it is an apsp-gen grid, or nowhere (the pictures then chart the nodes
// sorted by scans).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace apsp::compare::explain {

struct Layout {
    enum class Kind { none, grid, points };
    Kind kind = Kind::none;
    std::int32_t rows = 0;  // grid only
    std::int32_t cols = 0;
    std::vector<double> x;  // index 0..n; grid: the column 1..cols
    std::vector<double> y;  // grid: the row 1..rows
    std::string origin;     // how the layout was found, for explain.md (sketch_layout: how
                            // the nodes are drawn)
};

// The largest coordinate a drawing takes, either sign: a span of two such numbers still
// subtracts without overflow, and a drawing's scale stays a number (coordinates in metres or
// millionths of a degree are far inside it).
inline constexpr double coordinate_bound = 1e15;

// Reads a coordinates file for a network of n nodes: comment lines ("c ..."), blank lines,
// one "p aux sp co N" line with N = n, then one "v ID X Y" line for every node 1..n.
// Throws InputError naming the file and line for a count that does not match, an unknown or
// repeated node, a number that does not read or lies beyond coordinate_bound, a node without
// coordinates, or a line of another kind; naming the file for one that is not a regular file
// (a FIFO is refused, not waited on).
Layout read_coordinates(const std::string& path, std::int32_t n);

// The factor by which a map's x is drawn so that it keeps its shape: for coordinates in
// degrees or in millionths of a degree (every x within -180..180 and y within -90..90
// degrees, spanning less than 10 degrees: longitude and latitude, as apsp-gen import
// writes them) the cosine of the middle latitude, when that is below 0.99; otherwise 1.
double longitude_scale(const Layout& layout);

// The layout as drawn: a points layout's x multiplied by longitude_scale.
Layout drawn_layout(const Layout& layout);

// Networks up to this many nodes are drawn with each node's number and each arc's weight,
// and without coordinates they are spread by sketch_layout.
inline constexpr std::int32_t sketch_nodes = 30;

// The places of a network without coordinates, as the page and the pictures draw it (a
// points layout, centred on 0,0, y upwards). Up to sketch_nodes nodes are spread so that the
// distance between two nodes in the drawing is close to the number of arcs between them,
// arcs taken either way (a classical scaling of those distances, then refined by stress
// majorization): nodes few arcs apart stand close and no two stand on one spot. More nodes
// stand on a circle of radius 1, clockwise from the top in node order.
Layout sketch_layout(std::int32_t n, const std::vector<Arc>& arcs);

// The grid layout when the network file's comment lines before its problem line hold
// "made by: apsp-gen grid --rows R --cols C" with R x C = n; a layout of Kind::none
// otherwise. Node v lies in row (v - 1) / C + 1, column (v - 1) % C + 1.
Layout grid_layout(const std::string& network_path, std::int32_t n);

}  // namespace apsp::compare::explain

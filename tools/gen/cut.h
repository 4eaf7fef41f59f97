// Cutting a study-sized piece out of a large network: the sub-network induced by the first K
// nodes that a breadth-first search from a centre node reaches.
//
// The search follows arcs in either direction; a node's neighbours are taken in the file
// order of the arcs that join them to it. The K nodes are renumbered 1..K in the order they
// were reached (the centre becomes node 1), and every arc whose tail and head are both among
// them is kept, in file order, with its weight; parallel arcs and self-loops stay. The file
// is read once as a stream, plain or gzip-compressed; memory grows with the network (about
// 20 bytes per arc and 12 per node), not with the file's size in bytes, and a network whose
// problem line asks for more than fits is refused before anything is taken.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/gen/network_gen.h"

namespace apsp::gen {

struct CutOptions {
    std::string from;         // the network file, plain or .gz
    std::int32_t nodes = 0;   // K
    std::int32_t center = 1;  // the node the search starts from
    std::string coordinates;  // the network's coordinates file ("v ID X Y" lines), or empty
};

// Throws std::runtime_error with a one-line reason when the file cannot be read, has no
// problem line, names a node outside 1..n, or when the centre, K or the result does not fit
// (centre outside 1..n, K above n, fewer than K nodes reachable, no arc among the K nodes).
// For files of at least a million arc lines, progress lines go to `progress`.
struct Cut {
    GeneratedNetwork network;
    std::int32_t whole_n = 0;            // n of the file it was cut from
    std::int64_t whole_arc_lines = 0;    // and its arc lines
    std::vector<std::int32_t> original;  // index 1..K: the node's number in the file
};
Cut cut_network(const CutOptions& options, std::ostream& progress);

// The coordinates of the cut's nodes 1..K, taken from options.coordinates (the whole
// network's "p aux sp co N" and "v ID X Y" lines, each X and Y kept as written), after the
// comment lines. Throws std::runtime_error naming the file and line for a count that is not
// the network's n, a line of another kind, or a node of the cut without coordinates.
std::string cut_coordinates_text(const CutOptions& options, const Cut& cut,
                                 const std::vector<std::string>& comments);

// The comment lines of a cut: the apsp-gen command line that makes it again, and the size of
// the network it was cut from.
std::vector<std::string> cut_comments(const CutOptions& options, const Cut& cut);

}  // namespace apsp::gen

// Cutting a study-sized piece of K nodes out of a large network around a centre node.
//
// Two kinds of piece. Both start from a breadth-first search from the centre that follows arcs
// in either direction, a node's neighbours taken in the file order of the arcs that join them
// to it (the search order).
// - strong (the default): a strongly connected piece, so that every ordered pair of its nodes
//   has a path. The region of the first k nodes in search order grows until the nodes that
//   both reach the centre and are reached from it inside the region (the centre's strongly
//   connected part) number at least K; while they are more than K, the nodes farthest in
//   search order are left out one by one wherever the rest stays strongly connected (a node
//   whose leaving takes others with it is left out when at least K stay).
// - breadth-first: the first K nodes in search order, whether they reach each other or not.
// The K nodes are renumbered 1..K in search order (the centre becomes node 1), or with
// `--numbering original` in the order of their numbers in the file, and every arc
// whose tail and head are both among them is kept, in file order, with its weight; parallel
// arcs and self-loops stay. The file is read once as a stream, plain or gzip-compressed;
// memory grows with the network (about 28 bytes per arc and 44 per node for a strongly
// connected piece, 20 and 12 for a breadth-first one), not with the file's
// size in bytes, and a network whose problem line asks for more than fits is refused before
// anything is taken.
//
// The centre is a given node, or drawn from a seed: junctions drawn uniformly at random
// (std::mt19937_64 through uniform_below) are accepted in turn when their piece of K nodes
// can be cut and they lie at least center_spacing hops (arcs followed either way) from every
// centre accepted before; draw I is the I-th centre accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/gen/network_gen.h"

namespace apsp::gen {

enum class CutMode { strong, breadth_first };
// How the piece's nodes are numbered 1..K: in search order (the centre is node 1), or in the
// order of their numbers in the file (a piece keeps the network's own numbering). Floyd-
// Warshall's time depends on it (docs/real-roads.md); the searches' hardly.
enum class CutNumbering { breadth_first, original };

// The fewest hops between two drawn centres.
inline constexpr std::int32_t center_spacing = 20;
// Draws tried before the centres drawn from a seed are given up.
inline constexpr std::int32_t most_center_draws = 1000;

struct CutOptions {
    std::string from;         // the network file, plain or .gz
    std::int32_t nodes = 0;   // K
    std::int64_t center = 1;  // the node the search starts from, unless drawn (1..n)
    CutMode mode = CutMode::strong;
    CutNumbering numbering = CutNumbering::breadth_first;
    std::optional<std::uint64_t> center_seed;  // set: the centre is drawn
    std::int32_t center_draw = 1;              // which accepted draw
    std::string from_coordinates;              // the network's coordinates file, if any
};

// Throws std::runtime_error with a one-line reason when the file cannot be read, has no
// problem line, names a node outside 1..n, or when the centre, K or the result does not fit
// (centre outside 1..n, K above n, fewer than K nodes reachable, a strongly connected part
// smaller than K or none of exactly K, no arc among the K nodes, fewer drawn centres than
// asked), or when the coordinates file does not hold one point per node of the network.
// For files of at least a million arc lines, progress lines go to `progress`, and so does a
// warning naming the first arc line read otherwise than written (a minus sign or a decimal
// part, which the reader drops: tools/read_as_written.h).
struct Cut {
    GeneratedNetwork network;
    std::int32_t whole_n = 0;              // n of the file it was cut from
    std::int64_t whole_arc_lines = 0;      // and its arc lines
    std::int32_t center = 0;               // the centre used
    std::vector<std::string> sources;      // the file's "source: ..." comments, without "c "
    std::vector<std::int32_t> original;    // original[v - 1]: node v's number in the file
    double pairs_reached = -1;             // share of ordered pairs with a path; -1: not counted
    std::vector<std::string> coordinates;  // "v ID X Y" lines of the piece, with --from-coordinates
};
Cut cut_network(const CutOptions& options, std::ostream& progress);

// The comment lines of a cut: the apsp-gen command line that makes it again, what the piece
// is and the size of the network it was cut from, then the file's source lines.
std::vector<std::string> cut_comments(const CutOptions& options, const Cut& cut);

// The coordinates file of the piece (the comments, "p aux sp co K", a "v" line per node).
std::string cut_coordinates_text(const Cut& cut, const std::vector<std::string>& comments);

// The line said on standard error: the piece's size, centre and share of pairs reached.
std::string cut_summary(const CutOptions& options, const Cut& cut);

}  // namespace apsp::gen

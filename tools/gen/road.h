// Road-like networks: points in the plane joined by roads between geometric neighbours.
//
// The points lie on an integer square whose side L is the smallest with L^2 >= 10000 n, so a
// node has on average 100 x 100 units of plane to itself whatever n is: arc weights keep their
// range as n grows and path lengths grow like sqrt(n), as on a road map. They are drawn
// uniformly, or (with towns) 4 in 5 of them around town centres of Zipf-like sizes and the
// rest uniformly over the countryside.
//
// The roads are the relative-neighbourhood graph of the points (p and q are joined when no
// third point is nearer to both of them than they are to each other), tested among the 10
// nearest points of each point found through a grid of square cells; a few longer links
// (one per 32 nodes, to the node nearest a point up to 600 units away, and with towns from
// each town to its two nearest towns) make bypasses and highways. Components left apart are
// joined by the shortest road found between them, so every node reaches every other. Every
// road becomes two arcs, one each way, with the same weight, except with --one-way P: a
// depth-first search from node 1 (neighbours in increasing order) orients every road, those
// it walks away from node 1 and the others back towards it, and each road that is not a
// bridge (the only road between two parts) becomes one-way in that direction with
// probability P % (one draw per road, in the order of a then b, after every other draw).
// Every node still reaches every other: a depth-first orientation of a network without
// bridges is strongly connected, and the bridges keep both directions.
//
// Weights: the Euclidean length rounded up (at least 1) and scaled by --scale S (times S/100,
// rounded up, at least 1), or with the time metric that length times 6 divided by the road's
// speed class, rounded up: 1 on roads shorter than 150 units, 2 on longer ones, 3 on the long
// links. Before writing, the generator runs a shortest-path search from node 1 and one to
// it; no distance is above the largest distance to node 1 plus the largest from it (twice
// the largest from it when every road goes both ways), and a network on which that bound
// reaches 9999999 is refused.
//
// Dead ends: with --dead-ends P, round(n P / 100) of the n nodes are spurs, and the network
// above (the base) is made of the other nodes: it is the network, square side included, that
// --nodes n - round(n P / 100) gives, before it is numbered again. Each spur is a new point
// joined by one two-way road to a host drawn uniformly among the base's nodes of degree 2
// (distinct neighbours, arcs followed either way; a host may take several spurs), or among all
// the base's nodes when none has degree 2. Why degree 2: the relative-neighbourhood roads leave
// 44-45 % of the nodes with degree 2 and 3-6 % dead ends, where a real city's pieces have
// 16-21 % and 27-29 %. A spur on a degree-2 host turns a chain node into a junction, so the
// degree-2 share comes down as the dead ends go up (15-18 % at P = 24, and 41-48 % of degree 3
// against the city's 44-48 %). Hosts drawn once each would leave 8-11 % of degree 2; hosts
// drawn among all nodes 23-26 %, and only a third of the nodes of degree 3. The spur's point is
// drawn uniformly in a disc around its host whose radius is drawn uniformly in 1..250 units (a
// point outside the disc, on the host or off the square is drawn again): spur lengths fall off
// linearly up to 250, median 73, near the roads' 74-80, as the city's dead-end arcs are about
// as long as its other arcs. A spur's road weighs what any road of its length weighs (not a
// long link). The spurs' draws come after all of the base's, the one-way draws included. Spurs
// are never one-way and are bridges, so every node still reaches every other. Then all nodes
// are numbered again cell by cell as below, the base's nodes before the spurs within a cell,
// and the distance bound is taken on the final network.
//
// Nodes are numbered cell by cell (rows of cells from the bottom, cells from the left, a
// point's draw order within a cell), so nodes near in number are near in the plane. Arc
// lines come ordered by tail and head. The same options give the same bytes on every machine:
// every draw comes from std::mt19937_64 through uniform_below, and the geometry is integer
// arithmetic.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace apsp::gen {

enum class RoadMetric { distance, time };

struct RoadOptions {
    std::int32_t nodes = 0;
    std::int32_t towns = 0;  // 0: points drawn uniformly
    RoadMetric metric = RoadMetric::distance;
    std::uint64_t seed = 1;
    // Percent of the roads (bridges excepted) that carry one direction only; 0: every road
    // goes both ways, the same bytes as without the option.
    std::int32_t one_way = 0;
    // Every length is multiplied by scale / 100 (rounded up, at least 1) before it becomes a
    // weight; 100 keeps the plane's units.
    std::int32_t scale = 100;
    // Percent of the n nodes that are spurs, dead ends joined to the rest by one two-way road;
    // 0: none, the same bytes as without the option.
    std::int32_t dead_ends = 0;
};

// The side of the square cells the nodes are numbered by, in units of the plane.
inline constexpr std::int32_t road_cell_side = 128;

// The largest --dead-ends accepted.
inline constexpr std::int32_t max_dead_ends = 90;

// The largest --towns accepted; it is also at most one town per 16 nodes of the base (the
// nodes that are not spurs).
inline constexpr std::int32_t max_towns = 10000;

struct RoadPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One road: nodes a < b (1-based), the weight of each of its arcs, and its directions.
struct Road {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t weight = 0;
    std::int32_t one_way = 0;  // 0: both directions; 1: a -> b only; -1: b -> a only
};

struct RoadNetwork {
    std::int32_t side = 0;            // L: coordinates lie in 0..L-1
    std::vector<RoadPoint> points;    // points[v - 1] is node v's
    std::vector<Road> roads;          // ordered by a, then b
    std::int64_t distance_bound = 0;  // the largest distance to node 1 plus the largest from it
};

// Throws std::invalid_argument naming the option when the options cannot be met, and
// std::runtime_error when memory runs out or the distance bound reaches 9999999.
RoadNetwork make_road_network(const RoadOptions& options);

// The apsp-gen command line that makes the same network.
std::string describe_road(const RoadOptions& options);

// The network file: comment lines, the problem line, two arc lines per road ordered by tail
// and head.
void write_road_network(std::ostream& out, const RoadNetwork& network,
                        const std::vector<std::string>& comments);

// The coordinates file: comment lines, "p aux sp co n", then "v ID X Y" for nodes 1..n.
void write_road_coordinates(std::ostream& out, const RoadNetwork& network,
                            const std::vector<std::string>& comments);

}  // namespace apsp::gen

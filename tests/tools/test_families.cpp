// apsp-gen road, lifo-hard and fifo-hard: the road-like networks' determinism, degree,
// connectivity and symmetry, their coordinates file and their cut, and the exact work of the
// real programs on the worst cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <stdexcept>

#include "harness/reader.h"
#include "tests/tools/tool_test_support.h"
#include "tools/file_digest.h"
#include "tools/gen/road.h"
#include "tools/gen/worst_case.h"

namespace apsp::tool_tests {
namespace {

using gen::RoadMetric;
using gen::RoadOptions;

// Fills only the four fields the tests vary; every other field keeps RoadOptions' own default,
// which is why one_way, scale and dead_ends are set afterwards by the tests that need them.
RoadOptions road(std::int32_t nodes, std::int32_t towns, RoadMetric metric, std::uint64_t seed) {
    RoadOptions o;
    o.nodes = nodes;
    o.towns = towns;
    o.metric = metric;
    o.seed = seed;
    return o;
}

// Renders the network the same way the tool writes it, headed by the "made by" comment built from
// describe_road, so tests can compare whole outputs byte for byte and feed the same text to
// read_back.
std::string network_text(const RoadOptions& o) {
    std::ostringstream out;
    gen::write_road_network(out, gen::make_road_network(o), {"made by: " + gen::describe_road(o)});
    return out.str();
}

// Distances from `source` by Dijkstra's method on the arcs as read.
std::vector<std::int64_t> distances_from(const ReadBack& network, std::int32_t source) {
    // Adjacency lists indexed by tail node; nodes are numbered from 1, so there are n + 1 slots
    // and slot 0 stays empty.
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> out(
        static_cast<std::size_t>(network.problem.n) + 1);
    for (const Arc& arc : network.arcs) {
        out[static_cast<std::size_t>(arc.tail)].push_back({arc.head, arc.weight});
    }
    // INT64_MAX marks a node not yet reached, and callers test for it to find unreachable nodes;
    // slot 0 also keeps it, which is why callers start max_element at begin() + 1.
    std::vector<std::int64_t> label(out.size(), INT64_MAX);
    using Entry = std::pair<std::int64_t, std::int32_t>;
    // Min-heap on (distance, node) through std::greater; entries are never decreased in place, a
    // shorter one is pushed instead and the old one is left behind.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    label[static_cast<std::size_t>(source)] = 0;
    heap.push({0, source});
    while (!heap.empty()) {
        const auto [d, u] = heap.top();
        heap.pop();
        // Skips stale entries: an entry whose distance no longer equals the node's label was
        // superseded by a shorter one pushed later, so its arcs were or will be relaxed from the
        // better value.
        if (d == label[static_cast<std::size_t>(u)]) {
            for (const auto& [v, w] : out[static_cast<std::size_t>(u)]) {
                if (d + w < label[static_cast<std::size_t>(v)]) {
                    label[static_cast<std::size_t>(v)] = d + w;
                    heap.push({d + w, v});
                }
            }
        }
    }
    return label;
}

// Checks a road-like network as read back: no self-loop or repeated arc, every arc's reverse
// present with the same weight, every node reached from node 1 (so, with the reverses, every
// node from every node) and no distance above `bound`.
void expect_road_shape(const ReadBack& network, std::int64_t bound) {
    // Keyed by the ordered pair (tail, head), so a second arc between the same ordered pair fails
    // the insert and is reported as repeated.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> weight;
    for (const Arc& arc : network.arcs) {
        EXPECT_NE(arc.tail, arc.head);
        EXPECT_GE(arc.weight, 1);
        EXPECT_TRUE(weight.insert({{arc.tail, arc.head}, arc.weight}).second)
            << "repeated arc " << arc.tail << "->" << arc.head;
    }
    // Each ordered pair must find its reverse with the same weight; the ASSERT returns only from
    // this helper on the first missing reverse, so the distance checks below are then skipped.
    for (const auto& [ends, w] : weight) {
        const auto reverse = weight.find({ends.second, ends.first});
        ASSERT_NE(reverse, weight.end()) << "no reverse of " << ends.first << "->" << ends.second;
        EXPECT_EQ(reverse->second, w);
    }
    // Sources are the first, middle and last node, e.g. 1, 2501 and 5000 for n = 5000; node 1
    // alone gives the connectivity argument in the comment above, the other two add more starting
    // points for the bound.
    for (const std::int32_t source : {1, network.problem.n / 2 + 1, network.problem.n}) {
        const std::vector<std::int64_t> d = distances_from(network, source);
        const std::int64_t largest = *std::max_element(d.begin() + 1, d.end());
        EXPECT_LT(largest, INT64_MAX) << "a node is not reached from " << source;
        EXPECT_LE(largest, bound) << "from " << source;
    }
}

// The two-node case shows that even a single road still depends on the seed.
TEST(RoadNetwork, SameOptionsGiveTheSameBytesAndTheSeedChangesThem) {
    const RoadOptions cases[] = {road(3000, 0, RoadMetric::distance, 1),
                                 road(3000, 12, RoadMetric::time, 7),
                                 road(2, 0, RoadMetric::time, 4)};
    for (const RoadOptions& o : cases) {
        SCOPED_TRACE(gen::describe_road(o));
        const std::string first = network_text(o);
        EXPECT_EQ(first, network_text(o));
        RoadOptions reseeded = o;
        reseeded.seed += 1;
        EXPECT_NE(first, network_text(reseeded));
    }
}

// Two arcs per two-way road, so 2.3 to 3.0 arcs per node means about 1.15 to 1.5 roads per node.
TEST(RoadNetwork, SparseSymmetricConnectedAndBelowTheDistanceBound) {
    const RoadOptions cases[] = {
        road(5000, 0, RoadMetric::distance, 1),   road(5000, 0, RoadMetric::time, 2),
        road(5000, 25, RoadMetric::distance, 3),  road(5000, 3, RoadMetric::time, 4),
        road(4000, 250, RoadMetric::distance, 5),  // the most towns allowed: n/16
    };
    for (const RoadOptions& o : cases) {
        SCOPED_TRACE(gen::describe_road(o));
        const gen::RoadNetwork made = gen::make_road_network(o);
        const ReadBack back = read_back(network_text(o));
        ASSERT_EQ(back.problem.n, o.nodes);
        // The count in the problem line must match the arcs actually read.
        ASSERT_EQ(back.problem.m, static_cast<std::int32_t>(back.arcs.size()));
        const double per_node = static_cast<double>(back.arcs.size()) / o.nodes;
        EXPECT_GE(per_node, 2.3);
        EXPECT_LE(per_node, 3.0);
        // Arcs must come sorted by tail, then by head.
        EXPECT_TRUE(
            std::is_sorted(back.arcs.begin(), back.arcs.end(), [](const Arc& a, const Arc& b) {
                return a.tail != b.tail ? a.tail < b.tail : a.head < b.head;
            }));
        // The bound must be finite, below INF; expect_road_shape then holds every shortest
        // distance from its three sources to it.
        EXPECT_LT(made.distance_bound, INF);
        expect_road_shape(back, made.distance_bound);
        for (const gen::RoadPoint& p : made.points) {
            EXPECT_TRUE(p.x >= 0 && p.x < made.side && p.y >= 0 && p.y < made.side);
        }
    }
}

// One-way roads: the share asked for of the roads that are not bridges carries one arc, and
// every node still reaches every other within the distance bound; scaled lengths are the
// plain ones times S/100, rounded up.
TEST(RoadNetwork, OneWayRoadsKeepEveryPairReachableAndScaledLengthsFollowTheScale) {
    // One case per share of one-way roads, each with the range the measured share must fall in.
    struct Case {
        std::int32_t one_way;
        std::int32_t scale;
        double low, high;  // the share of roads with one arc
    };
    // 26 % with lengths scaled to 57 %; 100 %, whose measured share can stay below 1 because
    // bridges keep both arcs; and 0 %, which must give no one-way road at all.
    const Case cases[] = {{26, 57, 0.20, 0.32}, {100, 100, 0.85, 1.0}, {0, 57, 0.0, 0.0}};
    // Same nodes and seed with default one_way and scale: its weights give each road's unscaled
    // length, and both directions are present, so the (min, max) lookup below always finds a road
    // of the plain network.
    const RoadOptions plain = road(5000, 0, RoadMetric::distance, 3);
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> plain_weight;
    for (const Arc& arc : read_back(network_text(plain)).arcs) {
        plain_weight[{arc.tail, arc.head}] = arc.weight;
    }
    for (const Case& c : cases) {
        RoadOptions o = plain;
        o.one_way = c.one_way;
        o.scale = c.scale;
        SCOPED_TRACE(gen::describe_road(o));
        const gen::RoadNetwork made = gen::make_road_network(o);
        const ReadBack back = read_back(network_text(o));
        ASSERT_EQ(back.problem.m, static_cast<std::int32_t>(back.arcs.size()));
        std::set<std::pair<std::int32_t, std::int32_t>> arcs;
        for (const Arc& arc : back.arcs) {
            arcs.insert({arc.tail, arc.head});
            const std::int32_t length =
                plain_weight.at({std::min(arc.tail, arc.head), std::max(arc.tail, arc.head)});
            // Ceiling of length × scale / 100, at least 1; e.g. length 10 at scale 57 gives (570 +
            // 99) / 100 = 6. The lookup also proves every arc, in whichever direction, lies on a
            // road of the plain network.
            EXPECT_EQ(arc.weight, std::max((length * c.scale + 99) / 100, 1));
        }
        // Counts ordered arcs without a reverse; each one-way road contributes exactly one such
        // arc.
        std::size_t one_arc = 0;
        for (const auto& [tail, head] : arcs) {
            one_arc += arcs.count({head, tail}) == 0 ? 1 : 0;
        }
        // Two-way roads give two arcs and one-way roads one, so adding one_arc to the arc count
        // and halving gives the roads; e.g. 10 arcs of which 2 are one-way: (10 + 2) / 2 = 6
        // roads, 4 two-way and 2 one-way.
        const double roads = static_cast<double>(arcs.size() + one_arc) / 2;
        EXPECT_GE(static_cast<double>(one_arc) / roads, c.low);
        EXPECT_LE(static_cast<double>(one_arc) / roads, c.high);
        // One-way arcs break the symmetry expect_road_shape relies on, so reachability and the
        // bound are checked here directly from three sources.
        for (const std::int32_t source : {1, 2500, 5000}) {
            const std::vector<std::int64_t> d = distances_from(back, source);
            const std::int64_t largest = *std::max_element(d.begin() + 1, d.end());
            EXPECT_LT(largest, INT64_MAX) << "a node is not reached from " << source;
            EXPECT_LE(largest, made.distance_bound) << "from " << source;
        }
    }
}

// Each node's distinct neighbours, arcs followed either way (index 0 unused).
std::vector<std::set<std::int32_t>> neighbours_of(const ReadBack& network) {
    // Both ends of every arc are recorded and the sets drop duplicates, so a two-way road counts
    // as one neighbour and a dead end is a node with exactly one.
    std::vector<std::set<std::int32_t>> near(static_cast<std::size_t>(network.problem.n) + 1);
    for (const Arc& arc : network.arcs) {
        near[static_cast<std::size_t>(arc.tail)].insert(arc.head);
        near[static_cast<std::size_t>(arc.head)].insert(arc.tail);
    }
    return near;
}

// Slot 0 holds an empty set, so it is never counted.
std::int32_t dead_ends_of(const ReadBack& network) {
    std::int32_t count = 0;
    for (const std::set<std::int32_t>& near : neighbours_of(network)) {
        count += near.size() == 1 ? 1 : 0;
    }
    return count;
}

// The length rounded up, at least 1, as the generator computes it from two points.
std::int64_t road_length(const gen::RoadPoint& p, const gen::RoadPoint& q) {
    // Widened to 64 bits before squaring, so large coordinate differences cannot overflow.
    const std::int64_t dx = std::int64_t{p.x} - q.x;
    const std::int64_t dy = std::int64_t{p.y} - q.y;
    const std::int64_t d2 = dx * dx + dy * dy;
    std::int64_t s = 0;
    // Smallest s with s·s ≥ d2, the integer square root rounded up: dx = 3, dy = 4 gives d2 = 25
    // and s = 5; dx = dy = 1 gives d2 = 2 and s = 2. Coincident points give 0, raised to 1 below.
    while (s * s < d2) {
        ++s;
    }
    return std::max<std::int64_t>(s, 1);
}

// Dead ends: round(n P / 100) spurs added to the network the other nodes make (which keeps its
// own dead ends and arcs), each with one two-way road weighed from its points like any other;
// every node reaches every other within the distance bound, and nodes stay numbered cell by
// cell.
TEST(RoadNetwork, DeadEndsAreTwoWaySpursOnTheNetworkOfTheOtherNodes) {
    // Options of one full network; dead_ends is the share P in percent from which the spur count
    // is derived.
    struct Case {
        std::int32_t nodes, towns;
        RoadMetric metric;
        std::int32_t one_way, scale, dead_ends;
    };
    // For the last two: 400 × 90 % gives 360 spurs on 40 nodes, and 6 × 90 % gives (540 + 50) /
    // 100 = 5 spurs on a single node.
    const Case cases[] = {
        {2000, 0, RoadMetric::distance, 0, 100, 24},
        {1600, 0, RoadMetric::distance, 30, 57, 24},  // road-city
        {1500, 20, RoadMetric::time, 0, 100, 50},
        {400, 0, RoadMetric::distance, 10, 100, 90},  // the most: 40 nodes take 360 spurs
        {6, 0, RoadMetric::distance, 0, 100, 90},     // one node, no degree 2: it takes all 5
    };
    for (const Case& c : cases) {
        RoadOptions o = road(c.nodes, c.towns, c.metric, 4);
        o.one_way = c.one_way;
        o.scale = c.scale;
        o.dead_ends = c.dead_ends;
        SCOPED_TRACE(gen::describe_road(o));
        // round(n·P/100) by adding 50 before the integer division; e.g. 1600 × 24 gives (38400 +
        // 50) / 100 = 384.
        const std::int32_t spurs = (c.nodes * c.dead_ends + 50) / 100;
        // The base keeps every option and the seed, with the spurs' nodes removed and no dead
        // ends; the full network must be exactly this base plus its spurs.
        RoadOptions base = o;
        base.nodes = c.nodes - spurs;
        base.dead_ends = 0;

        const gen::RoadNetwork made = gen::make_road_network(o);
        const gen::RoadNetwork base_made = gen::make_road_network(base);
        const ReadBack back = read_back(network_text(o));
        const ReadBack base_back = read_back(network_text(base));
        ASSERT_EQ(back.problem.n, c.nodes);
        ASSERT_EQ(made.points.size(), static_cast<std::size_t>(c.nodes));
        // Each spur adds one two-way road, so two arcs.
        EXPECT_EQ(back.arcs.size(), base_back.arcs.size() + 2 * static_cast<std::size_t>(spurs));
        // The base has nodes of degree 2 (or, of one node, none to lose): no spur lands on one
        // of its dead ends.
        EXPECT_EQ(dead_ends_of(back), dead_ends_of(base_back) + spurs);
        // Every dead end, the base's own or a spur, must be joined both ways, even when one-way
        // roads are asked for.
        const std::vector<std::set<std::int32_t>> near = neighbours_of(back);
        std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> weight;
        for (const Arc& arc : back.arcs) {
            EXPECT_TRUE(weight.insert({{arc.tail, arc.head}, arc.weight}).second);
        }
        for (std::int32_t v = 1; v <= c.nodes; ++v) {
            const std::set<std::int32_t>& ends = near[static_cast<std::size_t>(v)];
            if (ends.size() == 1) {
                EXPECT_TRUE(weight.contains({v, *ends.begin()}) &&
                            weight.contains({*ends.begin(), v}))
                    << "dead end " << v << " is not joined both ways";
            }
        }
        EXPECT_TRUE(
            std::is_sorted(back.arcs.begin(), back.arcs.end(), [](const Arc& a, const Arc& b) {
                return a.tail != b.tail ? a.tail < b.tail : a.head < b.head;
            }));

        // The points: the base's, on the base's square, and the spurs'; numbered cell by cell.
        EXPECT_EQ(made.side, base_made.side);
        // A multiset, so points that coincide are matched one copy at a time; after the base's
        // points are removed, the spurs' points remain.
        std::multiset<std::pair<std::int32_t, std::int32_t>> points;
        for (const gen::RoadPoint& p : made.points) {
            EXPECT_TRUE(p.x >= 0 && p.x < made.side && p.y >= 0 && p.y < made.side);
            points.insert({p.x, p.y});
        }
        for (const gen::RoadPoint& p : base_made.points) {
            const auto found = points.find({p.x, p.y});
            ASSERT_NE(found, points.end()) << "the base's point " << p.x << "," << p.y;
            points.erase(found);
        }
        // Cells per row of the square, rounded up; the cell index is row-major, row y /
        // road_cell_side times cells plus column x / road_cell_side.
        const std::int32_t cells = (made.side + gen::road_cell_side - 1) / gen::road_cell_side;
        const auto cell = [cells](const gen::RoadPoint& p) {
            return p.y / gen::road_cell_side * cells + p.x / gen::road_cell_side;
        };
        // Cell indices must not decrease with node number, so spurs are placed among the base's
        // nodes by cell rather than appended at the end; the message names the later node's
        // 1-based number.
        for (std::size_t v = 1; v < made.points.size(); ++v) {
            ASSERT_LE(cell(made.points[v - 1]), cell(made.points[v])) << "node " << v + 1;
        }

        // Every weight follows from the points of its ends: the arcs and the points are
        // numbered alike.
        for (const Arc& arc : back.arcs) {
            // points is 0-based and node numbers are 1-based, hence the minus one.
            const std::int64_t plain =
                road_length(made.points[static_cast<std::size_t>(arc.tail) - 1],
                            made.points[static_cast<std::size_t>(arc.head) - 1]);
            const std::int64_t length = std::max<std::int64_t>((plain * c.scale + 99) / 100, 1);
            if (c.metric == RoadMetric::distance) {
                EXPECT_EQ(arc.weight, length) << arc.tail << "->" << arc.head;
            } else {
                // Either ceil(6·length / speed), with speed 2 from length 150 up, or
                // ceil(2·length) is accepted. Length 200 allows (1200 + 1) / 2 = 600 or (1200 + 2)
                // / 3 = 400; length 100 allows 600 or 200.
                const std::int64_t speed = length >= 150 ? 2 : 1;
                EXPECT_TRUE(arc.weight == (length * 6 + speed - 1) / speed ||
                            arc.weight == (length * 6 + 2) / 3)
                    << arc.tail << "->" << arc.head;
            }
        }

        // Every node reaches node 1 and is reached from it, and no distance is above the
        // bound taken on the final network.
        ReadBack reversed = back;
        // Distances on the reversed arcs are distances to the source, so the loop below checks
        // both reaching and being reached.
        for (Arc& arc : reversed.arcs) {
            std::swap(arc.tail, arc.head);
        }
        // The cast gives both list elements the type const ReadBack*, so the initializer list can
        // deduce one type.
        for (const ReadBack* network : {&back, static_cast<const ReadBack*>(&reversed)}) {
            for (const std::int32_t source : {1, c.nodes / 2 + 1, c.nodes}) {
                const std::vector<std::int64_t> d = distances_from(*network, source);
                const std::int64_t largest = *std::max_element(d.begin() + 1, d.end());
                EXPECT_LT(largest, INT64_MAX) << "a node is not reached from " << source;
                EXPECT_LE(largest, made.distance_bound) << "from " << source;
            }
        }
    }
}

// Without dead ends every command writes the bytes it wrote before the option existed
// (SHA-256 of the network and coordinates files, recorded then), with --dead-ends 0 or
// without it; with them, the same options give the same bytes twice, the comment line makes
// them again, and the coordinates file has a line for every spur.
TEST(RoadNetwork, DeadEndsZeroKeepsTheBytesAndTheSameOptionsGiveTheSameBytes) {
    // Arguments after "road", and the expected SHA-256 of the network file and of the coordinates
    // file; an empty coordinates value means that file is not checked.
    struct Case {
        std::vector<std::string> args;
        const char* network;
        const char* coordinates;
    };
    const Case cases[] = {
        {{"--nodes", "5", "--seed", "1"},
         "1b8fdace706a5e201342f0d4e0c74a2d144cada5c2a22cc960a0ce10fc8d231f",
         ""},
        {{"--nodes", "2", "--metric", "time", "--seed", "4"},
         "8d41e7345fb612f00e825ee16314ed6cd4d2bc671e2ffb0f8c58431ed7df9139",
         ""},
        {{"--nodes", "1600", "--towns", "0", "--metric", "distance", "--seed", "1"},
         "aedf6164709679bb89f3b57d617389d79fc5dd743e8ba7281ac74cb7b3c7336e",
         ""},
        {{"--nodes", "800", "--towns", "0", "--metric", "distance", "--seed", "1", "--one-way",
          "26", "--scale", "57"},
         "7ca6fb7da893165598c7e30a7f167e7421d8c7e7bc489fc80fafb7c50c6b0ded",
         ""},
        {{"--nodes", "3000", "--towns", "12", "--metric", "time", "--seed", "7"},
         "6697dfe7fa850f58fbcd1015e491eb070117d9d18ffcdc64bbaceb89ec6a2ad7",
         "fdee19ec19a44b28000d0083dba59199d6cdb93ade3b73c210116d754485b443"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Each case runs without and with an explicit --dead-ends 0, overwriting the same files,
        // and both must match the same digests.
        for (const bool zero : {false, true}) {
            std::vector<std::string> args = {"road"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            if (zero) {
                args.insert(args.end(), {"--dead-ends", "0"});
            }
            args.insert(args.end(), {"--coordinates", "net.co", "-o", "net.gr"});
            SCOPED_TRACE(::testing::PrintToString(args));
            const auto made = run_tool(gen_exe, args, dir.path());
            ASSERT_EQ(made.exit_status, 0) << made.err;
            EXPECT_EQ(io::file_digest(dir.path() / "net.gr").sha256, c.network);
            if (*c.coordinates != '\0') {
                EXPECT_EQ(io::file_digest(dir.path() / "net.co").sha256, c.coordinates);
            }
        }
    }

    // Position 4 holds the seed value and the last three are "first.co", "-o" and "first.gr"; the
    // runs below rewrite exactly these positions.
    const std::vector<std::string> args = {"road",     "--nodes",     "3000",    "--seed",
                                           "2",        "--one-way",   "30",      "--scale",
                                           "57",       "--dead-ends", "24",      "--coordinates",
                                           "first.co", "-o",          "first.gr"};
    ASSERT_EQ(run_tool(gen_exe, args, dir.path()).exit_status, 0);
    std::vector<std::string> twice = args;
    twice.at(twice.size() - 3) = "second.co";
    twice.back() = "second.gr";
    ASSERT_EQ(run_tool(gen_exe, twice, dir.path()).exit_status, 0);
    const std::string text = read_file(dir.path() / "first.gr");
    EXPECT_EQ(read_file(dir.path() / "second.gr"), text);
    EXPECT_EQ(read_file(dir.path() / "second.co"), read_file(dir.path() / "first.co"));
    // The expected comment shows defaults filled in: --towns 0 and --metric distance appear
    // although they were not given.
    const std::string comment = lines_of(text).at(0);
    EXPECT_EQ(comment,
              "c made by: apsp-gen road --nodes 3000 --towns 0 --metric distance --seed 2 "
              "--one-way 30 --scale 57 --dead-ends 24");
    // The arguments come back from the comment without --coordinates, so only the network file is
    // compared.
    std::vector<std::string> again = made_by_arguments(comment);
    again.insert(again.end(), {"-o", "again.gr"});
    ASSERT_EQ(run_tool(gen_exe, again, dir.path()).exit_status, 0);
    EXPECT_EQ(read_file(dir.path() / "again.gr"), text);
    std::vector<std::string> reseeded = args;
    reseeded.at(4) = "3";
    reseeded.back() = "third.gr";
    reseeded.at(reseeded.size() - 3) = "third.co";
    ASSERT_EQ(run_tool(gen_exe, reseeded, dir.path()).exit_status, 0);
    EXPECT_NE(read_file(dir.path() / "third.gr"), text);
    // The count must equal --nodes, spurs included, not only the nodes left without them.
    std::int32_t v_lines = 0;
    for (const std::string& line : lines_of(read_file(dir.path() / "first.co"))) {
        v_lines += line.starts_with("v ") ? 1 : 0;
    }
    EXPECT_EQ(v_lines, 3000);
}

// A share outside 0..90, or one that leaves no node for the spurs to join, is refused in one
// line with status 2, and no file is written.
TEST(RoadNetwork, DeadEndSharesThatCannotBeMetAreRefused) {
    // Each argument list gets "road" in front and "-o x.gr" after. In the fifth, 10 % of 100 nodes
    // are spurs, leaving 90 and so at most 90 / 16 = 5 towns.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"-n", "100", "--dead-ends", "-1"},
         "apsp-gen: --dead-ends: '-1' is not a whole number in 0..90\n"},
        {{"-n", "100", "--dead-ends", "91"},
         "apsp-gen: --dead-ends: '91' is not a whole number in 0..90\n"},
        {{"-n", "100", "--dead-ends", "many"},
         "apsp-gen: --dead-ends: 'many' is not a whole number in 0..90\n"},
        {{"-n", "5", "--dead-ends", "90"},
         "apsp-gen: --dead-ends 90 makes every one of the 5 nodes a dead end, leaving none for "
         "them to join\n"},
        {{"-n", "100", "--towns", "6", "--dead-ends", "10"},
         "apsp-gen: --towns 6 is outside 0..5 (at most one town per 16 nodes of the 90 that are "
         "not spurs, and at most 10000)\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"road"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "x.gr"});
        const auto refused = run_tool(gen_exe, args, dir.path());
        EXPECT_EQ(refused.exit_status, 2) << c.says;
        EXPECT_EQ(refused.err, c.says);
        // The refusal must come before the output file is created.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.gr")) << c.says;
    }
    // The library also throws on a share out of range, apart from the tool's own parsing of the
    // option.
    RoadOptions o = road(100, 0, RoadMetric::distance, 1);
    o.dead_ends = 91;
    EXPECT_THROW(gen::make_road_network(o), std::invalid_argument);
}

// A small network pinned byte for byte: a change of the draws, of the geometry or of the
// library under them shows here.
TEST(RoadNetwork, PinnedOutputOfAFixedSeed) {
    // The pinned text is a path 1-2-3-4-5 of four two-way roads, each road's two arcs carrying the
    // same weight.
    EXPECT_EQ(network_text(road(5, 0, RoadMetric::distance, 1)),
              "c made by: apsp-gen road --nodes 5 --towns 0 --metric distance --seed 1\n"
              "p sp 5 8\na 1 2 6\na 2 1 6\na 2 3 57\na 3 2 57\na 3 4 64\na 4 3 64\na 4 5 53\n"
              "a 5 4 53\n");
}

// No nodes; 251 towns on 4000 nodes, one more than n / 16 = 250; and one town above the cap
// max_towns.
TEST(RoadNetwork, OptionsThatCannotBeMetAreRefused) {
    EXPECT_THROW(gen::make_road_network(road(0, 0, RoadMetric::distance, 1)),
                 std::invalid_argument);
    EXPECT_THROW(gen::make_road_network(road(4000, 251, RoadMetric::distance, 1)),
                 std::invalid_argument);
    EXPECT_THROW(gen::make_road_network(road(20000, gen::max_towns + 1, RoadMetric::distance, 1)),
                 std::invalid_argument);
}

// The command the issue names, through the tool: the network, its coordinates file, the
// comment line that makes it again, and a cut of it.
TEST(RoadNetwork, ToolWritesNetworkAndCoordinatesAndCutTakesAPiece) {
    // Default towns and metric; INF - 1 as the bound only requires every distance to stay below
    // INF.
    TempDir dir;
    const auto made = run_tool(
        gen_exe,
        {"road", "--nodes", "20000", "--seed", "3", "--coordinates", "road.co", "-o", "road.gr"},
        dir.path());
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const std::string text = read_file(dir.path() / "road.gr");
    const ReadBack back = read_back(text);
    ASSERT_EQ(back.problem.n, 20000);
    const double per_node = static_cast<double>(back.arcs.size()) / 20000;
    EXPECT_GE(per_node, 2.3);
    EXPECT_LE(per_node, 3.0);
    expect_road_shape(back, INF - 1);

    std::int32_t v_lines = 0;
    std::set<std::int32_t> ids;
    // Each "v" line must read as an id and two non-negative coordinates; 20000 distinct ids
    // running from 1 to 20000 means each node appears exactly once.
    for (const std::string& line : lines_of(read_file(dir.path() / "road.co"))) {
        if (line.starts_with("v ")) {
            ++v_lines;
            std::istringstream fields(line.substr(2));
            std::int32_t id = 0;
            std::int64_t x = -1;
            std::int64_t y = -1;
            fields >> id >> x >> y;
            EXPECT_TRUE(fields && x >= 0 && y >= 0) << line;
            ids.insert(id);
        }
    }
    EXPECT_EQ(v_lines, 20000);
    EXPECT_EQ(ids.size(), 20000u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 20000);

    const std::string comment = lines_of(text).at(0);
    ASSERT_TRUE(comment.starts_with("c made by: apsp-gen ")) << comment;
    std::vector<std::string> again = made_by_arguments(comment);
    again.insert(again.end(), {"-o", "again.gr"});
    const auto second = run_tool(gen_exe, again, dir.path());
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(read_file(dir.path() / "again.gr"), text);

    // A 600-node piece around node 9000 must keep the whole road shape: symmetric, connected and
    // free of repeated arcs.
    const auto cut = run_tool(
        gen_exe,
        {"cut", "--from", "road.gr", "--nodes", "600", "--center", "9000", "-o", "piece.gr"},
        dir.path());
    ASSERT_EQ(cut.exit_status, 0) << cut.err;
    const ReadBack piece = read_back(read_file(dir.path() / "piece.gr"));
    EXPECT_EQ(piece.problem.n, 600);
    expect_road_shape(piece, INF - 1);
}

// The work counter the real programs print for all sources together, one iteration.
std::int64_t work_of(const TempDir& dir, const std::string& program, const std::string& file) {
    // bf and spheap read ../inputs/, pape_batch ./inputs/.
    const bool batch = program == "pape_batch";
    // Run from dir or dir/run so each program's relative inputs folder resolves to dir/inputs.
    const auto folder = batch ? dir.path() : dir.path() / "run";
    // spheap gets no arguments and reads the file name and the iteration count from standard
    // input; the others take both as arguments, and the same input is still sent.
    const std::vector<std::string> args =
        program == "spheap" ? std::vector<std::string>{} : std::vector<std::string>{file, "1"};
    const auto result = compare::run_process((bin_dir / program).string(), args, file + "\n1\n",
                                             folder.string(), 60);
    EXPECT_EQ(result.exit_status, 0) << program << " " << file << ": " << result.err;
    const std::vector<std::string> lines = lines_of(result.out);
    const std::string last = lines.empty() ? "" : lines.back();
    const std::string label = "Total number of nontrivial triple comparisons: ";
    EXPECT_TRUE(last.starts_with(label)) << last;
    // Returns -1 when the last line lacks the label, after the expectation above has already
    // failed.
    return last.starts_with(label) ? std::stoll(last.substr(label.size())) : -1;
}

// Expected counters for one generated file, each program run over all sources with one iteration.
struct WorstCase {
    const char* family;
    std::int32_t nodes;
    std::int64_t pape;  // pape_batch's counter, all sources
    std::int64_t bf;
    std::int64_t spheap;
};

// lifo-hard: pape 3 * 2^(K-2) - K; fifo-hard: bf C(N,2) + C(N+1,4), pape C(N+1,3).
TEST(WorstCases, TheProgramsCountExactlyTheStatedWork) {
    // Traced through the formulas: lifo-hard K = 8 gives 3 × 2^6 − 8 = 184; fifo-hard N = 10 gives
    // 45 + 330 = 375 for bf and C(11, 3) = 165 for pape. spheap matches bf on lifo-hard and pape
    // on fifo-hard.
    const WorstCase cases[] = {
        {"lifo-hard", 8, 184, 78, 78},
        {"lifo-hard", 12, 3060, 276, 276},
        {"lifo-hard", 16, 49136, 666, 666},
        {"lifo-hard", 20, 786412, 1312, 1312},
        {"fifo-hard", 10, 165, 375, 165},
        {"fifo-hard", 50, 20825, 251125, 20825},
        {"fifo-hard", 100, 166650, 4087875, 166650},
    };
    TempDir dir;
    // Both folders must exist before the generator writes into inputs/ and the programs run from
    // run/.
    std::filesystem::create_directories(dir.path() / "run");
    std::filesystem::create_directories(dir.path() / "inputs");
    for (const WorstCase& c : cases) {
        const std::string file = std::string(c.family) + "-" + std::to_string(c.nodes) + ".gr";
        SCOPED_TRACE(file);
        const auto made = run_tool(
            gen_exe, {c.family, "--nodes", std::to_string(c.nodes), "-o", "inputs/" + file},
            dir.path());
        ASSERT_EQ(made.exit_status, 0) << made.err;
        EXPECT_EQ(work_of(dir, "pape_batch", file), c.pape);
        EXPECT_EQ(work_of(dir, "bf", file), c.bf);
        EXPECT_EQ(work_of(dir, "spheap", file), c.spheap);
    }
}

TEST(WorstCases, WeightsFollowTheFormulasInTheStatedArcOrder) {
    // lifo-hard K = 4: 2^(4-i-1) - 2^(4-j) + 1, heads upwards.
    const gen::GeneratedNetwork lifo = gen::lifo_hard(4);
    // lifo-hard arcs ordered by tail, heads ascending; e.g. 1→3: 2^2 − 2^1 + 1 = 3, and 1→4: 4 − 1
    // + 1 = 4.
    const std::vector<std::tuple<int, int, int>> lifo_arcs = {{1, 2, 1}, {1, 3, 3}, {1, 4, 4},
                                                              {2, 3, 1}, {2, 4, 2}, {3, 4, 1}};
    // fifo-hard N = 4: D(5-i) - D(5-j) - (5-j) with D(t) = t(t+1)/2, heads downwards.
    const gen::GeneratedNetwork fifo = gen::fifo_hard(4);
    // fifo-hard arcs ordered by tail, heads descending; e.g. 1→4: D(4) − D(1) − 1 = 10 − 1 − 1 =
    // 8, and 1→2: 10 − 6 − 3 = 1.
    const std::vector<std::tuple<int, int, int>> fifo_arcs = {{1, 4, 8}, {1, 3, 5}, {1, 2, 1},
                                                              {2, 4, 4}, {2, 3, 1}, {3, 4, 1}};
    for (const auto& [network, expected] :
         {std::pair{&lifo, &lifo_arcs}, std::pair{&fifo, &fifo_arcs}}) {
        ASSERT_EQ(network->n, 4);
        ASSERT_EQ(network->arcs.size(), expected->size());
        for (std::size_t i = 0; i < expected->size(); ++i) {
            const auto [t, h, w] = (*expected)[i];
            EXPECT_EQ(network->arcs[i].tail, t) << i;
            EXPECT_EQ(network->arcs[i].head, h) << i;
            EXPECT_EQ(network->arcs[i].weight, w) << i;
        }
    }
}

// The largest sizes keep every path below 9999999; one more is refused, naming the limit.
TEST(WorstCases, SizesWhosePathsReachTheNoPathValueAreRefused) {
    // The largest sizes each generator accepts; the refusals below check that one more fails.
    EXPECT_EQ(gen::lifo_hard_max_nodes(), 25);
    EXPECT_EQ(gen::fifo_hard_max_nodes(), 4471);
    const gen::GeneratedNetwork largest = gen::lifo_hard(25);
    std::int32_t heaviest = 0;
    for (const Arc& arc : largest.arcs) {
        heaviest = std::max(heaviest, arc.weight);
    }
    // The heaviest lifo-hard arc at K = 25 is 1→25: 2^23 − 2^0 + 1 = 2^23.
    EXPECT_EQ(heaviest, 1 << 23);
    TempDir dir;
    // Sizes one above each limit, plus a single lifo-hard node, which falls below its lower limit;
    // each refusal gives status 2, a one-line message naming the limit, and no output file.
    for (const auto& [family, too_many, limit] :
         {std::tuple{"lifo-hard", "26", "25"}, std::tuple{"fifo-hard", "4472", "4471"},
          std::tuple{"lifo-hard", "1", "at least 2"}}) {
        const auto refused =
            run_tool(gen_exe, {family, "--nodes", too_many, "-o", "x.gr"}, dir.path());
        EXPECT_EQ(refused.exit_status, 2) << family << " " << too_many;
        EXPECT_NE(refused.err.find(limit), std::string::npos) << refused.err;
        EXPECT_EQ(lines_of(refused.err).size(), 1u) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.gr"));
    }
}

}  // namespace
}  // namespace apsp::tool_tests

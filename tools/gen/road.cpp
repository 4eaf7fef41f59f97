#include "tools/gen/road.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <new>
#include <random>
#include <stdexcept>

#include "harness/reader.h"
#include "tools/gen/network_gen.h"

namespace apsp::gen {

namespace {

constexpr std::int32_t cell_side = road_cell_side;  // about 1.6 points per cell on average

constexpr std::int64_t area_per_node = 10000;  // 100 x 100 units of plane per node
constexpr int tested_neighbours = 10;          // the RNG test looks at a point's 10 nearest
constexpr std::int32_t nodes_per_link = 32;    // one longer link per 32 nodes
constexpr std::int32_t link_reach = 600;       // its far end: the node nearest a point this near
constexpr std::int64_t long_road = 150;        // roads this long or longer are speed class 2
constexpr std::int64_t town_spread = 2500;     // a town of p nodes spreads over 50 sqrt(p) units
constexpr std::int64_t spur_reach = 250;       // a spur's point: at most this far from its node

// The smallest s with s * s >= value.
std::int64_t ceil_sqrt(std::int64_t value) {
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (s > 0 && s * s > value) {
        --s;
    }
    while ((s + 1) * (s + 1) <= value) {
        ++s;
    }
    return s * s == value ? s : s + 1;
}

std::int64_t squared_distance(const RoadPoint& p, const RoadPoint& q) {
    const std::int64_t dx = std::int64_t{p.x} - q.x;
    const std::int64_t dy = std::int64_t{p.y} - q.y;
    return dx * dx + dy * dy;
}

std::int64_t draw_below(std::mt19937_64& rng, std::int64_t bound) {
    return static_cast<std::int64_t>(uniform_below(rng, static_cast<std::uint64_t>(bound)));
}

// The points ordered cell by cell, and where each cell's points begin.
struct Field {
    std::int32_t side = 0;   // L
    std::int32_t cells = 0;  // cells per row and per column
    std::vector<RoadPoint> points;
    std::vector<std::int32_t> first;  // cells^2 + 1 entries

    std::int32_t cell_of(std::int32_t coordinate) const { return coordinate / cell_side; }
};

// The points in draw order; `centres` receives the town centres.
std::vector<RoadPoint> draw_points(const RoadOptions& o, std::int32_t side, std::mt19937_64& rng,
                                   std::vector<RoadPoint>& centres) {
    std::vector<RoadPoint> points(static_cast<std::size_t>(o.nodes));
    const auto uniform_point = [&rng, side]() {
        const auto x = static_cast<std::int32_t>(draw_below(rng, side));
        const auto y = static_cast<std::int32_t>(draw_below(rng, side));
        return RoadPoint{x, y};
    };
    if (o.towns == 0) {
        for (RoadPoint& p : points) {
            p = uniform_point();
        }
        return points;
    }
    // Town t holds a share 1/(t+1) of the town dwellers (a Zipf-like law of sizes).
    struct Town {
        RoadPoint centre;
        std::int64_t cumulative = 0;  // sum of the weights up to this town
        std::int64_t radius = 0;
    };
    std::vector<Town> towns(static_cast<std::size_t>(o.towns));
    std::int64_t total = 0;
    for (std::size_t t = 0; t < towns.size(); ++t) {
        towns[t].centre = uniform_point();
        centres.push_back(towns[t].centre);
        total += (std::int64_t{1} << 20) / static_cast<std::int64_t>(t + 1);
        towns[t].cumulative = total;
    }
    for (std::size_t t = 0; t < towns.size(); ++t) {
        const std::int64_t weight = (std::int64_t{1} << 20) / static_cast<std::int64_t>(t + 1);
        const std::int64_t dwellers = std::int64_t{o.nodes} * 4 / 5 * weight / total;
        towns[t].radius = ceil_sqrt(std::max<std::int64_t>(dwellers, 1) * town_spread);
    }
    for (RoadPoint& p : points) {
        if (draw_below(rng, 5) == 0) {  // one in five lives in the countryside
            p = uniform_point();
            continue;
        }
        const std::int64_t pick = draw_below(rng, total);
        const Town& town = *std::upper_bound(
            towns.begin(), towns.end(), pick,
            [](std::int64_t value, const Town& t) { return value < t.cumulative; });
        // Each coordinate: the sum of two uniform draws, a triangle peaked at the centre;
        // a draw that falls off the square is made again.
        const auto coordinate = [&rng, &town, side](std::int32_t centre) {
            for (;;) {
                const std::int64_t c = centre + draw_below(rng, town.radius + 1) +
                                       draw_below(rng, town.radius + 1) - town.radius;
                if (c >= 0 && c < side) {
                    return static_cast<std::int32_t>(c);
                }
            }
        };
        p.x = coordinate(town.centre.x);
        p.y = coordinate(town.centre.y);
    }
    return points;
}

// The cell (row of cells from the bottom, then cell from the left) holding p.
std::size_t cell_index(std::int32_t cells, const RoadPoint& p) {
    return static_cast<std::size_t>(p.y / cell_side) * static_cast<std::size_t>(cells) +
           static_cast<std::size_t>(p.x / cell_side);
}

// The indices of `points` ordered by cell, a counting sort stable in their order; `first`
// receives where each cell's points begin (cells^2 + 1 entries).
std::vector<std::int32_t> cell_order(std::int32_t cells, const std::vector<RoadPoint>& points,
                                     std::vector<std::int32_t>& first) {
    const std::size_t count = static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells);
    first.assign(count + 1, 0);
    for (const RoadPoint& p : points) {
        ++first[cell_index(cells, p) + 1];
    }
    for (std::size_t c = 1; c <= count; ++c) {
        first[c] += first[c - 1];
    }
    std::vector<std::int32_t> order(points.size());
    std::vector<std::int32_t> next(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        order[static_cast<std::size_t>(next[cell_index(cells, points[i])]++)] =
            static_cast<std::int32_t>(i);
    }
    return order;
}

std::int32_t cells_across(std::int32_t side) {
    return (side + cell_side - 1) / cell_side;
}

// Orders the points by cell, stable in draw order.
Field make_field(std::int32_t side, const std::vector<RoadPoint>& drawn) {
    Field field;
    field.side = side;
    field.cells = cells_across(side);
    const std::vector<std::int32_t> order = cell_order(field.cells, drawn, field.first);
    field.points.resize(drawn.size());
    for (std::size_t v = 0; v < order.size(); ++v) {
        field.points[v] = drawn[static_cast<std::size_t>(order[v])];
    }
    return field;
}

struct Candidate {
    std::int64_t d2 = 0;
    std::int32_t v = 0;
};

bool closer(const Candidate& a, const Candidate& b) {
    return a.d2 != b.d2 ? a.d2 < b.d2 : a.v < b.v;
}

// The (at most) k points nearest `at` that `accept` takes and that lie nearer than
// sqrt(limit), into best[0..k-1] from the nearest; returns how many were found. Searches the
// cells in square rings around `at`'s cell until no unsearched cell can hold a nearer one.
template <typename Accept>
int nearest(const Field& field, const RoadPoint& at, int k, std::int64_t limit, Accept accept,
            Candidate* best) {
    const std::int32_t cx = field.cell_of(at.x);
    const std::int32_t cy = field.cell_of(at.y);
    const std::int32_t last = field.cells - 1;
    const std::int32_t rings = std::max({cx, last - cx, cy, last - cy});
    int count = 0;
    const auto take_cell = [&](std::int32_t x, std::int32_t y) {
        const std::size_t cell = static_cast<std::size_t>(y) * field.cells + x;
        for (std::int32_t v = field.first[cell]; v < field.first[cell + 1]; ++v) {
            const Candidate c{squared_distance(at, field.points[static_cast<std::size_t>(v)]), v};
            if (c.d2 >= limit || (count == k && !closer(c, best[k - 1])) || !accept(v)) {
                continue;
            }
            int i = count < k ? count++ : k - 1;
            for (; i > 0 && closer(c, best[i - 1]); --i) {
                best[i] = best[i - 1];
            }
            best[i] = c;
        }
    };
    for (std::int32_t r = 0; r <= rings; ++r) {
        // Every point in ring r or beyond is more than (r - 1) cells away.
        if (r > 0) {
            const std::int64_t reach = std::int64_t{r - 1} * cell_side;
            if (reach * reach >= limit || (count == k && best[k - 1].d2 <= reach * reach)) {
                break;
            }
        }
        for (std::int32_t y = std::max(cy - r, 0); y <= std::min(cy + r, last); ++y) {
            if (y == cy - r || y == cy + r) {
                for (std::int32_t x = std::max(cx - r, 0); x <= std::min(cx + r, last); ++x) {
                    take_cell(x, y);
                }
            } else {
                if (cx - r >= 0) {
                    take_cell(cx - r, y);
                }
                if (cx + r <= last) {
                    take_cell(cx + r, y);
                }
            }
        }
    }
    return count;
}

constexpr std::int64_t no_limit = INT64_MAX;

std::uint64_t key(std::int32_t u, std::int32_t v) {
    const auto low = static_cast<std::uint64_t>(std::min(u, v));
    const auto high = static_cast<std::uint64_t>(std::max(u, v));
    return low << 32 | high;
}

void sort_unique(std::vector<std::uint64_t>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// The relative-neighbourhood graph: p and its j-th nearest q are joined unless a point
// nearer to p than q is also nearer to q than p is. Such a point is among p's nearer
// neighbours, so the test is exact for the 10 nearest; a road is found from either end.
std::vector<std::uint64_t> neighbourhood_roads(const Field& field) {
    std::vector<std::uint64_t> roads;
    roads.reserve(field.points.size() * 13 / 10);
    std::array<Candidate, tested_neighbours> best;
    const auto n = static_cast<std::int32_t>(field.points.size());
    for (std::int32_t p = 0; p < n; ++p) {
        const int found = nearest(
            field, field.points[static_cast<std::size_t>(p)], tested_neighbours, no_limit,
            [p](std::int32_t v) { return v != p; }, best.data());
        for (int j = 0; j < found; ++j) {
            const RoadPoint& q = field.points[static_cast<std::size_t>(best[j].v)];
            bool blocked = false;
            for (int i = 0; i < j && best[i].d2 < best[j].d2 && !blocked; ++i) {
                blocked = squared_distance(q, field.points[static_cast<std::size_t>(best[i].v)]) <
                          best[j].d2;
            }
            if (!blocked) {
                roads.push_back(key(p, best[j].v));
            }
        }
    }
    sort_unique(roads);
    return roads;
}

std::int32_t nearest_node(const Field& field, const RoadPoint& at) {
    Candidate best;
    nearest(
        field, at, 1, no_limit, [](std::int32_t) { return true; }, &best);
    return best.v;
}

// One link per 32 nodes from a node to the node nearest a point up to 600 units away, and
// with towns, from each town to its two nearest towns (the nodes nearest their centres).
std::vector<std::uint64_t> longer_links(const Field& field, const std::vector<RoadPoint>& centres,
                                        std::mt19937_64& rng) {
    std::vector<std::uint64_t> links;
    const auto n = static_cast<std::int64_t>(field.points.size());
    for (std::int64_t i = 0; i < n / nodes_per_link; ++i) {
        const auto u = static_cast<std::int32_t>(draw_below(rng, n));
        const RoadPoint& from = field.points[static_cast<std::size_t>(u)];
        const auto shift = [&rng, &field](std::int32_t c) {
            const std::int64_t moved = c + draw_below(rng, 2 * link_reach + 1) - link_reach;
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, field.side - 1));
        };
        const std::int32_t x = shift(from.x);
        const std::int32_t y = shift(from.y);
        const std::int32_t v = nearest_node(field, {x, y});
        if (v != u) {
            links.push_back(key(u, v));
        }
    }
    std::vector<std::int32_t> centre_node(centres.size());
    for (std::size_t t = 0; t < centres.size(); ++t) {
        centre_node[t] = nearest_node(field, centres[t]);
    }
    for (std::size_t t = 0; t < centres.size(); ++t) {
        std::array<Candidate, 2> near{};
        int count = 0;
        for (std::size_t s = 0; s < centres.size(); ++s) {
            const Candidate c{squared_distance(centres[t], centres[s]),
                              static_cast<std::int32_t>(s)};
            if (s == t || (count == 2 && !closer(c, near[1]))) {
                continue;
            }
            int i = count < 2 ? count++ : 1;
            for (; i > 0 && closer(c, near[i - 1]); --i) {
                near[i] = near[i - 1];
            }
            near[i] = c;
        }
        for (int i = 0; i < count; ++i) {
            const std::int32_t u = centre_node[t];
            const std::int32_t v = centre_node[static_cast<std::size_t>(near[i].v)];
            if (u != v) {
                links.push_back(key(u, v));
            }
        }
    }
    sort_unique(links);
    return links;
}

std::int32_t root_of(std::vector<std::int32_t>& parent, std::int32_t v) {
    while (parent[static_cast<std::size_t>(v)] != v) {
        auto& up = parent[static_cast<std::size_t>(v)];
        up = parent[static_cast<std::size_t>(up)];
        v = up;
    }
    return v;
}

void join(std::vector<std::int32_t>& parent, std::uint64_t road) {
    const std::int32_t a = root_of(parent, static_cast<std::int32_t>(road >> 32));
    const std::int32_t b = root_of(parent, static_cast<std::int32_t>(road & 0xffffffffu));
    parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
}

// Adds to `roads`, until every node reaches every other, the shortest road from each
// component but the largest to a node outside it.
void connect_components(const Field& field, std::vector<std::uint64_t>& roads,
                        const std::vector<std::uint64_t>& links) {
    const auto n = static_cast<std::int32_t>(field.points.size());
    std::vector<std::int32_t> parent(static_cast<std::size_t>(n));
    for (std::int32_t v = 0; v < n; ++v) {
        parent[static_cast<std::size_t>(v)] = v;
    }
    for (const std::uint64_t road : roads) {
        join(parent, road);
    }
    for (const std::uint64_t link : links) {
        join(parent, link);
    }
    for (;;) {
        std::vector<std::int32_t> size(static_cast<std::size_t>(n), 0);
        std::int32_t components = 0;
        std::int32_t largest = 0;
        for (std::int32_t v = 0; v < n; ++v) {
            const std::int32_t r = root_of(parent, v);
            components += r == v ? 1 : 0;
            if (++size[static_cast<std::size_t>(r)] > size[static_cast<std::size_t>(largest)]) {
                largest = r;
            }
        }
        if (components <= 1) {
            return;
        }
        // Each component's shortest way out, found from each of its nodes in turn.
        std::vector<Candidate> way_out(static_cast<std::size_t>(n), Candidate{no_limit, -1});
        std::vector<std::int32_t> from(static_cast<std::size_t>(n), -1);
        for (std::int32_t v = 0; v < n; ++v) {
            const std::int32_t r = root_of(parent, v);
            if (r == largest) {
                continue;
            }
            Candidate& best = way_out[static_cast<std::size_t>(r)];
            Candidate found;
            const int count = nearest(
                field, field.points[static_cast<std::size_t>(v)], 1, best.d2,
                [&parent, r](std::int32_t w) { return root_of(parent, w) != r; }, &found);
            if (count == 1 && closer(found, best)) {
                best = found;
                from[static_cast<std::size_t>(r)] = v;
            }
        }
        std::vector<std::uint64_t> added;
        for (std::int32_t r = 0; r < n; ++r) {
            if (from[static_cast<std::size_t>(r)] >= 0) {
                added.push_back(
                    key(from[static_cast<std::size_t>(r)], way_out[static_cast<std::size_t>(r)].v));
            }
        }
        for (const std::uint64_t road : added) {
            join(parent, road);
            roads.push_back(road);
        }
        sort_unique(roads);
    }
}

std::int32_t road_weight(std::int64_t d2, bool link, const RoadOptions& o) {
    const RoadMetric metric = o.metric;
    std::int64_t length = std::max<std::int64_t>(ceil_sqrt(d2), 1);
    if (o.scale != 100) {
        length = std::max<std::int64_t>((length * o.scale + 99) / 100, 1);
    }
    std::int64_t weight = length;
    if (metric == RoadMetric::time) {
        const std::int64_t speed = link ? 3 : length >= long_road ? 2 : 1;
        weight = (length * 6 + speed - 1) / speed;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(weight, INT32_MAX));
}

// Every node's neighbours in increasing order, with the weights of the arcs to them.
struct Adjacency {
    std::vector<std::int64_t> first;  // node v (1-based) has entries first[v]..first[v+1]-1
    std::vector<std::int32_t> head;
    std::vector<std::int32_t> weight;
};

// The arcs out of each node; with `reversed`, the arcs into it.
Adjacency adjacency_of(std::int32_t n, const std::vector<Road>& roads, bool reversed = false) {
    Adjacency adj;
    adj.first.assign(static_cast<std::size_t>(n) + 2, 0);
    // Whether the road has its arc from b to a (turned round: from a to b).
    const auto backward = [reversed](const Road& road) {
        return road.one_way != (reversed ? -1 : 1);
    };
    const auto forward = [reversed](const Road& road) {
        return road.one_way != (reversed ? 1 : -1);
    };
    std::size_t arcs = 0;
    for (const Road& road : roads) {
        if (backward(road)) {
            ++adj.first[static_cast<std::size_t>(road.b) + 1];
            ++arcs;
        }
        if (forward(road)) {
            ++adj.first[static_cast<std::size_t>(road.a) + 1];
            ++arcs;
        }
    }
    for (std::size_t v = 1; v < adj.first.size(); ++v) {
        adj.first[v] += adj.first[v - 1];
    }
    adj.head.resize(arcs);
    adj.weight.resize(arcs);
    std::vector<std::int64_t> next(adj.first.begin(), adj.first.end() - 1);
    const auto put = [&adj, &next](std::int32_t tail, std::int32_t head, std::int32_t weight) {
        const auto at = static_cast<std::size_t>(next[static_cast<std::size_t>(tail)]++);
        adj.head[at] = head;
        adj.weight[at] = weight;
    };
    // Roads come ordered by a, then b: the lower neighbours of b arrive in increasing order
    // here, before its higher neighbours in the second sweep.
    for (const Road& road : roads) {
        if (backward(road)) {
            put(road.b, road.a, road.weight);
        }
    }
    for (const Road& road : roads) {
        if (forward(road)) {
            put(road.a, road.b, road.weight);
        }
    }
    return adj;
}

// The largest distance from node 1 along the arcs of `adj`.
std::int64_t largest_distance(std::int32_t n, const Adjacency& adj) {
    std::vector<std::int64_t> label(static_cast<std::size_t>(n) + 1, INT64_MAX);
    using Entry = std::pair<std::int64_t, std::int32_t>;
    std::vector<Entry> heap;
    label[1] = 0;
    heap.push_back({0, 1});
    std::int64_t largest = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const auto [d, u] = heap.back();
        heap.pop_back();
        if (d != label[static_cast<std::size_t>(u)]) {
            continue;
        }
        largest = d;
        for (std::int64_t i = adj.first[static_cast<std::size_t>(u)];
             i < adj.first[static_cast<std::size_t>(u) + 1]; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::int64_t candidate = d + adj.weight[at];
            auto& old = label[static_cast<std::size_t>(adj.head[at])];
            if (candidate < old) {
                old = candidate;
                heap.push_back({candidate, adj.head[at]});
                std::push_heap(heap.begin(), heap.end(), std::greater<>());
            }
        }
    }
    return largest;
}

// The largest distance to node 1 plus the largest from it: every distance is at most that
// (d(u, v) <= d(u, 1) + d(1, v)).
std::int64_t distance_bound(std::int32_t n, const std::vector<Road>& roads) {
    return largest_distance(n, adjacency_of(n, roads)) +
           largest_distance(n, adjacency_of(n, roads, true));
}

// Makes about `percent` % of the roads one-way in the direction a depth-first search from
// node 1 gives them, bridges excepted (see road.h).
void make_one_way(std::int32_t n, std::vector<Road>& roads, std::int32_t percent,
                  std::mt19937_64& rng) {
    const auto size = static_cast<std::size_t>(n) + 2;
    std::vector<std::int64_t> first(size, 0);
    for (const Road& road : roads) {
        ++first[static_cast<std::size_t>(road.a) + 1];
        ++first[static_cast<std::size_t>(road.b) + 1];
    }
    for (std::size_t v = 1; v < size; ++v) {
        first[v] += first[v - 1];
    }
    // Each node's roads; the roads come ordered by a then b, so a node's neighbours below it
    // come first, in increasing order, then those above it.
    std::vector<std::int32_t> road_at(roads.size() * 2);
    {
        std::vector<std::int64_t> next(first.begin(), first.end() - 1);
        for (std::size_t r = 0; r < roads.size(); ++r) {
            road_at[static_cast<std::size_t>(next[static_cast<std::size_t>(roads[r].b)]++)] =
                static_cast<std::int32_t>(r);
        }
        for (std::size_t r = 0; r < roads.size(); ++r) {
            road_at[static_cast<std::size_t>(next[static_cast<std::size_t>(roads[r].a)]++)] =
                static_cast<std::int32_t>(r);
        }
    }
    std::vector<std::int32_t> order(size, 0);  // when the search first came to the node
    std::vector<std::int32_t> low(size, 0);    // the earliest it reaches without its road up
    std::vector<std::int32_t> up(size, -1);    // the road the search came along
    std::vector<std::int64_t> next(first.begin(), first.end() - 1);
    std::vector<char> bridge(roads.size(), 0);
    std::vector<std::int32_t> stack{1};
    std::int32_t clock = 0;
    order[1] = low[1] = ++clock;
    const auto other = [&roads](std::int32_t r, std::int32_t v) {
        const Road& road = roads[static_cast<std::size_t>(r)];
        return road.a == v ? road.b : road.a;
    };
    while (!stack.empty()) {
        const std::int32_t u = stack.back();
        const auto at = static_cast<std::size_t>(u);
        if (next[at] < first[at + 1]) {
            const std::int32_t r = road_at[static_cast<std::size_t>(next[at]++)];
            if (r == up[at]) {
                continue;
            }
            const std::int32_t v = other(r, u);
            const auto there = static_cast<std::size_t>(v);
            if (order[there] == 0) {
                order[there] = low[there] = ++clock;
                up[there] = r;
                stack.push_back(v);
            } else {
                low[at] = std::min(low[at], order[there]);
            }
            continue;
        }
        stack.pop_back();
        if (up[at] >= 0) {
            const auto parent = static_cast<std::size_t>(other(up[at], u));
            low[parent] = std::min(low[parent], low[at]);
            if (low[at] > order[parent]) {
                bridge[static_cast<std::size_t>(up[at])] = 1;
            }
        }
    }
    for (std::size_t r = 0; r < roads.size(); ++r) {
        Road& road = roads[r];
        if (bridge[r] || draw_below(rng, 100) >= percent) {
            continue;
        }
        // The later of the two ends in the search: a road the search came along runs to it,
        // any other road runs from it back to an earlier node.
        const bool b_later =
            order[static_cast<std::size_t>(road.b)] > order[static_cast<std::size_t>(road.a)];
        const std::int32_t later = b_later ? road.b : road.a;
        const bool came_along = up[static_cast<std::size_t>(later)] == static_cast<std::int32_t>(r);
        road.one_way = came_along == b_later ? 1 : -1;
    }
}

// Adds `spurs` dead ends to the base network, each on a host of degree 2 at a point in a disc
// around it, and numbers every node again cell by cell (see road.h).
void add_spurs(RoadNetwork& network, std::int32_t spurs, const RoadOptions& o,
               std::mt19937_64& rng) {
    const auto base = static_cast<std::int32_t>(network.points.size());
    std::vector<std::int32_t> degree(static_cast<std::size_t>(base) + 1, 0);
    for (const Road& road : network.roads) {
        ++degree[static_cast<std::size_t>(road.a)];
        ++degree[static_cast<std::size_t>(road.b)];
    }
    std::vector<std::int32_t> hosts;
    for (std::int32_t v = 1; v <= base; ++v) {
        if (degree[static_cast<std::size_t>(v)] == 2) {
            hosts.push_back(v);
        }
    }
    if (hosts.empty()) {
        for (std::int32_t v = 1; v <= base; ++v) {
            hosts.push_back(v);
        }
    }
    const std::int64_t side = network.side;
    network.points.reserve(static_cast<std::size_t>(base) + static_cast<std::size_t>(spurs));
    network.roads.reserve(network.roads.size() + static_cast<std::size_t>(spurs));
    for (std::int32_t i = 1; i <= spurs; ++i) {
        const std::int32_t host = hosts[static_cast<std::size_t>(
            draw_below(rng, static_cast<std::int64_t>(hosts.size())))];
        const RoadPoint at = network.points[static_cast<std::size_t>(host) - 1];
        const std::int64_t reach = 1 + draw_below(rng, spur_reach);
        // A draw outside the disc, on the host's own point or off the square is made again;
        // one of the host's four next points is always on the square.
        for (;;) {
            const std::int64_t dx = draw_below(rng, 2 * reach + 1) - reach;
            const std::int64_t dy = draw_below(rng, 2 * reach + 1) - reach;
            const std::int64_t d2 = dx * dx + dy * dy;
            const std::int64_t x = at.x + dx;
            const std::int64_t y = at.y + dy;
            if (d2 > 0 && d2 <= reach * reach && x >= 0 && x < side && y >= 0 && y < side) {
                network.points.push_back(
                    {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
                network.roads.push_back({host, base + i, road_weight(d2, false, o)});
                break;
            }
        }
    }
    std::vector<std::int32_t> first;
    const std::vector<std::int32_t> order =
        cell_order(cells_across(network.side), network.points, first);
    std::vector<std::int32_t> number(network.points.size() + 1);
    std::vector<RoadPoint> points(network.points.size());
    for (std::size_t v = 0; v < order.size(); ++v) {
        const auto was = static_cast<std::size_t>(order[v]);
        number[was + 1] = static_cast<std::int32_t>(v) + 1;
        points[v] = network.points[was];
    }
    network.points = std::move(points);
    for (Road& road : network.roads) {
        road.a = number[static_cast<std::size_t>(road.a)];
        road.b = number[static_cast<std::size_t>(road.b)];
        if (road.a > road.b) {
            std::swap(road.a, road.b);
            road.one_way = -road.one_way;
        }
    }
    std::sort(network.roads.begin(), network.roads.end(),
              [](const Road& p, const Road& q) { return p.a != q.a ? p.a < q.a : p.b < q.b; });
}

// The spur nodes of `o`: round(n * P / 100).
std::int32_t spur_count(const RoadOptions& o) {
    return static_cast<std::int32_t>((std::int64_t{o.nodes} * o.dead_ends + 50) / 100);
}

// The base network (see road.h) of o.nodes nodes.
RoadNetwork base_network(const RoadOptions& o, std::mt19937_64& rng) {
    const auto side = static_cast<std::int32_t>(ceil_sqrt(std::int64_t{o.nodes} * area_per_node));
    std::vector<RoadPoint> centres;
    Field field;
    {
        const std::vector<RoadPoint> drawn = draw_points(o, side, rng, centres);
        field = make_field(side, drawn);
    }
    std::vector<std::uint64_t> roads = neighbourhood_roads(field);
    std::vector<std::uint64_t> links = longer_links(field, centres, rng);
    connect_components(field, roads, links);

    // A link that repeats a road is that road; the rest merge in order with the roads.
    RoadNetwork network;
    network.side = side;
    network.roads.reserve(roads.size() + links.size());
    std::size_t r = 0;
    std::size_t l = 0;
    while (r < roads.size() || l < links.size()) {
        const bool is_link = r == roads.size() || (l < links.size() && links[l] < roads[r]);
        const std::uint64_t k = is_link ? links[l++] : roads[r++];
        if (!is_link && l < links.size() && links[l] == k) {
            ++l;
        }
        const auto a = static_cast<std::int32_t>(k >> 32);
        const auto b = static_cast<std::int32_t>(k & 0xffffffffu);
        const std::int64_t d2 = squared_distance(field.points[static_cast<std::size_t>(a)],
                                                 field.points[static_cast<std::size_t>(b)]);
        network.roads.push_back({a + 1, b + 1, road_weight(d2, is_link, o)});
    }
    roads = {};
    links = {};
    network.points = std::move(field.points);
    if (o.one_way > 0) {
        make_one_way(o.nodes, network.roads, o.one_way, rng);
    }
    return network;
}

RoadNetwork build(const RoadOptions& o) {
    if (o.nodes < 1) {
        throw std::invalid_argument("--nodes must be at least 1");
    }
    if (o.dead_ends < 0 || o.dead_ends > max_dead_ends) {
        throw std::invalid_argument("--dead-ends " + std::to_string(o.dead_ends) +
                                    " is outside 0.." + std::to_string(max_dead_ends));
    }
    RoadOptions base = o;
    base.nodes = o.nodes - spur_count(o);
    if (base.nodes < 1) {
        throw std::invalid_argument("--dead-ends " + std::to_string(o.dead_ends) +
                                    " makes every one of the " + std::to_string(o.nodes) +
                                    " nodes a dead end, leaving none for them to join");
    }
    // Each town adds up to two links: at one town per 16 nodes they add at most 0.25 arcs per
    // node to the 2.5-2.7 of the roads.
    const std::int32_t most_towns = std::min(max_towns, base.nodes / 16);
    if (o.towns < 0 || o.towns > most_towns) {
        throw std::invalid_argument(
            "--towns " + std::to_string(o.towns) + " is outside 0.." + std::to_string(most_towns) +
            " (at most one town per 16 nodes" +
            (base.nodes < o.nodes ? " of the " + std::to_string(base.nodes) + " that are not spurs"
                                  : std::string()) +
            ", and at most " + std::to_string(max_towns) + ")");
    }
    std::mt19937_64 rng(o.seed);
    RoadNetwork network = base_network(base, rng);
    if (base.nodes < o.nodes) {
        add_spurs(network, o.nodes - base.nodes, o, rng);
    }
    network.distance_bound = distance_bound(o.nodes, network.roads);
    if (network.distance_bound >= INF) {
        throw std::runtime_error(
            "distances of this network may reach 9999999, which the programs read as no path "
            "(the largest distance to node 1 plus the largest from it is " +
            std::to_string(network.distance_bound) + "); use fewer nodes");
    }
    return network;
}

// Buffered text output through std::to_chars.
class LineWriter {
  public:
    explicit LineWriter(std::ostream& out) : out_(out) { buffer_.reserve(capacity + 64); }
    ~LineWriter() { flush(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void text(std::string_view s) {
        buffer_ += s;
        spill();
    }
    void number(std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_.append(digits, end);
        spill();
    }
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

  private:
    static constexpr std::size_t capacity = 1 << 16;
    void spill() {
        if (buffer_.size() >= capacity) {
            flush();
        }
    }
    std::ostream& out_;
    std::string buffer_;
};

}  // namespace

RoadNetwork make_road_network(const RoadOptions& options) {
    try {
        return build(options);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory for a road network of " +
                                 std::to_string(options.nodes) + " nodes");
    }
}

std::string describe_road(const RoadOptions& o) {
    return "apsp-gen road --nodes " + std::to_string(o.nodes) + " --towns " +
           std::to_string(o.towns) + " --metric " +
           (o.metric == RoadMetric::distance ? "distance" : "time") + " --seed " +
           std::to_string(o.seed) +
           (o.one_way != 0 ? " --one-way " + std::to_string(o.one_way) : std::string()) +
           (o.scale != 100 ? " --scale " + std::to_string(o.scale) : std::string()) +
           (o.dead_ends != 0 ? " --dead-ends " + std::to_string(o.dead_ends) : std::string());
}

void write_road_network(std::ostream& out, const RoadNetwork& network,
                        const std::vector<std::string>& comments) {
    const auto n = static_cast<std::int32_t>(network.points.size());
    const Adjacency adj = adjacency_of(n, network.roads);
    LineWriter w(out);
    for (const std::string& comment : comments) {
        w.text("c ");
        w.text(comment);
        w.text("\n");
    }
    w.text("p sp ");
    w.number(n);
    w.text(" ");
    w.number(static_cast<std::int64_t>(adj.head.size()));
    w.text("\n");
    for (std::int32_t v = 1; v <= n; ++v) {
        for (std::int64_t i = adj.first[static_cast<std::size_t>(v)];
             i < adj.first[static_cast<std::size_t>(v) + 1]; ++i) {
            w.text("a ");
            w.number(v);
            w.text(" ");
            w.number(adj.head[static_cast<std::size_t>(i)]);
            w.text(" ");
            w.number(adj.weight[static_cast<std::size_t>(i)]);
            w.text("\n");
        }
    }
}

void write_road_coordinates(std::ostream& out, const RoadNetwork& network,
                            const std::vector<std::string>& comments) {
    LineWriter w(out);
    for (const std::string& comment : comments) {
        w.text("c ");
        w.text(comment);
        w.text("\n");
    }
    w.text("p aux sp co ");
    w.number(static_cast<std::int64_t>(network.points.size()));
    w.text("\n");
    for (std::size_t v = 0; v < network.points.size(); ++v) {
        w.text("v ");
        w.number(static_cast<std::int64_t>(v) + 1);
        w.text(" ");
        w.number(network.points[v].x);
        w.text(" ");
        w.number(network.points[v].y);
        w.text("\n");
    }
}

}  // namespace apsp::gen

/*
 * Builds synthetic directed networks (random, grid or complete), adds repeated arcs and
 * self-loops, draws weights, and writes them in the problem/arc line format. generate checks the
 * options, takes base pairs from one of the pair builders, appends parallel copies and self-loops,
 * sorts by tail then head, and only then draws the weights. Every random choice comes from one
 * seeded mt19937_64 through uniform_below, so the same options and seed give the same network.
 * describe prints the command line that rebuilds it.
 */
#include "tools/gen/network_gen.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace apsp::gen {

// bound must be nonzero. Example: UINT64_MAX % 3 is 0, so only the draw UINT64_MAX is rejected,
// and the remaining 0..UINT64_MAX-1 splits evenly into the three residues.
std::uint64_t uniform_below(std::mt19937_64& rng, std::uint64_t bound) {
    // Rejects the top partial block of the 2^64 range so every residue is equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t draw = rng();
    while (draw >= limit) {
        draw = rng();
    }
    return draw % bound;
}

namespace {

// The cap on base arcs plus parallel copies plus self-loops, which generate checks before building
// anything.
constexpr std::int64_t max_arc_lines = INT32_MAX;

void require(bool condition, const std::string& message) {
    if (!condition) {
        throw std::invalid_argument(message);
    }
}

// Returns a node in 1..n; n must be at least 1.
std::int32_t node_between(std::mt19937_64& rng, std::int32_t n) {
    return static_cast<std::int32_t>(uniform_below(rng, static_cast<std::uint64_t>(n))) + 1;
}

template <typename T>
void shuffle(std::vector<T>& items, std::mt19937_64& rng) {
    // Fisher–Yates from the back: slot i-1 swaps with a uniformly chosen slot in 0..i-1.
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[uniform_below(rng, i)]);
    }
}

std::vector<Arc> random_pairs(const GenOptions& o, std::mt19937_64& rng) {
    const std::int64_t n = o.nodes;
    const std::int64_t pairs = n * (n - 1);
    require(o.arcs >= 0 && o.arcs <= pairs, "--arcs " + std::to_string(o.arcs) + " is outside 0.." +
                                                std::to_string(pairs) + " (distinct pairs of " +
                                                std::to_string(n) + " nodes, no self-loops)");
    std::vector<Arc> arcs;
    arcs.reserve(static_cast<std::size_t>(o.arcs));
    std::unordered_set<std::uint64_t> used;
    // Unique for t and h in 1..n. With n = 3, (1,2) gives 6 and (2,1) gives 9.
    const auto key = [n](std::int64_t t, std::int64_t h) {
        return static_cast<std::uint64_t>(t * (n + 1) + h);
    };
    // A cycle through a shuffled order of all nodes makes the result strongly connected. It is
    // skipped for n = 1, where the cycle would be a self-loop.
    if (o.connected && n >= 2) {
        require(o.arcs >= n, "--connected needs --arcs of at least --nodes (" + std::to_string(n) +
                                 ") for the cycle through every node");
        std::vector<std::int32_t> order(static_cast<std::size_t>(n));
        for (std::int32_t v = 0; v < n; ++v) {
            order[static_cast<std::size_t>(v)] = v + 1;
        }
        shuffle(order, rng);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::int32_t t = order[i];
            const std::int32_t h = order[(i + 1) % order.size()];
            arcs.push_back({t, h, 0});
            used.insert(key(t, h));
        }
    }
    const std::int64_t wanted = o.arcs - static_cast<std::int64_t>(arcs.size());
    // Past half of all pairs, redrawing taken pairs would slow down as they fill, so every free
    // pair is listed instead. With n = 4 there are 12 pairs, and wanted = 7 takes this path.
    if (wanted > pairs / 2) {
        // Dense: list every unused pair, shuffle, keep the first `wanted`.
        std::vector<Arc> rest;
        for (std::int32_t t = 1; t <= n; ++t) {
            for (std::int32_t h = 1; h <= n; ++h) {
                if (t != h && !used.contains(key(t, h))) {
                    rest.push_back({t, h, 0});
                }
            }
        }
        shuffle(rest, rng);
        // rest holds at least wanted pairs, because o.arcs was checked to be at most pairs.
        arcs.insert(arcs.end(), rest.begin(), rest.begin() + wanted);
    } else {
        // Sparse: draw pairs, redrawing the ones already taken.
        while (static_cast<std::int64_t>(arcs.size()) < o.arcs) {
            const std::int32_t t = node_between(rng, o.nodes);
            const std::int32_t h = node_between(rng, o.nodes);
            if (t != h && used.insert(key(t, h)).second) {
                arcs.push_back({t, h, 0});
            }
        }
    }
    return arcs;
}

// Nodes are numbered row-major from 1, each neighbour pair giving both directions. With a 2 x 3
// grid, id(1,2) is 6, and there are 2*(2*2+3*1) = 14 arcs, matching base_arcs.
std::vector<Arc> grid_pairs(const GenOptions& o) {
    std::vector<Arc> arcs;
    const auto id = [&o](std::int32_t r, std::int32_t c) { return r * o.cols + c + 1; };
    for (std::int32_t r = 0; r < o.rows; ++r) {
        for (std::int32_t c = 0; c < o.cols; ++c) {
            if (c + 1 < o.cols) {
                arcs.push_back({id(r, c), id(r, c + 1), 0});
                arcs.push_back({id(r, c + 1), id(r, c), 0});
            }
            if (r + 1 < o.rows) {
                arcs.push_back({id(r, c), id(r + 1, c), 0});
                arcs.push_back({id(r + 1, c), id(r, c), 0});
            }
        }
    }
    return arcs;
}

std::vector<Arc> complete_pairs(const GenOptions& o) {
    std::vector<Arc> arcs;
    for (std::int32_t t = 1; t <= o.nodes; ++t) {
        for (std::int32_t h = 1; h <= o.nodes; ++h) {
            if (t != h) {
                arcs.push_back({t, h, 0});
            }
        }
    }
    return arcs;
}

}  // namespace

GeneratedNetwork generate(const GenOptions& o) {
    require(o.min_weight >= 0 && o.min_weight <= o.max_weight,
            "the weight range --min-weight " + std::to_string(o.min_weight) + " --max-weight " +
                std::to_string(o.max_weight) + " is empty or negative");
    require(o.zero_fraction >= 0 && o.zero_fraction <= 1, "--zero-weights must lie in 0..1");
    require(o.parallel >= 0 && o.self_loops >= 0,
            "--parallel and --self-loops must not be negative");

    GeneratedNetwork network;
    std::int64_t base_arcs = 0;
    switch (o.family) {
        case Family::random:
        case Family::complete:
            require(o.nodes >= 1, "--nodes must be at least 1");
            network.n = o.nodes;
            base_arcs = o.family == Family::random
                            ? o.arcs
                            : std::int64_t{o.nodes} * (std::int64_t{o.nodes} - 1);
            break;
        case Family::grid:
            require(o.rows >= 1 && o.cols >= 1, "--rows and --cols must be at least 1");
            // The product is checked in 64 bits before it is stored in the 32-bit n.
            require(std::int64_t{o.rows} * o.cols <= INT32_MAX,
                    "--rows x --cols is above 2147483647 nodes");
            network.n = o.rows * o.cols;
            base_arcs =
                2 * (std::int64_t{o.rows} * (o.cols - 1) + std::int64_t{o.cols} * (o.rows - 1));
            break;
    }
    // Counted before any arc is built, so an oversized request fails without allocating.
    require(base_arcs + o.parallel + o.self_loops <= max_arc_lines,
            "the network would have more than 2147483647 arc lines");

    // Draws come in a fixed order: pairs, parallel copies, self-loops, then weights. Reordering
    // these steps changes the network a seed gives.
    std::mt19937_64 rng(o.seed);
    std::vector<Arc> arcs = o.family == Family::random ? random_pairs(o, rng)
                            : o.family == Family::grid ? grid_pairs(o)
                                                       : complete_pairs(o);
    const std::size_t base = arcs.size();
    // uniform_below needs a nonzero bound, so copies need at least one base arc.
    require(o.parallel == 0 || base > 0, "--parallel needs at least one arc to repeat");
    for (std::int64_t i = 0; i < o.parallel; ++i) {
        Arc copy = arcs[uniform_below(rng, base)];
        arcs.push_back(copy);
    }
    for (std::int64_t i = 0; i < o.self_loops; ++i) {
        const std::int32_t v = node_between(rng, network.n);
        arcs.push_back({v, v, 0});
    }
    // Stable, so arcs on the same tail and head keep their insertion order. Weights are drawn
    // after this, in the sorted order.
    std::stable_sort(arcs.begin(), arcs.end(), [](const Arc& a, const Arc& b) {
        return a.tail != b.tail ? a.tail < b.tail : a.head < b.head;
    });

    // Computed unsigned so max - min + 1 cannot overflow. With min 0 and max INT32_MAX it is 2^31.
    const std::uint64_t span =
        static_cast<std::uint64_t>(o.max_weight) - static_cast<std::uint64_t>(o.min_weight) + 1;
    // The fraction is resolved to 2^-53 steps. With 0.25, zero_below is 2^51, and an arc is zeroed
    // when its draw falls below that. With 1, every arc is zeroed.
    constexpr std::uint64_t zero_scale = std::uint64_t{1} << 53;
    const auto zero_below =
        static_cast<std::uint64_t>(o.zero_fraction * static_cast<double>(zero_scale));
    for (Arc& arc : arcs) {
        // The weight is drawn even when it is then zeroed, so the stream advances the same way per
        // arc.
        arc.weight = o.min_weight + static_cast<std::int32_t>(uniform_below(rng, span));
        if (zero_below > 0 && uniform_below(rng, zero_scale) < zero_below) {
            arc.weight = 0;
        }
    }
    network.arcs = std::move(arcs);
    return network;
}

std::string describe(const GenOptions& o) {
    std::ostringstream text;
    text << "apsp-gen ";
    switch (o.family) {
        case Family::random:
            text << "random --nodes " << o.nodes << " --arcs " << o.arcs;
            // --connected is printed only for the random family, the only one random_pairs serves.
            if (o.connected) {
                text << " --connected";
            }
            break;
        case Family::grid:
            text << "grid --rows " << o.rows << " --cols " << o.cols;
            break;
        case Family::complete:
            text << "complete --nodes " << o.nodes;
            break;
    }
    text << " --min-weight " << o.min_weight << " --max-weight " << o.max_weight;
    if (o.zero_fraction > 0) {
        // The shortest text that reads back as the same double, so the line reproduces it.
        char buffer[32];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, o.zero_fraction);
        text << " --zero-weights " << std::string_view(buffer, written.ptr);
    }
    if (o.parallel > 0) {
        text << " --parallel " << o.parallel;
    }
    if (o.self_loops > 0) {
        text << " --self-loops " << o.self_loops;
    }
    text << " --seed " << o.seed;
    return text.str();
}

// Writes each comment as a "c" line, then "p sp n m", then one "a tail head weight" line per arc
// in stored order.
void write_network(std::ostream& out, const GeneratedNetwork& network,
                   const std::vector<std::string>& comments) {
    for (const std::string& comment : comments) {
        out << "c " << comment << '\n';
    }
    out << "p sp " << network.n << ' ' << network.arcs.size() << '\n';
    for (const Arc& arc : network.arcs) {
        out << "a " << arc.tail << ' ' << arc.head << ' ' << arc.weight << '\n';
    }
}

}  // namespace apsp::gen

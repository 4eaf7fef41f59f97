/*
 * Builds the two complete acyclic worst-case networks and refuses sizes whose paths would reach
 * INF. The same weight functions feed both the size limit and the arcs. The largest allowed size
 * is searched for on the first call to each *_max_nodes function and kept in a function-local
 * static. complete_acyclic then checks the request against that limit and emits one arc per pair i
 * < j, with each tail's heads in increasing or decreasing order.
 */
#include "tools/gen/worst_case.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace apsp::gen {

namespace {

// Weights of the two families in 64 bits; the size limits keep them below INF.
std::int64_t lifo_hard_weight(std::int64_t k, std::int64_t i, std::int64_t j) {
    // With k = 4, the arc 1->2 weighs 2^2 - 2^2 + 1 = 1 and the arc 1->4 weighs 2^2 - 2^0 + 1 = 4;
    // j > i keeps k-j <= k-i-1, so every weight is at least 1.
    return (std::int64_t{1} << (k - i - 1)) - (std::int64_t{1} << (k - j)) + 1;
}

std::int64_t triangle(std::int64_t t) {
    return t * (t + 1) / 2;
}

std::int64_t fifo_hard_weight(std::int64_t n, std::int64_t i, std::int64_t j) {
    // With n = 3, the arc 1->3 weighs triangle(3) - triangle(1) - 1 = 6 - 1 - 1 = 4, which is
    // N(N+1)/2 - 2.
    return triangle(n + 1 - i) - triangle(n + 1 - j) - (n + 1 - j);
}

using Weight = std::int64_t (*)(std::int64_t, std::int64_t, std::int64_t);

// The weight of the longest path of the complete acyclic network of `nodes` nodes.
std::int64_t longest_path(std::int64_t nodes, Weight weight) {
    // Every arc goes from a lower node to a higher one, so by the time j is reached each
    // longest[i] with i < j is final; this costs about nodes^2 / 2 weight calls.
    std::vector<std::int64_t> longest(static_cast<std::size_t>(nodes) + 1, 0);  // ending at j
    std::int64_t overall = 0;
    for (std::int64_t j = 2; j <= nodes; ++j) {
        for (std::int64_t i = 1; i < j; ++i) {
            longest[static_cast<std::size_t>(j)] =
                std::max(longest[static_cast<std::size_t>(j)],
                         longest[static_cast<std::size_t>(i)] + weight(nodes, i, j));
        }
        overall = std::max(overall, longest[static_cast<std::size_t>(j)]);
    }
    return overall;
}

// lifo-hard's weights double with each node; fifo-hard's grow as N^2, so its limit is found
// from the longest path, the arc 1->N, without building the table for every size.
std::int32_t largest_lifo_hard() {
    std::int32_t k = 2;
    // Stops at the first k whose next size reaches INF, so k is the largest size whose paths all
    // stay below it.
    while (longest_path(k + 1, lifo_hard_weight) < INF) {
        ++k;
    }
    return k;
}

std::int32_t largest_fifo_hard() {
    std::int32_t n = 2;
    // With n = 2 the arc 1->3 of the three-node network weighs 4, below INF, so the search moves
    // on to 3 nodes.
    while (fifo_hard_weight(n + 1, 1, n + 1) < INF) {
        ++n;
    }
    return n;
}

GeneratedNetwork complete_acyclic(const char* name, std::int32_t nodes, std::int32_t largest,
                                  Weight weight, bool decreasing_heads) {
    if (nodes < 2) {
        throw std::invalid_argument(std::string(name) + " needs --nodes of at least 2");
    }
    if (nodes > largest) {
        throw std::invalid_argument(std::string(name) + " --nodes " + std::to_string(nodes) +
                                    " is too large: the largest allowed is " +
                                    std::to_string(largest) +
                                    "; above it a path weighs 9999999 or more, which the "
                                    "programs read as no path");
    }
    GeneratedNetwork network;
    network.n = nodes;
    // nodes * (nodes - 1) / 2 is exactly one arc per pair i < j; the size_t cast comes before the
    // product so it cannot overflow 32 bits.
    network.arcs.reserve(static_cast<std::size_t>(nodes) * (nodes - 1) / 2);
    for (std::int32_t i = 1; i < nodes; ++i) {
        for (std::int32_t step = 0; step < nodes - i; ++step) {
            // With nodes = 4 and i = 2, decreasing heads gives the order 4, 3 and increasing heads
            // gives 3, 4.
            const std::int32_t j = decreasing_heads ? nodes - step : i + 1 + step;
            // Each arc is itself a path, so the size check keeps its weight below INF and the
            // narrowing to int32_t exact.
            network.arcs.push_back({i, j, static_cast<std::int32_t>(weight(nodes, i, j))});
        }
    }
    return network;
}

}  // namespace

std::int32_t lifo_hard_max_nodes() {
    // A static local is initialised once, on the first call, so the quadratic-per-size search runs
    // once per process.
    static const std::int32_t largest = largest_lifo_hard();
    return largest;
}

std::int32_t fifo_hard_max_nodes() {
    static const std::int32_t largest = largest_fifo_hard();
    return largest;
}

GeneratedNetwork lifo_hard(std::int32_t nodes) {
    return complete_acyclic("lifo-hard", nodes, lifo_hard_max_nodes(), lifo_hard_weight, false);
}

GeneratedNetwork fifo_hard(std::int32_t nodes) {
    return complete_acyclic("fifo-hard", nodes, fifo_hard_max_nodes(), fifo_hard_weight, true);
}

}  // namespace apsp::gen

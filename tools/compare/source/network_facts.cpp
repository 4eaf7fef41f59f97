/*
 * Reads a network file once with the suite's reader and derives facts on which programs' results
 * are known to differ. These are out-of-range nodes, weights at or beyond INF, node 0 used as a
 * transit, parallel arcs whose last line is not their lightest, and zero-weight cycles. For
 * networks small enough whose distances may reach INF, it also finds the count of distances at or
 * beyond INF and the sum of finite distances, by a 64-bit Dijkstra search from every node. The arc
 * callback fills the counters and collects arcs; both searches run after reading ends.
 */
#include "tools/compare/source/network_facts.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <queue>
#include <unordered_map>
#include <vector>

#include "harness/reader.h"

namespace apsp::compare {

namespace {

// One entry per ordered pair of nodes 1..n: the lightest weight seen, the weight on the latest
// line, and how many lines named the pair. `lightest` only means something once `lines` is above
// zero.
struct PairWeights {
    std::int32_t lightest = 0;
    std::int32_t last = 0;
    std::int32_t lines = 0;
};

// Kahn's elimination over the zero-weight arcs: whatever cannot be eliminated lies on or
// behind a cycle, so a cycle exists exactly when some node is left.
bool has_zero_weight_cycle(std::int32_t n, const std::vector<Arc>& zero_arcs) {
    // Nodes run 0..n, so node 0 takes part. With no zero-weight arcs every node has indegree 0,
    // all n + 1 are eliminated, and the answer is false.
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    std::vector<std::int32_t> indegree(nodes, 0);
    std::vector<std::vector<std::int32_t>> heads(nodes);
    for (const Arc& arc : zero_arcs) {
        heads[static_cast<std::size_t>(arc.tail)].push_back(arc.head);
        ++indegree[static_cast<std::size_t>(arc.head)];
    }
    // `ready` is used as a stack; the order of elimination does not matter, only how many nodes
    // get eliminated.
    std::vector<std::int32_t> ready;
    for (std::size_t v = 0; v < nodes; ++v) {
        if (indegree[v] == 0) {
            ready.push_back(static_cast<std::int32_t>(v));
        }
    }
    std::size_t eliminated = 0;
    while (!ready.empty()) {
        const std::int32_t u = ready.back();
        ready.pop_back();
        ++eliminated;
        for (const std::int32_t v : heads[static_cast<std::size_t>(u)]) {
            if (--indegree[static_cast<std::size_t>(v)] == 0) {
                ready.push_back(v);
            }
        }
    }
    // Example: zero-weight arcs 1->2 and 2->1 keep nodes 1 and 2 at indegree 1 for good, so only n
    // - 1 of the n + 1 nodes are eliminated. A zero-weight loop at a node likewise never lets that
    // node go.
    return eliminated < nodes;
}

// Distances from every node 1..n in 64 bits, the lightest of parallel arcs, node 0 a node like
// any other: the pairs whose distance reaches INF, and the sum of every finite distance.
void reference_search(std::int32_t n, const std::vector<Arc>& arcs, NetworkFacts& facts) {
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    // A compressed adjacency array: first[v + 1] first counts the arcs leaving v, then prefix sums
    // make first[v]..first[v + 1] v's slice of `out`. Example with n = 2 and tails 1, 1, 2: the
    // counts [0, 0, 2, 1] become [0, 0, 2, 3].
    std::vector<std::size_t> first(nodes + 1, 0);
    for (const Arc& arc : arcs) {
        ++first[static_cast<std::size_t>(arc.tail) + 1];
    }
    for (std::size_t v = 0; v < nodes; ++v) {
        first[v + 1] += first[v];
    }
    std::vector<std::pair<std::int32_t, std::int64_t>> out(arcs.size());
    // Each node's write position starts at the beginning of its slice and advances as arcs are
    // placed. Parallel arcs are all kept; relaxation ends up using the lightest of them.
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (const Arc& arc : arcs) {
        out[fill[static_cast<std::size_t>(arc.tail)]++] = {arc.head, arc.weight};
    }
    // Marks nodes the current source never reaches; they are left out of both the sum and the
    // count.
    constexpr std::int64_t unreached = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> distance(nodes);
    using Entry = std::pair<std::int64_t, std::int32_t>;
    std::int64_t beyond = 0;
    std::int64_t sum = 0;
    for (std::int32_t source = 1; source <= n; ++source) {
        std::fill(distance.begin(), distance.end(), unreached);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
        distance[static_cast<std::size_t>(source)] = 0;
        heap.push({0, source});
        while (!heap.empty()) {
            const auto [d, u] = heap.top();
            heap.pop();
            // Lazy deletion: an entry whose distance was since improved by a later push is stale
            // and is skipped.
            if (d != distance[static_cast<std::size_t>(u)]) {
                continue;
            }
            const auto at = static_cast<std::size_t>(u);
            for (std::size_t e = first[at]; e < first[at + 1]; ++e) {
                const auto [v, w] = out[e];
                if (d + w < distance[static_cast<std::size_t>(v)]) {
                    distance[static_cast<std::size_t>(v)] = d + w;
                    heap.push({d + w, v});
                }
            }
        }
        // Node 0 is searched through but is neither a source nor a counted target. The source
        // itself adds its distance of 0 to the sum.
        for (std::size_t v = 1; v < nodes; ++v) {
            if (distance[v] == unreached) {
                continue;
            }
            sum += distance[v];
            beyond += distance[v] >= INF ? 1 : 0;
        }
    }
    facts.pairs_beyond_inf = beyond;
    facts.true_sum = sum;
}

}  // namespace

NetworkFacts read_network_facts(const std::string& path) {
    std::ifstream file(path);
    if (!file.is_open()) {
        throw InputError("cannot open network file '" + path + "'");
    }
    NetworkSource source{file, path};
    const ProblemLine problem = read_problem_line(source);
    NetworkFacts facts;
    facts.n = problem.n;
    facts.m = problem.m;
    // n is widened to 64 bits so that the pair key tail * (n + 1) + head cannot overflow. For n =
    // 3, the pair (2, 1) has key 2 * 4 + 1 = 9.
    const auto n = static_cast<std::uint64_t>(problem.n);
    std::unordered_map<std::uint64_t, PairWeights> pairs;
    std::vector<Arc> zero_arcs;
    std::vector<Arc> all_arcs;  // kept while a reference search may be needed and affordable
    // Above 20000 nodes no arcs are kept, so the reference search never runs and its two facts
    // keep their defaults.
    const bool affordable = problem.n <= 20000;
    bool into_0 = false;
    bool out_of_0 = false;
    read_arc_lines(source, [&](const Arc& arc) {
        ++facts.arc_lines;
        // An arc naming a node beyond n is counted as a line and otherwise ignored. It also turns
        // off the may_reach_inf and zero-weight-cycle results below.
        if (arc.tail > problem.n || arc.head > problem.n) {
            facts.node_out_of_range = true;
            return;
        }
        facts.heavy_weight = facts.heavy_weight || arc.weight >= INF;
        // Arcs leaving node 0 do not raise largest_weight.
        if (arc.tail >= 1) {
            facts.largest_weight = std::max(facts.largest_weight, arc.weight);
        }
        // A transit needs an arc entering 0 from another node and one leaving 0 to another node;
        // loops at 0 count for neither.
        into_0 = into_0 || (arc.head == 0 && arc.tail != 0);
        out_of_0 = out_of_0 || (arc.tail == 0 && arc.head != 0);
        if (arc.weight == 0) {
            zero_arcs.push_back(arc);
        }
        // Loops never shorten a path, so they stay out of the reference search. A zero-weight loop
        // still reaches zero_arcs and makes the cycle test true.
        if (affordable && arc.tail != arc.head) {
            all_arcs.push_back(arc);
        }
        if (arc.tail >= 1 && arc.head >= 1 && arc.tail != arc.head) {
            const std::uint64_t key = static_cast<std::uint64_t>(arc.tail) * (n + 1) +
                                      static_cast<std::uint64_t>(arc.head);
            PairWeights& seen = pairs[key];
            // A pair's first line sets `lightest` directly and later lines take the minimum, while
            // `last` always follows the latest line.
            seen.lightest = seen.lines == 0 ? arc.weight : std::min(seen.lightest, arc.weight);
            seen.last = arc.weight;
            ++seen.lines;
        }
    });
    for (const auto& [key, seen] : pairs) {
        // Since `lightest` is the minimum, a `last` that differs from it is heavier. Such a pair
        // counts once, however many lines it has.
        if (seen.lines > 1 && seen.last != seen.lightest) {
            ++facts.heavier_last_parallel;
        }
    }
    facts.node0_transit = into_0 && out_of_0;
    // A path without repeated nodes has at most n - 1 arcs, so (n - 1) times the largest weight
    // bounds each shortest distance. Only when that bound reaches INF can a distance do so.
    // Example: n = 1001 with largest weight 1000 bounds distances by 1000000.
    facts.may_reach_inf = problem.n > 1 && !facts.node_out_of_range &&
                          std::int64_t{problem.n - 1} * facts.largest_weight >= INF;
    // The reference search does about n Dijkstra runs over the kept arcs. It runs only when n
    // times the kept arc count stays within 4e9.
    if (facts.may_reach_inf && affordable &&
        static_cast<double>(problem.n) * static_cast<double>(all_arcs.size()) <= 4e9) {
        reference_search(problem.n, all_arcs, facts);
    }
    // The cycle test indexes its arrays by node number, so it runs only when every arc stays
    // within 0..n.
    facts.zero_weight_cycle =
        !facts.node_out_of_range && has_zero_weight_cycle(problem.n, zero_arcs);
    return facts;
}

}  // namespace apsp::compare

#include "tools/compare/source/network_facts.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "harness/reader.h"

namespace apsp::compare {

namespace {

struct PairWeights {
    std::int32_t lightest = 0;
    std::int32_t last = 0;
    std::int32_t lines = 0;
};

// Kahn's elimination over the zero-weight arcs: whatever cannot be eliminated lies on or
// behind a cycle, so a cycle exists exactly when some node is left.
bool has_zero_weight_cycle(std::int32_t n, const std::vector<Arc>& zero_arcs) {
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    std::vector<std::int32_t> indegree(nodes, 0);
    std::vector<std::vector<std::int32_t>> heads(nodes);
    for (const Arc& arc : zero_arcs) {
        heads[static_cast<std::size_t>(arc.tail)].push_back(arc.head);
        ++indegree[static_cast<std::size_t>(arc.head)];
    }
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
    return eliminated < nodes;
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
    const auto n = static_cast<std::uint64_t>(problem.n);
    std::unordered_map<std::uint64_t, PairWeights> pairs;
    std::vector<Arc> zero_arcs;
    bool into_0 = false;
    bool out_of_0 = false;
    read_arc_lines(source, [&](const Arc& arc) {
        ++facts.arc_lines;
        if (arc.tail > problem.n || arc.head > problem.n) {
            facts.node_out_of_range = true;
            return;
        }
        facts.heavy_weight = facts.heavy_weight || arc.weight >= INF;
        if (arc.tail >= 1) {
            facts.largest_weight = std::max(facts.largest_weight, arc.weight);
        }
        into_0 = into_0 || (arc.head == 0 && arc.tail != 0);
        out_of_0 = out_of_0 || (arc.tail == 0 && arc.head != 0);
        if (arc.weight == 0) {
            zero_arcs.push_back(arc);
        }
        if (arc.tail >= 1 && arc.head >= 1 && arc.tail != arc.head) {
            const std::uint64_t key = static_cast<std::uint64_t>(arc.tail) * (n + 1) +
                                      static_cast<std::uint64_t>(arc.head);
            PairWeights& seen = pairs[key];
            seen.lightest = seen.lines == 0 ? arc.weight : std::min(seen.lightest, arc.weight);
            seen.last = arc.weight;
            ++seen.lines;
        }
    });
    for (const auto& [key, seen] : pairs) {
        if (seen.lines > 1 && seen.last != seen.lightest) {
            ++facts.heavier_last_parallel;
        }
    }
    facts.node0_transit = into_0 && out_of_0;
    facts.zero_weight_cycle =
        !facts.node_out_of_range && has_zero_weight_cycle(problem.n, zero_arcs);
    return facts;
}

}  // namespace apsp::compare

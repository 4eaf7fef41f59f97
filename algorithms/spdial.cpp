#include "algorithms/spdial.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace apsp {

std::int32_t bucket_range(const AdjacencyLists& store, SpdialVariant variant) {
    std::int32_t largest = 0;
    for (std::int32_t t = 1; t <= store.n; ++t) {
        for (const std::int32_t w : store.weights[t]) {
            largest = std::max(largest, w);
        }
    }
    if (variant == SpdialVariant::root) {
        // Exact for every 32-bit value: the double square root is correctly rounded.
        return static_cast<std::int32_t>(std::sqrt(static_cast<double>(largest)));
    }
    return largest;
}

std::int32_t zero_weight_cycle_node(const AdjacencyLists& store) {
    // Iterative depth-first search over zero-weight arcs; a grey head closes a cycle.
    enum : std::uint8_t { white, grey, black };
    const std::size_t nodes = static_cast<std::size_t>(store.n) + 1;
    std::vector<std::uint8_t> colour(nodes, white);
    std::vector<std::pair<std::int32_t, std::size_t>> path;  // node, next arc to look at
    for (std::size_t root = 0; root < nodes; ++root) {
        if (colour[root] != white) {
            continue;
        }
        colour[root] = grey;
        path.emplace_back(static_cast<std::int32_t>(root), 0);
        while (!path.empty()) {
            auto& [u, next] = path.back();
            const auto& heads = store.heads[u];
            const auto& weights = store.weights[u];
            while (next < heads.size() && (weights[next] != 0 || colour[heads[next]] == black)) {
                ++next;
            }
            if (next == heads.size()) {
                colour[u] = black;
                path.pop_back();
                continue;
            }
            const std::int32_t v = heads[next++];
            if (colour[v] == grey) {
                return v;
            }
            colour[v] = grey;
            path.emplace_back(v, 0);
        }
    }
    return -1;
}

void dial_search(const AdjacencyLists& store, std::int32_t c, std::int32_t s, DistanceTable& table,
                 std::uint32_t& work_counter) {
    std::int32_t* label = table.row(s);
    const std::size_t initial = static_cast<std::size_t>(store.n) * static_cast<std::size_t>(c) + 1;
    std::vector<std::vector<std::int32_t>> buckets(initial);
    buckets[0].push_back(s);
    std::size_t k = 0;
    while (true) {
        while (k < buckets.size() && buckets[k].empty()) {
            ++k;
        }
        if (k == buckets.size()) {
            break;
        }
        const std::int32_t u = buckets[k].front();
        buckets[k].erase(buckets[k].begin());
        const std::vector<std::int32_t>& heads = store.heads[u];
        const std::vector<std::int32_t>& weights = store.weights[u];
        for (std::size_t j = 0; j < heads.size(); ++j) {
            const std::int32_t v = heads[j];
            const std::int64_t candidate = std::int64_t{label[u]} + weights[j];
            if (candidate >= INF || label[v] < candidate) {
                continue;
            }
            if (label[v] != INF) {
                ++work_counter;
                std::vector<std::int32_t>& old = buckets[static_cast<std::size_t>(label[v])];
                old.erase(std::remove(old.begin(), old.end(), v), old.end());
            }
            const auto index = static_cast<std::size_t>(candidate);
            if (index >= buckets.size()) {
                buckets.resize(index + 1);
            }
            buckets[index].push_back(v);
            label[v] = static_cast<std::int32_t>(candidate);
        }
    }
}

void spdial_pass(const AdjacencyLists& store, std::int32_t c, DistanceTable& table,
                 std::uint32_t& work_counter) {
    for (std::int32_t s = 1; s <= store.n; ++s) {
        dial_search(store, c, s, table, work_counter);
    }
}

void SpdialModule::take_arc(const Arc& arc) {
    if (variant == SpdialVariant::trace) {
        *trace << arc.weight << std::endl;
    }
    add_arc(store, arc.tail, arc.head, arc.weight);
}

void SpdialModule::prepare_run() {
    const std::int32_t cycle_node = zero_weight_cycle_node(store);
    if (cycle_node >= 0) {
        throw InputError("node " + std::to_string(cycle_node) +
                         " lies on a cycle of zero-weight arcs; the bucket search cannot end");
    }
    c = bucket_range(store, variant);
    const std::int64_t buckets = std::int64_t{store.n} * c + 1;
    if (buckets > INT32_MAX) {
        throw InputError("bucket range n*C + 1 = " + std::to_string(buckets) +
                         " is above 2147483647 (n = " + std::to_string(store.n) +
                         ", C = " + std::to_string(c) + ")");
    }
    if (variant == SpdialVariant::trace) {
        *trace << "C = " << c << std::endl;
        *trace << "C = " << c << std::endl;
    }
}

}  // namespace apsp

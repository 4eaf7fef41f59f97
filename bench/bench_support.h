// A network file read for the micro-benchmarks: its arcs in file order and the same arcs in
// compressed rows (the arcs of tail t at start[t] .. start[t + 1] - 1, in file order).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace bench {

struct Csr {
    std::int32_t n = 0;
    std::vector<std::int32_t> start;  // n + 2 offsets
    std::vector<std::int32_t> head;
    std::vector<std::int32_t> weight;
};

inline Csr make_csr(std::int32_t n, const std::vector<apsp::Arc>& arcs) {
    Csr g;
    g.n = n;
    g.start.assign(static_cast<std::size_t>(n) + 2, 0);
    for (const apsp::Arc& a : arcs) {
        ++g.start[static_cast<std::size_t>(a.tail) + 1];
    }
    for (std::size_t v = 1; v < g.start.size(); ++v) {
        g.start[v] += g.start[v - 1];
    }
    std::vector<std::int32_t> next(g.start.begin(), g.start.end() - 1);
    g.head.resize(arcs.size());
    g.weight.resize(arcs.size());
    for (const apsp::Arc& a : arcs) {
        const std::int32_t slot = next[static_cast<std::size_t>(a.tail)]++;
        g.head[slot] = a.head;
        g.weight[slot] = a.weight;
    }
    return g;
}

struct Network {
    std::string name;
    std::int32_t n = 0;
    std::vector<apsp::Arc> arcs;
    Csr csr;
};

inline Network read_network(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw apsp::InputError(path + ": cannot be opened");
    }
    apsp::NetworkSource source{in, path};
    Network net;
    net.name = path.substr(path.find_last_of('/') + 1);
    net.n = apsp::read_problem_line(source).n;
    apsp::read_arc_lines(source, [&](const apsp::Arc& a) { net.arcs.push_back(a); });
    net.csr = make_csr(net.n, net.arcs);
    return net;
}

}  // namespace bench

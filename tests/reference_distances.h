// Deliberately plain 64-bit references for whole tables: true shortest paths for the
// searches and the triple loop under either Floyd-Warshall rule. Nothing here wraps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "harness/reader.h"

namespace apsp::testing {

using Matrix = std::vector<std::vector<std::int64_t>>;

// Shortest paths over nodes 0..n (the lightest of parallel arcs); a distance of INF or more
// is no path and reads INF.
inline Matrix reference_searches(std::int32_t n, const std::vector<Arc>& arcs) {
    const std::int64_t none = std::int64_t{1} << 40;
    Matrix d(n + 1, std::vector<std::int64_t>(n + 1, none));
    for (std::int32_t v = 0; v <= n; ++v) {
        d[v][v] = 0;
    }
    for (const Arc& a : arcs) {
        d[a.tail][a.head] = std::min<std::int64_t>(d[a.tail][a.head], a.weight);
    }
    for (std::int32_t k = 0; k <= n; ++k) {
        for (std::int32_t i = 0; i <= n; ++i) {
            for (std::int32_t j = 0; j <= n; ++j) {
                d[i][j] = std::min(d[i][j], d[i][k] + d[k][j]);
            }
        }
    }
    for (auto& row : d) {
        for (auto& x : row) {
            x = std::min<std::int64_t>(x, INF);
        }
    }
    return d;
}

// The plain triple loop over rows and columns 1..n under either module's rule, on the
// table of the arcs (the last line of a pair wins, then the diagonal is 0): fwa lowers and
// counts when neither leg is INF and the sum is below the entry; fwg counts when neither
// leg is INF and the sum is below the entry or the entry is INF, and lowers whenever the
// sum is below it.
inline Matrix reference_floyd(std::int32_t n, const std::vector<Arc>& arcs, bool fwg_rule,
                              std::uint64_t& count) {
    Matrix c(n + 1, std::vector<std::int64_t>(n + 1, INF));
    for (const Arc& a : arcs) {
        c[a.tail][a.head] = a.weight;
    }
    for (std::int32_t v = 1; v <= n; ++v) {
        c[v][v] = 0;
    }
    count = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= n; ++j) {
                const bool finite_legs = c[i][k] != INF && c[k][j] != INF;
                const std::int64_t via = c[i][k] + c[k][j];
                if (fwg_rule) {
                    count += finite_legs && (via < c[i][j] || c[i][j] == INF) ? 1 : 0;
                    c[i][j] = std::min(c[i][j], via);
                } else if (finite_legs && via < c[i][j]) {
                    ++count;
                    c[i][j] = via;
                }
            }
        }
    }
    return c;
}

}  // namespace apsp::testing

/*
 * Sizes, builds and sums the (n+1)-square distance table. table_entries vets the entry count,
 * make_inf_table then fills a table with INF, and sum_finite folds rows and columns 1..n, skipping
 * INF, into a 32-bit total that wraps.
 */
#include "harness/distance_table.h"

#include <new>

namespace apsp {

std::size_t table_entries(std::int32_t n) {
    const std::uint64_t side = static_cast<std::uint64_t>(n) + 1;  // n >= 0, so side <= 2^31
    const std::uint64_t entries = side * side;                     // <= 2^62: no wrap
    // A count above this throws bad_alloc here, before assign could throw length_error.
    const std::uint64_t limit = std::vector<std::int32_t>().max_size();
    if (entries > limit) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(entries);
}

DistanceTable make_inf_table(std::int32_t n) {
    DistanceTable table;
    table.n = n;
    table.entries.assign(table_entries(n), INF);
    return table;
}

std::uint32_t sum_finite(const DistanceTable& table) {
    std::uint32_t sum = 0;
    for (std::int32_t s = 1; s <= table.n; ++s) {
        const std::int32_t* row = table.row(s);
        for (std::int32_t t = 1; t <= table.n; ++t) {
            const std::int32_t d = row[t];
            // Row and column 0 are never summed; e.g. entries 3, INF, 5 add 8.
            sum += d != INF ? static_cast<std::uint32_t>(d) : 0u;
        }
    }
    return sum;
}

}  // namespace apsp

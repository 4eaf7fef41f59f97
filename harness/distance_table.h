// The distance table of one iteration, and the two things every iteration does with it:
// make it (every entry INF) and sum its finite entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "harness/reader.h"

namespace apsp {

// n+1 rows of n+1 entries in one contiguous block, indexed directly by node number.
struct DistanceTable {
    std::int32_t n = 0;
    std::vector<std::int32_t> entries;

    std::size_t stride() const { return static_cast<std::size_t>(n) + 1; }
    std::int32_t* row(std::int32_t s) { return entries.data() + stride() * s; }
    const std::int32_t* row(std::int32_t s) const { return entries.data() + stride() * s; }
};

// Asks the processor to bring row s into its caches before a search reads and writes it.
// The table is filled whole before the searches run, so by the time a search comes to its
// row the row has left the caches, and each scattered label read would wait for memory in
// turn; asked for together, the row's lines arrive in the time of a few. Changes no entry.
inline void prefetch_row(DistanceTable& table, std::int32_t s) {
    const std::int32_t* const row = table.row(s);
    const std::size_t entries = table.stride();
    constexpr std::size_t per_line = 64 / sizeof(std::int32_t);
    for (std::size_t i = 0; i < entries; i += per_line) {
        __builtin_prefetch(row + i, 1);
    }
}

// Number of entries of an (n+1) x (n+1) table; throws std::bad_alloc when no such table
// can be addressed on this machine.
std::size_t table_entries(std::int32_t n);

// A table of n+1 rows, every entry INF.
DistanceTable make_inf_table(std::int32_t n);

// Sum of the entries of rows and columns 1..n that are not INF, modulo 2^32.
std::uint32_t sum_finite(const DistanceTable& table);

}  // namespace apsp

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

// Number of entries of an (n+1) x (n+1) table; throws std::bad_alloc when no such table
// can be addressed on this machine.
std::size_t table_entries(std::int32_t n);

// A table of n+1 rows, every entry INF.
DistanceTable make_inf_table(std::int32_t n);

// Sum of the entries of rows and columns 1..n that are not INF, modulo 2^32.
std::uint32_t sum_finite(const DistanceTable& table);

}  // namespace apsp

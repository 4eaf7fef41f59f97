// The Floyd-Warshall triple loops shared by fwa and fwg, over a contiguous (n+1) x (n+1)
// table of non-negative entries (row-major, stride n+1; row and column 0 are not touched).
// k, i and j run 1..n in increasing order, k outermost. Each returns its count modulo 2^32.
//
// Every entry stays in 0..2147483647, so a sum of two entries fits in 32 unsigned bits
// exactly: the loops compare that unsigned sum, which is the same as a sum formed without
// wrap-around.
#pragma once

#include <cstdint>

namespace apsp {

// Lowers D[i][j] to D[i][k] + D[k][j] when that sum is smaller and neither leg is INF;
// counts lowered entries.
std::uint32_t fwa_triple_loop(std::int32_t* d, std::int32_t n);

// Counts a triple when neither leg is INF and the sum is below C[i][j] or C[i][j] is INF;
// lowers C[i][j] whenever the sum is below it.
std::uint32_t fwg_triple_loop(std::int32_t* c, std::int32_t n);

}  // namespace apsp

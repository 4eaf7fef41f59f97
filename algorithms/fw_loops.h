// The Floyd-Warshall triple loops shared by fwa and fwg, over a contiguous (n+1) x (n+1)
// table of non-negative entries (row-major, stride n+1; row and column 0 are not touched).
// k, i and j run 1..n in increasing order, k outermost. Each returns its count modulo 2^32.
//
// Every entry stays in 0..2147483647, so a sum of two entries fits in 32 unsigned bits
// exactly: the loops compare that unsigned sum, which is the same as a sum formed without
// wrap-around. D[k][k] must be 0 for k = 1..n on entry.
//
// PERFORMANCE. The result (final table and count) is exactly that of the plain k-i-j loop;
// the work is reordered in a way that cannot change it:
//
// - During step k neither row k nor column k changes (D[k][k] stays 0 and nothing is
//   negative), so each triple (k, i, j) reads D[i][k], D[k][j] and D[i][j] as they stood
//   after step k-1, and the j loop is a data-parallel min-plus over 16 lanes whose compare
//   masks are summed into per-lane counters (wrap-around in the lanes is harmless: only the
//   total modulo 2^32 is returned).
// - The k's run in blocks K of 64. The cross (rows K and columns K) depends only on itself,
//   so it is done first, in k order, keeping a copy of row k and of column k as they stood
//   at step k. Every other entry (i, j) then needs only those copies and its own value, so it
//   goes through all the steps of K in a row, held in registers, and sees the same sequence
//   of values as in the plain loop. The same triples are counted, in another order.
// - fwa's copies carry 2147483647 in place of INF: a sum with that leg is never below an
//   entry, so the INF guards cost nothing in the inner loop.
// - The AVX-512 version relaxes those tiles with intrinsics: each compare lands in a mask
//   register and a masked subtract counts it. fwg counts the lanes whose leg D[k][j] is
//   finite, less those where C[i][j] is neither INF nor above the sum. A row whose leg
//   D[i][k] is INF takes one branch per step: fwa skips it (no sum can be below an entry),
//   fwg only lowers (an entry above INF can still drop) and counts nothing.
// - fwg runs fwa's loop when no entry exceeds INF and no two finite entries add up to INF
//   or more (checked on the table first, in one pass over it): then both rules lower and
//   count exactly the same triples, and fwa's needs one compare per lane instead of two.
// - Tables of fewer than 16 nodes run the plain loop: there the blocked loop's set-up
//   costs more than the whole pass.
// - The loops are written once over 16-lane vectors and compiled three times, for AVX-512,
//   AVX2 and the baseline instruction set (function multiversioning through target
//   attributes). The first call picks the best version this processor runs, so a default
//   build uses AVX-512 where it exists and still runs, with the same numbers, anywhere.
// - Without AVX-512 the register tiles do not fit and spill, so fwa's AVX2 and baseline
//   versions run the k-i-j loop in a select form the compiler vectorises instead (a row with
//   an INF leg D[i][k] skipped), which is the faster there.
#pragma once

#include <cstdint>

namespace apsp {

// Lowers D[i][j] to D[i][k] + D[k][j] when that sum is smaller and neither leg is INF;
// counts lowered entries.
std::uint32_t fwa_triple_loop(std::int32_t* d, std::int32_t n);

// Counts a triple when neither leg is INF and the sum is below C[i][j] or C[i][j] is INF;
// lowers C[i][j] whenever the sum is below it.
std::uint32_t fwg_triple_loop(std::int32_t* c, std::int32_t n);

// The instruction-set versions, one by one, for tests and benchmarks. A version may only be
// called where fw_code_available says this processor runs it.
enum class FwCode { baseline, avx2, avx512 };
bool fw_code_available(FwCode code);
FwCode best_fw_code();
std::uint32_t fwa_triple_loop_with(FwCode code, std::int32_t* d, std::int32_t n);
std::uint32_t fwg_triple_loop_with(FwCode code, std::int32_t* c, std::int32_t n);

}  // namespace apsp

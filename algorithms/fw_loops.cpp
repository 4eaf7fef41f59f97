#include "algorithms/fw_loops.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "harness/reader.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FW_TARGET(isa) __attribute__((target(isa)))
#define FW_HAS_VERSIONS 1
#else
#define FW_TARGET(isa)
#define FW_HAS_VERSIONS 0
#endif

namespace apsp {
namespace {

// 16 unsigned 32-bit lanes. Comparisons give 0 or all ones per lane.
typedef std::uint32_t Lanes __attribute__((vector_size(64)));

constexpr std::int32_t kLanes = 16;
constexpr std::int32_t kBlock = 64;        // k's per block
constexpr std::int32_t kCrossChunk = 256;  // columns per chunk of the rows of the cross
constexpr std::int32_t kTileRows = 4;      // table rows held in registers at once
constexpr std::int32_t kTileVectors = 4;   // vectors per row held in registers
constexpr std::int32_t kTileWidth = kTileVectors * kLanes;
constexpr std::uint32_t kInf = static_cast<std::uint32_t>(INF);
constexpr std::uint32_t kNever = 2147483647;  // fwa's stand-in for an INF leg

enum class Rule { fwa, fwg };

// The code below is inlined into each instruction-set version of blocked_loop.
#define FW_INLINE inline __attribute__((always_inline))

// Vectors go by reference: passing them by value would depend on the instruction set.
FW_INLINE void load_lanes(Lanes& v, const std::uint32_t* p) {
    std::memcpy(&v, p, sizeof v);
}

FW_INLINE void store_lanes(std::uint32_t* p, const Lanes& v) {
    std::memcpy(p, &v, sizeof v);
}

FW_INLINE std::uint32_t lane_total(const Lanes& v) {
    std::uint32_t total = 0;
    for (std::int32_t l = 0; l < kLanes; ++l) {
        total += v[l];
    }
    return total;
}

// One triple per lane: c is D[i][j], b is D[k][j] (fwa: from a copy with INF replaced by
// kNever), a is D[i][k] and a_finite is all ones when a != INF (fwg only). A counted lane
// adds 1 to counted (subtracting the all-ones mask).
template <Rule rule>
FW_INLINE void step(Lanes& c, const Lanes& b, std::uint32_t a, const Lanes& a_finite,
                    Lanes& counted) {
    const Lanes sum = b + a;
    const Lanes lower = (Lanes)(sum < c);
    if constexpr (rule == Rule::fwa) {
        counted -= lower;
    } else {
        counted -= (lower | (Lanes)(c == kInf)) & (Lanes)(b != kInf) & a_finite;
    }
    c = sum < c ? sum : c;
}

FW_INLINE void finite_mask(Lanes& mask, std::uint32_t a) {
    const Lanes zero = {};
    mask = (Lanes)((zero + a) != kInf);
}

// Step k on the entries row[0..width) of one row, with b_row[0..width) as row k's entries
// in those columns. A short last part runs on a padded copy whose extra entries are 0: no
// sum is below 0 and 0 is not INF, so those lanes neither change nor count.
template <Rule rule>
FW_INLINE std::uint32_t relax_segment(std::uint32_t* row, const std::uint32_t* b_row,
                                      std::uint32_t a, std::int32_t width) {
    Lanes a_finite;
    finite_mask(a_finite, a);
    Lanes counted = {};
    Lanes b, c;
    std::int32_t j = 0;
    for (; j + kLanes <= width; j += kLanes) {
        load_lanes(c, row + j);
        load_lanes(b, b_row + j);
        step<rule>(c, b, a, a_finite, counted);
        store_lanes(row + j, c);
    }
    if (j < width) {
        const std::size_t rest = static_cast<std::size_t>(width - j);
        std::uint32_t c_pad[kLanes] = {};
        std::uint32_t b_pad[kLanes] = {};
        std::memcpy(c_pad, row + j, rest * sizeof(std::uint32_t));
        std::memcpy(b_pad, b_row + j, rest * sizeof(std::uint32_t));
        load_lanes(c, c_pad);
        load_lanes(b, b_pad);
        step<rule>(c, b, a, a_finite, counted);
        store_lanes(c_pad, c);
        std::memcpy(row + j, c_pad, rest * sizeof(std::uint32_t));
    }
    return lane_total(counted);
}

// All steps of one block on a tile of `rows` table rows by kTileWidth columns, held in
// registers. c_rows[r] points at the tile's first entry in row r, a_rows[r] at that row's
// column copies (one per step), b_tile at the row copies packed kTileWidth apart.
template <Rule rule, std::int32_t rows>
FW_INLINE std::uint32_t relax_tile(std::uint32_t* const* c_rows, const std::uint32_t* const* a_rows,
                                   const std::uint32_t* b_tile, std::int32_t steps) {
    Lanes c[rows][kTileVectors];
    Lanes counted[rows] = {};
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t v = 0; v < kTileVectors; ++v) {
            load_lanes(c[r][v], c_rows[r] + v * kLanes);
        }
    }
    for (std::int32_t s = 0; s < steps; ++s) {
        Lanes b[kTileVectors];
        for (std::int32_t v = 0; v < kTileVectors; ++v) {
            load_lanes(b[v], b_tile + s * kTileWidth + v * kLanes);
        }
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::uint32_t a = a_rows[r][s];
            Lanes a_finite = {};
            if constexpr (rule == Rule::fwg) {
                finite_mask(a_finite, a);
            }
            for (std::int32_t v = 0; v < kTileVectors; ++v) {
                step<rule>(c[r][v], b[v], a, a_finite, counted[r]);
            }
        }
    }
    std::uint32_t total = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t v = 0; v < kTileVectors; ++v) {
            store_lanes(c_rows[r] + v * kLanes, c[r][v]);
        }
        total += lane_total(counted[r]);
    }
    return total;
}

// How the tiles of step 3 are relaxed: the 16-lane vector code above, or AVX-512 code
// that keeps each compare in a mask register, counts with one masked subtract and skips
// the work of an INF leg D[i][k] with one branch per row and step.
enum class Tiles { lanes, avx512 };

#if FW_HAS_VERSIONS
// relax_tile in AVX-512, the same triples in the same order. Only called from the AVX-512
// versions. fwa: sum < c lowers and counts (INF legs are kNever in the copies and can never
// be below an entry). fwg: c takes the minimum, and a lane counts when both legs are finite
// and the sum is below c or c is INF, that is, unless c is not INF and c <= sum.
template <Rule rule, std::int32_t rows>
FW_TARGET("avx512f")
__attribute__((noinline)) std::uint32_t
    relax_tile_avx512(std::uint32_t* const* c_rows, const std::uint32_t* const* a_rows,
                      const std::uint32_t* b_tile, std::int32_t steps) {
    const __m512i inf = _mm512_set1_epi32(static_cast<int>(kInf));
    const __m512i minus_one = _mm512_set1_epi32(-1);
    // The masked forms with every lane selected: the plain ones trip GCC 12's
    // uninitialised-value warning inside the intrinsics header.
    const __mmask16 all_lanes = 0xFFFF;
    std::uint32_t finite_legs = 0;  // fwg: triples with both legs finite
    __m512i c[rows][kTileVectors];
    __m512i counted[rows];  // fwa: lowered entries; fwg: finite-leg triples not counted
    for (std::int32_t r = 0; r < rows; ++r) {
        counted[r] = _mm512_setzero_si512();
        for (std::int32_t v = 0; v < kTileVectors; ++v) {
            c[r][v] = _mm512_loadu_si512(c_rows[r] + v * kLanes);
        }
    }
    for (std::int32_t s = 0; s < steps; ++s) {
        __m512i b[kTileVectors];
        __mmask16 b_finite[kTileVectors];
        std::uint32_t legs_in_step = 0;
        for (std::int32_t v = 0; v < kTileVectors; ++v) {
            b[v] = _mm512_loadu_si512(b_tile + s * kTileWidth + v * kLanes);
            if constexpr (rule == Rule::fwg) {
                b_finite[v] = _mm512_cmpneq_epu32_mask(b[v], inf);
                legs_in_step += static_cast<std::uint32_t>(__builtin_popcount(b_finite[v]));
            }
        }
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::uint32_t a_value = a_rows[r][s];
            const __m512i a = _mm512_set1_epi32(static_cast<int>(a_value));
            if constexpr (rule == Rule::fwa) {
                if (a_value == kNever) {
                    continue;  // an INF leg: no sum gets below an entry
                }
                for (std::int32_t v = 0; v < kTileVectors; ++v) {
                    const __m512i sum = _mm512_add_epi32(b[v], a);
                    const __mmask16 lower = _mm512_cmplt_epu32_mask(sum, c[r][v]);
                    c[r][v] = _mm512_mask_min_epu32(c[r][v], all_lanes, sum, c[r][v]);
                    counted[r] = _mm512_mask_sub_epi32(counted[r], lower, counted[r], minus_one);
                }
            } else {
                // An INF leg D[i][k] counts nothing; its sum can still lower an entry
                // above INF.
                if (a_value == kInf) {
                    for (std::int32_t v = 0; v < kTileVectors; ++v) {
                        const __m512i sum = _mm512_add_epi32(b[v], a);
                        c[r][v] = _mm512_mask_min_epu32(c[r][v], all_lanes, sum, c[r][v]);
                    }
                    continue;
                }
                // Counted as the lanes with a finite leg D[k][j] (counted once per step)
                // less the lanes among them where c is not INF and not above the sum: two
                // compares chained through their masks, no mask arithmetic per lane.
                finite_legs += legs_in_step;
                for (std::int32_t v = 0; v < kTileVectors; ++v) {
                    const __m512i sum = _mm512_add_epi32(b[v], a);
                    const __mmask16 legs = b_finite[v];
                    __mmask16 missed = _mm512_mask_cmpneq_epu32_mask(legs, c[r][v], inf);
                    missed = _mm512_mask_cmple_epu32_mask(missed, c[r][v], sum);
                    c[r][v] = _mm512_mask_min_epu32(c[r][v], all_lanes, sum, c[r][v]);
                    counted[r] = _mm512_mask_sub_epi32(counted[r], missed, counted[r], minus_one);
                }
            }
        }
    }
    std::uint32_t total = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t v = 0; v < kTileVectors; ++v) {
            _mm512_storeu_si512(c_rows[r] + v * kLanes, c[r][v]);
        }
        std::uint32_t lanes[kLanes];
        _mm512_storeu_si512(lanes, counted[r]);
        for (const std::uint32_t lane : lanes) {
            total += lane;
        }
    }
    return rule == Rule::fwa ? total : finite_legs - total;
}
#endif

template <Rule rule, std::int32_t rows, Tiles tiles>
FW_INLINE std::uint32_t relax_tile_with(std::uint32_t* const* c_rows,
                                        const std::uint32_t* const* a_rows,
                                        const std::uint32_t* b_tile, std::int32_t steps) {
#if FW_HAS_VERSIONS
    if constexpr (tiles == Tiles::avx512) {
        return relax_tile_avx512<rule, rows>(c_rows, a_rows, b_tile, steps);
    }
#endif
    return relax_tile<rule, rows>(c_rows, a_rows, b_tile, steps);
}

// A tile narrower than kTileWidth (the end of a column range) runs on padded copies of its
// rows, whose extra entries are 0 and so neither change nor count.
template <Rule rule, std::int32_t rows, Tiles tiles>
FW_INLINE std::uint32_t relax_tile_at(std::uint32_t* d, std::size_t stride,
                                      const std::int32_t* row_ids, std::int32_t j0,
                                      std::int32_t width, const std::uint32_t* col_copy,
                                      const std::uint32_t* b_tile, std::int32_t steps) {
    std::uint32_t* c_rows[rows];
    const std::uint32_t* a_rows[rows];
    for (std::int32_t r = 0; r < rows; ++r) {
        c_rows[r] = d + stride * static_cast<std::size_t>(row_ids[r]) + j0;
        a_rows[r] = col_copy + static_cast<std::size_t>(kBlock) * row_ids[r];
    }
    if (width == kTileWidth) {
        return relax_tile_with<rule, rows, tiles>(c_rows, a_rows, b_tile, steps);
    }
    std::uint32_t pad[rows][kTileWidth] = {};
    std::uint32_t* pad_rows[rows];
    const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    for (std::int32_t r = 0; r < rows; ++r) {
        std::memcpy(pad[r], c_rows[r], bytes);
        pad_rows[r] = pad[r];
    }
    const std::uint32_t counted =
        relax_tile_with<rule, rows, tiles>(pad_rows, a_rows, b_tile, steps);
    for (std::int32_t r = 0; r < rows; ++r) {
        std::memcpy(c_rows[r], pad[r], bytes);
    }
    return counted;
}

template <Rule rule>
FW_INLINE std::uint32_t copy_value(std::uint32_t x) {
    return rule == Rule::fwa && x == kInf ? kNever : x;
}

template <Rule rule, Tiles tiles>
FW_INLINE std::uint32_t blocked_loop_body(std::uint32_t* d, std::int32_t n) {
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    // Row copies: row_copy[s * row_stride + j] is D[k0 + s][j] as it stood at step k0 + s,
    // padded so that a full tile can be read from any column. col_copy[i * kBlock + s] is
    // D[i][k0 + s] at that step (fwa: INF replaced by kNever); diag_col[s * kBlock + i - k0]
    // the same for rows of the block.
    const std::size_t row_stride = (stride + kTileWidth + kLanes - 1) / kLanes * kLanes;
    std::vector<std::uint32_t> row_copy(row_stride * kBlock, 0);
    std::vector<std::uint32_t> col_copy(stride * kBlock, 0);
    std::vector<std::uint32_t> diag_col(static_cast<std::size_t>(kBlock) * kBlock, 0);
    std::vector<std::uint32_t> b_tile(static_cast<std::size_t>(kTileWidth) * kBlock, 0);
    std::vector<std::int32_t> other_rows;
    std::vector<std::array<std::int32_t, 2>> chunks;
    other_rows.reserve(stride);
    std::uint32_t count = 0;

    for (std::int32_t k0 = 1; k0 <= n; k0 += kBlock) {
        const std::int32_t k1 = std::min(n + 1, k0 + kBlock);
        const std::int32_t steps = k1 - k0;

        // 1. Rows of the block, all columns, in k order: the block's own columns first
        //    (they hold the legs D[i][k] that the other chunks need), then the rest in
        //    chunks that stay in cache.
        chunks.assign(1, {k0, k1});
        for (const auto& range : {std::array<std::int32_t, 2>{1, k0}, {k1, n + 1}}) {
            for (std::int32_t j0 = range[0]; j0 < range[1]; j0 += kCrossChunk) {
                chunks.push_back({j0, std::min(range[1], j0 + kCrossChunk)});
            }
        }
        for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
            const std::int32_t c0 = chunks[chunk][0];
            const std::int32_t c1 = chunks[chunk][1];
            for (std::int32_t s = 0; s < steps; ++s) {
                const std::int32_t k = k0 + s;
                const std::uint32_t* row_k = d + stride * k;
                std::uint32_t* copy_k = row_copy.data() + row_stride * s;
                for (std::int32_t j = c0; j < c1; ++j) {
                    copy_k[j] = copy_value<rule>(row_k[j]);
                }
                for (std::int32_t i = k0; i < k1; ++i) {
                    std::uint32_t* row_i = d + stride * i;
                    std::uint32_t& leg = diag_col[static_cast<std::size_t>(s) * kBlock + (i - k0)];
                    if (chunk == 0) {
                        leg = row_i[k];
                    }
                    const std::uint32_t a = leg;
                    if (rule == Rule::fwa && a == kInf) {
                        continue;  // no j can pass the INF guard
                    }
                    count += relax_segment<rule>(row_i + c0, copy_k + c0, a, c1 - c0);
                }
            }
        }

        // 2. The block's columns in every other row: each row on its own, all steps in
        //    order, recording its legs D[i][k] as they stood at step k.
        other_rows.clear();
        for (std::int32_t i = 1; i <= n; ++i) {
            if (i < k0 || i >= k1) {
                other_rows.push_back(i);
            }
        }
        for (const std::int32_t i : other_rows) {
            std::uint32_t* row_i = d + stride * i;
            std::uint32_t* legs = col_copy.data() + static_cast<std::size_t>(kBlock) * i;
            for (std::int32_t s = 0; s < steps; ++s) {
                const std::uint32_t a = row_i[k0 + s];
                legs[s] = copy_value<rule>(a);
                if (rule == Rule::fwa && a == kInf) {
                    continue;
                }
                count += relax_segment<rule>(row_i + k0, row_copy.data() + row_stride * s + k0, a,
                                             steps);
            }
        }

        // 3. Everything else, tile by tile, from the copies.
        for (const auto& range : {std::array<std::int32_t, 2>{1, k0}, {k1, n + 1}}) {
            for (std::int32_t j0 = range[0]; j0 < range[1]; j0 += kTileWidth) {
                const std::int32_t width = std::min(kTileWidth, range[1] - j0);
                for (std::int32_t s = 0; s < steps; ++s) {
                    std::memcpy(b_tile.data() + static_cast<std::size_t>(s) * kTileWidth,
                                row_copy.data() + row_stride * s + j0,
                                sizeof(std::uint32_t) * kTileWidth);
                }
                const std::size_t others = other_rows.size();
                std::size_t r = 0;
                for (; r + kTileRows <= others; r += kTileRows) {
                    count += relax_tile_at<rule, kTileRows, tiles>(d, stride, other_rows.data() + r,
                                                                   j0, width, col_copy.data(),
                                                                   b_tile.data(), steps);
                }
                for (; r < others; ++r) {
                    count +=
                        relax_tile_at<rule, 1, tiles>(d, stride, other_rows.data() + r, j0, width,
                                                      col_copy.data(), b_tile.data(), steps);
                }
            }
        }
    }
    return count;
}

// One version per instruction set. Each inlines the whole loop above, so the compiler
// builds it for that set.

// fwa's k-i-j loop in the select form a compiler vectorises for the instruction set it
// targets: a row whose leg D[i][k] is INF lowers nothing and is skipped; every other entry
// takes the sum where the sum is below it and the leg D[k][j] is not INF. Without AVX-512
// the 16-lane tiles of the blocked loop do not fit in the registers and spill (0.69 ns per
// triple for SSE2, 0.72 for AVX2, against 0.19 for this loop, n = 2000), so fwa runs this
// loop there.
FW_INLINE std::uint32_t fwa_select_loop(std::uint32_t* d, std::int32_t n) {
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < stride; ++k) {
        const std::uint32_t* const row_k = d + stride * k;
        for (std::size_t i = 1; i < stride; ++i) {
            std::uint32_t* const row_i = d + stride * i;
            const std::uint32_t dik = row_i[k];
            if (dik == kInf) {
                continue;
            }
            for (std::size_t j = 1; j < stride; ++j) {
                const std::uint32_t sum = dik + row_k[j];
                const bool lower = row_k[j] != kInf && sum < row_i[j];
                count += lower ? 1 : 0;
                row_i[j] = lower ? sum : row_i[j];
            }
        }
    }
    return count;
}

std::uint32_t fwa_baseline(std::uint32_t* d, std::int32_t n) {
    return fwa_select_loop(d, n);
}
std::uint32_t fwg_baseline(std::uint32_t* d, std::int32_t n) {
    return blocked_loop_body<Rule::fwg, Tiles::lanes>(d, n);
}
FW_TARGET("avx2") std::uint32_t fwa_avx2(std::uint32_t* d, std::int32_t n) {
    return fwa_select_loop(d, n);
}
FW_TARGET("avx2") std::uint32_t fwg_avx2(std::uint32_t* d, std::int32_t n) {
    return blocked_loop_body<Rule::fwg, Tiles::lanes>(d, n);
}
FW_TARGET("avx512f") std::uint32_t fwa_avx512(std::uint32_t* d, std::int32_t n) {
    return blocked_loop_body<Rule::fwa, Tiles::avx512>(d, n);
}
FW_TARGET("avx512f") std::uint32_t fwg_avx512(std::uint32_t* d, std::int32_t n) {
    return blocked_loop_body<Rule::fwg, Tiles::avx512>(d, n);
}

}  // namespace

bool fw_code_available(FwCode code) {
#if FW_HAS_VERSIONS
    __builtin_cpu_init();
    switch (code) {
        case FwCode::baseline:
            return true;
        case FwCode::avx2:
            return __builtin_cpu_supports("avx2");
        case FwCode::avx512:
            return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return code == FwCode::baseline;
#endif
}

FwCode best_fw_code() {
    static const FwCode best = fw_code_available(FwCode::avx512) ? FwCode::avx512
                               : fw_code_available(FwCode::avx2) ? FwCode::avx2
                                                                 : FwCode::baseline;
    return best;
}

namespace {

// Below this many nodes the plain k-i-j loop is faster than setting up the blocked one.
constexpr std::int32_t kSmallTable = 16;

// The k-i-j loop in its simplest form, for small tables.
template <Rule rule>
std::uint32_t plain_loop(std::uint32_t* d, std::int32_t n) {
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::uint32_t* row_k = d + stride * k;
        for (std::int32_t i = 1; i <= n; ++i) {
            std::uint32_t* row_i = d + stride * i;
            for (std::int32_t j = 1; j <= n; ++j) {
                const std::uint32_t a = row_i[k];
                const std::uint32_t b = row_k[j];
                const bool finite_legs = a != kInf && b != kInf;
                const std::uint32_t sum = a + b;
                if (rule == Rule::fwa) {
                    if (finite_legs && sum < row_i[j]) {
                        row_i[j] = sum;
                        ++count;
                    }
                } else {
                    count += finite_legs && (sum < row_i[j] || row_i[j] == kInf) ? 1 : 0;
                    row_i[j] = std::min(row_i[j], sum);
                }
            }
        }
    }
    return count;
}

}  // namespace

std::uint32_t fwa_triple_loop_with(FwCode code, std::int32_t* d, std::int32_t n) {
    if (n <= 0) {
        return 0;
    }
    std::uint32_t* entries = reinterpret_cast<std::uint32_t*>(d);
    if (n < kSmallTable) {
        return plain_loop<Rule::fwa>(entries, n);
    }
    switch (code) {
        case FwCode::avx512:
            return fwa_avx512(entries, n);
        case FwCode::avx2:
            return fwa_avx2(entries, n);
        case FwCode::baseline:
            break;
    }
    return fwa_baseline(entries, n);
}

namespace {

// True when fwg's rule comes down to fwa's on this table: every entry of rows and columns
// 1..n is at most INF, and any two finite entries add up to less than INF. Entries only
// decrease, so this holds at every step once it holds at the start. A triple with two
// finite legs then has a sum below INF, so "below C[i][j], or C[i][j] is INF" is just
// "below C[i][j]"; a triple with an INF leg has a sum of at least INF, never below an entry
// of at most INF, so it neither lowers nor counts. Lowering and counting are then fwa's.
bool rule_as_rebuilt(const std::uint32_t* c, std::int32_t n) {
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t largest_finite = 0;
    bool above_inf = false;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::uint32_t* row = c + stride * static_cast<std::size_t>(i);
        for (std::int32_t j = 1; j <= n; ++j) {
            const std::uint32_t x = row[j];
            above_inf |= x > kInf;
            largest_finite = std::max(largest_finite, x == kInf ? 0u : x);
        }
    }
    return !above_inf && std::uint64_t{largest_finite} * 2 < kInf;
}

}  // namespace

std::uint32_t fwg_triple_loop_with(FwCode code, std::int32_t* c, std::int32_t n) {
    if (n <= 0) {
        return 0;
    }
    std::uint32_t* entries = reinterpret_cast<std::uint32_t*>(c);
    if (rule_as_rebuilt(entries, n)) {
        return fwa_triple_loop_with(code, c, n);  // one compare per lane instead of two
    }
    if (n < kSmallTable) {
        return plain_loop<Rule::fwg>(entries, n);
    }
    switch (code) {
        case FwCode::avx512:
            return fwg_avx512(entries, n);
        case FwCode::avx2:
            return fwg_avx2(entries, n);
        case FwCode::baseline:
            break;
    }
    return fwg_baseline(entries, n);
}

std::uint32_t fwa_triple_loop(std::int32_t* d, std::int32_t n) {
    return fwa_triple_loop_with(best_fw_code(), d, n);
}

std::uint32_t fwg_triple_loop(std::int32_t* c, std::int32_t n) {
    return fwg_triple_loop_with(best_fw_code(), c, n);
}

}  // namespace apsp

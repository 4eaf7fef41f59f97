// The plain Floyd-Warshall passes: the k-i-j triple loop on the (n+1) x (n+1) table, D[i][k]
// read once per row. Entries lie in 0..2147483647, so the 32-bit unsigned sum of two of them
// is exact.
#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

namespace {
constexpr std::uint32_t unsigned_inf = INF;
}

// Column k of row i is not lowered by iteration k (no entry is negative, so D[i][k] + D[k][k]
// is never below D[i][k]), so D[i][k] is read once; a row whose D[i][k] is INF lowers nothing. The
// entry is written back whether or not it is lowered, a select the compiler turns into vector code.
std::uint32_t fwa_loop(std::int32_t* d, std::int32_t n) {
    auto* const t = reinterpret_cast<std::uint32_t*>(d);
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < stride; ++k) {
        const std::uint32_t* const row_k = t + stride * k;
        for (std::size_t i = 1; i < stride; ++i) {
            std::uint32_t* const row_i = t + stride * i;
            const std::uint32_t dik = row_i[k];
            if (dik == unsigned_inf) {
                continue;
            }
            for (std::size_t j = 1; j < stride; ++j) {
                const std::uint32_t sum = dik + row_k[j];
                const bool lower = row_k[j] != unsigned_inf && sum < row_i[j];
                count += lower;
                row_i[j] = lower ? sum : row_i[j];
            }
        }
    }
    return count;
}

// fwg lowers C[i][j] whenever the sum is below it, an INF leg included (a base entry may lie
// above INF), so no row is skipped.
std::uint32_t fwg_loop(std::int32_t* c, std::int32_t n) {
    auto* const t = reinterpret_cast<std::uint32_t*>(c);
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::size_t k = 1; k < stride; ++k) {
        const std::uint32_t* const row_k = t + stride * k;
        for (std::size_t i = 1; i < stride; ++i) {
            std::uint32_t* const row_i = t + stride * i;
            const std::uint32_t cik = row_i[k];
            for (std::size_t j = 1; j < stride; ++j) {
                const std::uint32_t sum = cik + row_k[j];
                if (cik != unsigned_inf && row_k[j] != unsigned_inf &&
                    (sum < row_i[j] || row_i[j] == unsigned_inf)) {
                    ++count;
                }
                if (sum < row_i[j]) {
                    row_i[j] = sum;
                }
            }
        }
    }
    return count;
}

void fwa_pass(const fwa::ArcList& list, DistanceTable& table, std::uint32_t& work_counter) {
    for (const fwa::Edge& e : list.edges) {
        table.row(e.tail)[e.head] = e.weight;
    }
    for (std::int32_t v = 1; v <= table.n; ++v) {
        table.row(v)[v] = 0;
    }
    work_counter += fwa_loop(table.entries.data(), table.n);
}

void fwg_pass(const DistanceTable& base_table, DistanceTable& table, std::uint32_t& work_counter) {
    table = base_table;
    work_counter += fwg_loop(table.entries.data(), table.n);
}

}  // namespace apsp::plain

#include "algorithms/fw_loops.h"

#include <cstddef>

#include "harness/reader.h"

namespace apsp {

std::uint32_t fwa_triple_loop(std::int32_t* d, std::int32_t n) {
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t* row_k = d + stride * k;
        for (std::int32_t i = 1; i <= n; ++i) {
            std::int32_t* row_i = d + stride * i;
            const std::int32_t d_ik = row_i[k];
            if (d_ik == INF) {
                continue;  // no j can pass the last guard
            }
            for (std::int32_t j = 1; j <= n; ++j) {
                const std::uint32_t sum =
                    static_cast<std::uint32_t>(d_ik) + static_cast<std::uint32_t>(row_k[j]);
                if (sum < static_cast<std::uint32_t>(row_i[j]) && row_k[j] != INF) {
                    ++count;
                    row_i[j] = static_cast<std::int32_t>(sum);
                }
            }
        }
    }
    return count;
}

std::uint32_t fwg_triple_loop(std::int32_t* c, std::int32_t n) {
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    std::uint32_t count = 0;
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t* row_k = c + stride * k;
        for (std::int32_t i = 1; i <= n; ++i) {
            std::int32_t* row_i = c + stride * i;
            const std::int32_t c_ik = row_i[k];
            for (std::int32_t j = 1; j <= n; ++j) {
                const std::uint32_t sum =
                    static_cast<std::uint32_t>(c_ik) + static_cast<std::uint32_t>(row_k[j]);
                const std::uint32_t target = static_cast<std::uint32_t>(row_i[j]);
                if (c_ik != INF && row_k[j] != INF && (sum < target || row_i[j] == INF)) {
                    ++count;
                }
                if (sum < target) {
                    row_i[j] = static_cast<std::int32_t>(sum);
                }
            }
        }
    }
    return count;
}

}  // namespace apsp

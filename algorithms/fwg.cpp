/*
 * Fills fwg's base table arc by arc as the file is read and zeroes its diagonal once. Each pass
 * then replaces the working table with a copy of the base before the triple loop runs.
 */
#include "algorithms/fwg.h"

#include "algorithms/fw_loops.h"

namespace apsp {

void set_base_arc(DistanceTable& base_table, std::int32_t tail, std::int32_t head,
                  std::int32_t weight) {
    base_table.row(tail)[head] = weight;
}

void set_base_diagonal(DistanceTable& base_table) {
    for (std::int32_t v = 1; v <= base_table.n; ++v) {
        base_table.row(v)[v] = 0;
    }
}

void fwg_pass(const DistanceTable& base_table, DistanceTable& table, std::uint32_t& work_counter) {
    table = base_table;
    work_counter += fwg_triple_loop(table.entries.data(), table.n);
}

}  // namespace apsp

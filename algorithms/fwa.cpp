/*
 * Builds fwa's arc list of exactly m records while the file is read. Each timed pass writes the
 * records into the table, zeroes the diagonal and hands the table to the triple loop. The loop's
 * count is then added to the work counter.
 */
#include "algorithms/fwa.h"

#include <string>

#include "algorithms/fw_loops.h"

namespace apsp::fwa {

ArcList make_arc_list(std::int32_t m) {
    ArcList list;
    list.edges.resize(static_cast<std::size_t>(m));
    return list;
}

void record_edge(ArcList& list, std::int32_t tail, std::int32_t head, std::int32_t weight) {
    if (static_cast<std::size_t>(list.fill_index) == list.edges.size()) {
        throw InputError("the file holds more arc lines than m = " +
                         std::to_string(list.edges.size()) + " of its problem line");
    }
    list.edges[static_cast<std::size_t>(list.fill_index++)] = Edge{tail, head, weight};
}

void fwa_pass(const ArcList& list, DistanceTable& table, std::uint32_t& work_counter) {
    for (const Edge& e : list.edges) {
        table.row(e.tail)[e.head] = e.weight;
    }
    // Zeroing comes after the arcs, so a self-loop arc's weight is replaced by 0.
    for (std::int32_t v = 1; v <= table.n; ++v) {
        table.row(v)[v] = 0;
    }
    work_counter += fwa_triple_loop(table.entries.data(), table.n);
}

}  // namespace apsp::fwa

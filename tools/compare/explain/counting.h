// Counting where a search spends its work, node by node: instrumented copies of the plain
// ports (algorithms/plain/) that run the same steps in the same order and, besides the
// labels, record per node
// - scans: how often the search took the node out of its heap, queue, stack or bucket and
//   went through its arcs (Floyd-Warshall: how often the node served as the middle node k
//   of a row);
// - work: the steps the program's work counter counts, each attributed to the node whose
//   label it lowered (Floyd-Warshall: to the middle node k).
// Over all sources the work column adds up, modulo 2^32, to the counter the program prints
// for one iteration. The timed programs and the plain ports are left as they are: these
// copies are only ever run by `apsp-compare explain`.
//
// For one traced source the count also records, for every node, the step after which its
// label no longer changed (a step is one scan; Floyd-Warshall: one middle node), from which
// the number of nodes not yet final after each step follows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace apsp::compare::explain {

// The searches that can be explained, in the suite's order.
const std::vector<std::string>& explained_programs();

// Whether the program is one of the Floyd-Warshall tables, whose step is a middle node k of
// the source's row, not a node taken out of a container.
bool floyd_warshall(const std::string& program);

// What a search takes its nodes out of: "heap", "queue", "stack" or "buckets" (Dial's, and
// nothing meaningful for a Floyd-Warshall table: ask floyd_warshall first).
std::string container_of(const std::string& program);

struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

// A network as the programs read it: the first problem line and every arc line in file
// order (node numbers checked against 0..n).
struct NetworkArcs {
    ProblemLine problem;
    std::vector<Arc> arcs;
    // io::misread_warning of the file: its first arc line that the programs read otherwise
    // than it is written (a minus sign, a decimal part); empty when there is none.
    std::string warning;
};

// Reads a plain or gzip-compressed network file with the suite's reader. Throws InputError
// for a file that is not a regular file (a FIFO is refused, not waited on), cannot be read or
// has a line the programs refuse; Interrupted when `stop` says so (asked every million arc
// lines).
NetworkArcs read_network_arcs(const std::string& path, const std::function<bool()>& stop);

// The bytes that counting (or, with `recording`, recording the steps of) `program` on
// `network` holds at its peak, about: the plain port's store, the search's arrays (Dial's
// buckets, Floyd-Warshall's tables and, recording, its predecessors) and the counts.
std::uint64_t count_bytes(const std::string& program, const NetworkArcs& network, bool recording);

struct NodeCounts {
    std::string program;
    std::vector<std::uint64_t> scans;  // index 0..n
    std::vector<std::uint64_t> work;   // index 0..n
    // The traced source's steps, and per node the step of its label's last change (0 when
    // its first label is its final one).
    std::uint64_t traced_steps = 0;
    std::vector<std::uint64_t> last_change;  // index 0..n
};

// `source` 0 stands for every source 1..n. `traced` (1..n) is the source whose progress is
// recorded. `stop` is asked between sources (and between middle nodes) and ends the count by
// throwing Interrupted when it says so. Throws InputError when the program refuses the
// network (its own limits), std::bad_alloc when its tables do not fit.
NodeCounts count_work(const std::string& program, const NetworkArcs& network, std::int32_t source,
                      std::int32_t traced, const std::function<bool()>& stop);

// One source's search step by step, for the page that plays it and for `explain --trace`.
// A step is a scan (Floyd-Warshall: one middle node k of the source's row). Every step up to
// `full_steps` is kept whole; after it the state is kept in frames, each the nodes whose
// state changed since the frame before.
struct StepLimits {
    std::uint64_t full_steps = 50000;
    std::size_t frame_numbers = 1500000;  // numbers kept in all frames together, about
    std::int32_t container_nodes = 30;    // up to this many nodes: the container at each step,
                                          // the arc steps and Floyd-Warshall's whole table
    std::size_t arc_rows = 20000;         // arc steps kept, whole steps up to about this many
};

struct Frame {
    std::uint64_t step = 0;  // the state after this step
    std::uint64_t work = 0;  // the work counter after it
    // Per changed node: node, label, predecessor (-1 none), scans, entries in the container.
    std::vector<std::int64_t> nodes;
};

struct StepTrace {
    std::string program;
    std::int32_t source = 0;
    std::uint64_t steps = 0;  // every step the search took
    // Kept steps 0..taken.size()-1: the node taken out (Floyd-Warshall: k), whether
    // Floyd-Warshall passed over the row at that k, the counted work of the step, and the
    // label changes [first[i], first[i+1]) as (node, old label, new label) triples in relax.
    std::vector<std::int32_t> taken;
    std::vector<char> passed_over;
    std::vector<std::uint32_t> work_added;
    std::vector<std::size_t> first = {0};
    std::vector<std::int32_t> relax;
    // For small networks: the container after step i (i = 0 before the first step) as
    // (node, key) pairs in the order the search takes them out, in box[box_first[i]..).
    std::vector<std::int64_t> box;
    std::vector<std::size_t> box_first;
    // For small networks, the steps one arc at a time, for the first kept steps whose rows stay
    // within StepLimits::arc_rows: step i's arcs in arcs[5 * arc_first[i] .. 5 * arc_first[i+1])
    // as (head, weight, label of the tail, label of the head before, Offer) in the order the
    // search examines them. Floyd-Warshall: per middle node k, one row per entry j of the
    // source's row as (j, d(s,k), d(k,j), d(s,j) before, 1 lowered or 0), none when it passed
    // over k. A search's container after each sub-step (the node taken out, then each arc) is
    // snapshot[snapshot_first[c] .. snapshot_first[c+1]) with c = sub_snapshot[sub-step].
    std::vector<std::int32_t> arcs;
    std::vector<std::size_t> arc_first;
    std::vector<std::int64_t> snapshot;
    std::vector<std::size_t> snapshot_first;
    std::vector<std::size_t> sub_snapshot;
    // Floyd-Warshall on a small network: the whole table before the first middle node, nodes
    // 1..n by 1..n row by row, and the entries each middle node lowered in any row as (i, j,
    // new value) triples in cells[3 * cell_first[k-1] .. 3 * cell_first[k]).
    std::vector<std::int32_t> matrix;
    std::vector<std::int32_t> cells;
    std::vector<std::size_t> cell_first;
    // Floyd-Warshall: the predecessor on a shortest path found so far of each node of the
    // source's row before the first middle node (-1 none), and the new predecessor of each
    // label change in relax (the tree as it stands at every step).
    std::vector<std::int32_t> tree_start;
    std::vector<std::int32_t> tree_relax;
    std::vector<Frame> frames;
    std::uint64_t work = 0;            // the counter at the last step
    std::vector<std::int32_t> start;   // index 0..n, before the first step
    std::vector<std::int32_t> labels;  // index 0..n, at the last step
    std::vector<std::int32_t> tree;    // Floyd-Warshall: the predecessors at the end
    bool stack_entries = false;        // a node may stand in the container several times
};

// Runs `program` from `source` with a recorder; throws as count_work does.
StepTrace record_steps(const std::string& program, const NetworkArcs& network, std::int32_t source,
                       const StepLimits& limits, const std::function<bool()>& stop);

// The number of nodes 1..n not yet final after each step at which that number changes:
// (step, count) pairs, the first at step 0, the last at the step of the last change.
std::vector<std::pair<std::uint64_t, std::int64_t>> not_final_by_step(const NodeCounts& counts);

}  // namespace apsp::compare::explain

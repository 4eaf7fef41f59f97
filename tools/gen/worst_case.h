// Worst cases of the label-correcting searches: small networks on which one search order's
// work explodes while the other order makes no more improvements than the heap search.
//
// lifo-hard K: the complete acyclic network on nodes 1..K whose arc i->j (i < j) weighs
// 2^(K-i-1) - 2^(K-j) + 1, each node's arcs listed by increasing head. The last-in first-out
// search from node s makes 3 * 2^(K-s-2) - 1 improvements (s <= K - 2), the first-in
// first-out search (K-s-1)(K-s+2)/2; from all sources together the LIFO search makes
// 3 * 2^(K-2) - K. The longest path weighs 2^(K-2), so K is at most 25.
//
// fifo-hard N: the complete acyclic network on nodes 1..N whose arc i->j (i < j) weighs
// D(N+1-i) - D(N+1-j) - (N+1-j), where D(t) = t(t+1)/2, each node's arcs listed by
// decreasing head. A path with more arcs is shorter, and the FIFO queue meets the nodes in
// the reverse of their order along the paths, so its pass k lowers the label of every node
// above k+1 once for every node above k: from node 1 it makes (N-1) + C(N,3) improvements
// and scans as many arcs (every scan improves), about N*m/3, against its bound of N*m. The
// LIFO search makes m = C(N,2), as many as the heap search (which scans every arc once, and
// here every arc improves its head); from all sources the FIFO search makes
// C(N,2) + C(N+1,4), the LIFO and heap searches C(N+1,3). The
// longest path (the arc 1->N) weighs N(N+1)/2 - 2, so N is at most 4471.
#pragma once

#include <cstdint>

#include "tools/gen/network_gen.h"

namespace apsp::gen {

// The largest sizes whose paths all weigh less than 9999999, which the programs read as no
// path.
std::int32_t lifo_hard_max_nodes();
std::int32_t fifo_hard_max_nodes();

// Throw std::invalid_argument naming the largest size allowed when `nodes` is above it, or
// below 2.
GeneratedNetwork lifo_hard(std::int32_t nodes);
GeneratedNetwork fifo_hard(std::int32_t nodes);

}  // namespace apsp::gen

/*
 * Cuts a piece of K nodes out of a network file, plain or gzip-compressed. read_whole streams the
 * file once into a flat arc list, after checking the problem line's n against the centre and K and
 * the estimated memory against what is available; graph_of then builds counting-sorted neighbour
 * arrays. The piece is either the first K nodes of a breadth-first search (arcs followed either
 * way) or a strongly connected set, found by a binary search on the size of that search's region
 * and then trimmed to exactly K. With a centre seed, drawn_piece draws centres from a seeded
 * generator and keeps those spaced apart whose piece can be made. cut_piece renumbers the piece,
 * keeps the arcs with both ends in it and gathers source lines and coordinates; cut_network is its
 * public entry, and the functions after it only format a finished Cut.
 */
#include "tools/gen/cut.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "harness/reader.h"
#include "tools/available_memory.h"
#include "tools/gzip_input.h"
#include "tools/read_as_written.h"

namespace apsp::gen {

namespace {

// From this many arc lines on, read_whole reserves the arc vector from the problem line's m and
// reports progress each tenth; smaller files grow the vector as lines come.
constexpr std::int64_t progress_from_arcs = 1000000;

// Every failure here is a std::runtime_error, which is what drawn_piece catches to pass over a
// centre whose piece cannot be made.
[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Bytes the cut needs for n nodes and m arcs. A breadth-first piece: the arcs (12 bytes each),
// the neighbour lists either way (8 per arc) and two numbers per node (12 bytes). A strongly
// connected one also lists the arcs out of and into each node (8 more per arc) and keeps
// their starts and the searches' marks (32 more bytes per node).
std::uint64_t cut_memory(std::int64_t n, std::int64_t m, CutMode mode) {
    // Worked: n = 1,000,000 and m = 2,500,000 in strong mode give 1,000,002 * 44 + 2,500,000 * 28
    // = 114,000,088 bytes; breadth-first gives 1,000,002 * 12 + 2,500,000 * 20 = 62,000,024. The n
    // + 2 matches the n + 2 starts that sort_into allocates.
    const bool strong = mode == CutMode::strong;
    return static_cast<std::uint64_t>(n + 2) * (strong ? 44 : 12) +
           static_cast<std::uint64_t>(m) * (strong ? 28 : 20);
}

// Divides by 2^30 and keeps one decimal: 114,000,088 bytes print as "0.1 GiB".
std::string gib_text(std::uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
    return buffer;
}

// The arcs of the file and the problem line's n; arcs naming a node outside 1..n are refused.
struct WholeNetwork {
    std::int32_t n = 0;
    std::vector<Arc> arcs;
};

// Reads in a fixed order: the problem line and its checks (n, the centre, K, memory) come before
// any arc line, so an impossible request fails before the arcs are stored.
WholeNetwork read_whole(const CutOptions& o, std::ostream& progress) {
    io::NetworkInput input(o.from);
    NetworkSource source{input.stream, o.from};
    WholeNetwork whole;
    // A stream that ends early because the gzip data stops shows as a short line or a short
    // file: zlib's reason is the real one.
    const auto gzip_error = [&input, &o]() {
        if (!input.buffer.error().empty()) {
            fail("'" + o.from + "': " + input.buffer.error());
        }
    };
    try {
        const ProblemLine problem = read_problem_line(source);
        gzip_error();
        if (problem.n < 1) {
            fail("'" + o.from + "' has no problem line with n of at least 1");
        }
        // With a centre seed the centre is drawn later from 1..n, so only a given --center is
        // checked here.
        if (!o.center_seed && (o.center < 1 || o.center > problem.n)) {
            fail("--center " + std::to_string(o.center) + " is outside 1.." +
                 std::to_string(problem.n));
        }
        if (o.nodes > problem.n) {
            fail("--nodes " + std::to_string(o.nodes) +
                 " is above the network's n = " + std::to_string(problem.n));
        }
        // The problem line's n and m decide the memory; refuse what cannot fit before taking it.
        const std::uint64_t needed = cut_memory(problem.n, problem.m, o.mode);
        const std::uint64_t available = io::available_memory();
        // A quarter of what is available stays free for the output and the system.
        const std::uint64_t allowed = available / 4 * 3;
        if (needed > allowed) {
            fail("'" + o.from + "' (n = " + std::to_string(problem.n) +
                 ", m = " + std::to_string(problem.m) + ") needs about " + gib_text(needed) +
                 " to cut, more than the " + gib_text(allowed) + " the cut allows itself (3/4 of " +
                 gib_text(available) + " available, the rest kept for the output and the system)");
        }
        whole.n = problem.n;
        const bool report = problem.m >= progress_from_arcs;
        if (report) {
            whole.arcs.reserve(static_cast<std::size_t>(problem.m));
        }
        // E.g. m = 2,000,000 reports at 200,000, 400,000 and so on up to 1,800,000; the read < m
        // test leaves out a 100% line, and a file with more arc lines than m reports nothing past
        // m.
        std::int64_t next_report = problem.m / 10;
        io::MisreadLines misread;
        // The callback runs per arc line; fail inside it stops the read at the first arc with an
        // end outside 1..n, naming that line. What the reader notes in misread becomes at most one
        // warning after the read.
        io::read_arc_lines_noting(source, misread, [&](const Arc& arc) {
            for (const std::int32_t v : {arc.tail, arc.head}) {
                if (v < 1 || v > whole.n) {
                    fail(o.from + ", line " + std::to_string(source.line_number) + ": node " +
                         std::to_string(v) + " is outside 1.." + std::to_string(whole.n));
                }
            }
            whole.arcs.push_back(arc);
            const auto read = static_cast<std::int64_t>(whole.arcs.size());
            if (report && read >= next_report && read < problem.m) {
                progress << "apsp-gen cut: read " << read << " of " << problem.m << " arc lines ("
                         << read * 100 / problem.m << "%)" << std::endl;
                next_report += problem.m / 10;
            }
        });
        // A gzip stream that stops early may still leave whole lines to parse, so its error is
        // checked after the read too.
        gzip_error();
        if (const std::string warning = io::misread_warning(o.from, misread); !warning.empty()) {
            progress << "apsp-gen cut: warning: " << warning << std::endl;
        }
    } catch (const InputError&) {
        gzip_error();
        throw;
    }
    return whole;
}

// Arcs by tail and by head, and neighbours either way in file order: counting sorts.
struct Graph {
    std::int32_t n = 0;
    // Node v's entries are slots first[v] to first[v+1] - 1 of the matching list; each *_first has
    // n + 2 entries and node 0 has none. The out_ and in_ lists are built only for strong mode.
    std::vector<std::int64_t> out_first, in_first, any_first;
    std::vector<std::int32_t> out_head, in_tail, any_neighbour;
};

// A counting sort: each arc adds one to the slot after its tail (by_tail) and after its head
// (by_head), prefix sums turn counts into starts, and a second pass fills the slots in file order.
// Worked, n = 3, arcs 1->2 and 2->3, both sides: counts [0,0,1,2,1] become starts [0,0,1,3,4],
// giving node 1 [2], node 2 [1,3], node 3 [2].
void sort_into(std::size_t n, const std::vector<Arc>& arcs, bool by_tail, bool by_head,
               std::vector<std::int64_t>& first, std::vector<std::int32_t>& other) {
    first.assign(n + 2, 0);
    for (const Arc& arc : arcs) {
        if (by_tail) {
            ++first[static_cast<std::size_t>(arc.tail) + 1];
        }
        if (by_head) {
            ++first[static_cast<std::size_t>(arc.head) + 1];
        }
    }
    for (std::size_t v = 1; v < first.size(); ++v) {
        first[v] += first[v - 1];
    }
    // first[n + 1] is the total, one entry per arc and side counted.
    other.resize(static_cast<std::size_t>(first[n + 1]));
    // Insertion cursors, one per node, starting at each node's first slot; the last start is not
    // needed.
    std::vector<std::int64_t> next(first.begin(), first.end() - 1);
    for (const Arc& arc : arcs) {
        if (by_tail) {
            other[static_cast<std::size_t>(next[static_cast<std::size_t>(arc.tail)]++)] = arc.head;
        }
        if (by_head) {
            other[static_cast<std::size_t>(next[static_cast<std::size_t>(arc.head)]++)] = arc.tail;
        }
    }
}

// The directed lists double the sorted arrays' size, so they are made only when the strong search
// needs them, as cut_memory assumes.
Graph graph_of(const WholeNetwork& whole, bool directed) {
    Graph g;
    g.n = whole.n;
    const auto n = static_cast<std::size_t>(whole.n);
    sort_into(n, whole.arcs, true, true, g.any_first, g.any_neighbour);
    if (directed) {
        sort_into(n, whole.arcs, true, false, g.out_first, g.out_head);
        sort_into(n, whole.arcs, false, true, g.in_first, g.in_tail);
    }
    return g;
}

// The nodes a breadth-first search from `center` reaches (arcs followed either way), at most
// `limit` of them, in the order reached.
std::vector<std::int32_t> search_order(const Graph& g, std::int32_t center, std::size_t limit) {
    // seen and order are local, so each call starts afresh; the centre is always first and counts
    // towards the limit.
    std::vector<char> seen(static_cast<std::size_t>(g.n) + 1, 0);
    std::vector<std::int32_t> order;
    order.push_back(center);
    seen[static_cast<std::size_t>(center)] = 1;
    // Stops when the queue is used up (the centre's component is smaller than limit) or when limit
    // nodes are found.
    for (std::size_t at = 0; at < order.size() && order.size() < limit; ++at) {
        const auto u = static_cast<std::size_t>(order[at]);
        for (std::int64_t i = g.any_first[u]; i < g.any_first[u + 1]; ++i) {
            const std::int32_t v = g.any_neighbour[static_cast<std::size_t>(i)];
            if (!seen[static_cast<std::size_t>(v)]) {
                seen[static_cast<std::size_t>(v)] = 1;
                order.push_back(v);
                // Breaks mid-list once full, so later neighbours of the same node are not taken.
                if (order.size() == limit) {
                    break;
                }
            }
        }
    }
    return order;
}

// Marks in `part` (1) the nodes among `allowed` that `center` reaches and that reach it,
// following only arcs between allowed nodes; returns how many they are.
std::size_t strong_part(const Graph& g, const std::vector<char>& allowed, std::int32_t center,
                        std::vector<char>& part) {
    // Forward pass: a depth-first search along arcs out of nodes, marking what the centre reaches
    // inside allowed.
    part.assign(allowed.size(), 0);
    std::vector<char> forward(allowed.size(), 0);
    std::vector<std::int32_t> stack{center};
    forward[static_cast<std::size_t>(center)] = 1;
    while (!stack.empty()) {
        const auto u = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        for (std::int64_t i = g.out_first[u]; i < g.out_first[u + 1]; ++i) {
            const auto v = static_cast<std::size_t>(g.out_head[static_cast<std::size_t>(i)]);
            if (allowed[v] && !forward[v]) {
                forward[v] = 1;
                stack.push_back(static_cast<std::int32_t>(v));
            }
        }
    }
    // Backward pass along arcs into nodes, marking only nodes already reached forward: the result
    // is the centre's strongly connected component within allowed. The centre is counted whether
    // or not it is allowed, so callers pass one that is.
    std::size_t count = 1;
    part[static_cast<std::size_t>(center)] = 1;
    stack.push_back(center);
    while (!stack.empty()) {
        const auto u = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        for (std::int64_t i = g.in_first[u]; i < g.in_first[u + 1]; ++i) {
            const auto v = static_cast<std::size_t>(g.in_tail[static_cast<std::size_t>(i)]);
            if (allowed[v] && forward[v] && !part[v]) {
                part[v] = 1;
                ++count;
                stack.push_back(static_cast<std::int32_t>(v));
            }
        }
    }
    return count;
}

// The centre's strongly connected part of the region of the first k nodes of `order`.
std::size_t region_part(const Graph& g, const std::vector<std::int32_t>& order, std::size_t k,
                        std::vector<char>& part) {
    // allowed is rebuilt on each call, so the binary search in strong_piece pays n + 1 bytes plus
    // k marks for each size it tries.
    std::vector<char> allowed(static_cast<std::size_t>(g.n) + 1, 0);
    for (std::size_t i = 0; i < k; ++i) {
        allowed[static_cast<std::size_t>(order[i])] = 1;
    }
    return strong_part(g, allowed, order.front(), part);
}

// The strongly connected piece of exactly `nodes` nodes around `center`, in search order.
std::vector<std::int32_t> strong_piece(const Graph& g, std::int32_t center, std::int32_t nodes) {
    const auto want = static_cast<std::size_t>(nodes);
    // With limit g.n the search takes the centre's whole component, arcs followed either way.
    const std::vector<std::int32_t> order = search_order(g, center, static_cast<std::size_t>(g.n));
    std::vector<char> part;
    // The strong part of the whole component bounds every region's part, so when it is below K no
    // region can do.
    const std::size_t reachable = region_part(g, order, order.size(), part);
    if (reachable < want) {
        fail("node " + std::to_string(center) + " reaches and is reached from only " +
             std::to_string(reachable) + " nodes, fewer than --nodes " + std::to_string(nodes));
    }
    // The centre's part only grows with the region: the smallest region whose part holds K.
    std::size_t low = want;
    std::size_t high = order.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (region_part(g, order, middle, part) >= want) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // Recomputed because the last call in the loop may have been for another size.
    std::size_t size = region_part(g, order, low, part);
    // Leave out the farthest nodes while more than K stay strongly connected.
    std::vector<char> trial;
    bool left_out = true;
    // Passes repeat while one of them removed a node, since a removal can change which other nodes
    // still fit.
    while (size > want && left_out) {
        left_out = false;
        // Walks from the farthest node of the region back to index 1; index 0 is the centre, which
        // is never removed.
        for (std::size_t i = low; i-- > 1 && size > want;) {
            const auto v = static_cast<std::size_t>(order[i]);
            if (!part[v]) {
                continue;
            }
            part[v] = 0;
            // Dropping v may split off other nodes as well, so the size is taken from kept rather
            // than decreased by one.
            const std::size_t kept = strong_part(g, part, center, trial);
            if (kept >= want) {
                part.swap(trial);
                size = kept;
                left_out = true;
            } else {
                part[v] = 1;
            }
        }
    }
    // Trimming can stop above K when every single removal would leave fewer than K; then this
    // centre and size give no piece.
    if (size != want) {
        fail("around node " + std::to_string(center) + " no strongly connected piece of exactly " +
             std::to_string(nodes) + " nodes was found (the smallest left " + std::to_string(size) +
             "); choose another centre or size");
    }
    // Kept in search order, so the centre comes first and becomes node 1 under breadth-first
    // numbering.
    std::vector<std::int32_t> piece;
    piece.reserve(want);
    for (const std::int32_t v : order) {
        if (part[static_cast<std::size_t>(v)]) {
            piece.push_back(v);
        }
    }
    return piece;
}

std::vector<std::int32_t> breadth_first_piece(const Graph& g, std::int32_t center,
                                              std::int32_t nodes) {
    // The search stops at K nodes, so only the centre's neighbourhood is visited, not its whole
    // component.
    std::vector<std::int32_t> order = search_order(g, center, static_cast<std::size_t>(nodes));
    if (order.size() < static_cast<std::size_t>(nodes)) {
        fail("only " + std::to_string(order.size()) + " nodes are reachable from node " +
             std::to_string(center) + " (following arcs either way), fewer than --nodes " +
             std::to_string(nodes));
    }
    return order;
}

std::vector<std::int32_t> piece_around(const Graph& g, const CutOptions& o, std::int32_t center) {
    return o.mode == CutMode::strong ? strong_piece(g, center, o.nodes)
                                     : breadth_first_piece(g, center, o.nodes);
}

// The accepted draws of the seed up to draw `o.center_draw`: the last one's centre and piece.
std::pair<std::int32_t, std::vector<std::int32_t>> drawn_piece(const Graph& g,
                                                               const CutOptions& o) {
    // The same seed gives the same draws, so with the same file and options the same centre comes
    // back.
    std::mt19937_64 rng(*o.center_seed);
    // hops[v]: v's hops to the nearest accepted centre, while below the spacing.
    std::vector<std::int32_t> hops(static_cast<std::size_t>(g.n) + 1, center_spacing);
    std::int32_t accepted = 0;
    for (std::int32_t draw = 0; draw < most_center_draws; ++draw) {
        // uniform_below(rng, n) + 1 gives a node in 1..n.
        const auto center =
            static_cast<std::int32_t>(uniform_below(rng, static_cast<std::uint64_t>(g.n))) + 1;
        // Too close to a centre accepted before.
        if (hops[static_cast<std::size_t>(center)] < center_spacing) {
            continue;
        }
        std::vector<std::int32_t> piece;
        // A centre whose piece cannot be made (too small a component, no exact strong piece) is
        // skipped; it neither counts as accepted nor marks its neighbourhood.
        try {
            piece = piece_around(g, o, center);
        } catch (const std::runtime_error&) {
            continue;
        }
        // Draws are counted from 1: --center-draw 1 returns the first centre accepted.
        if (++accepted == o.center_draw) {
            return {center, std::move(piece)};
        }
        // A breadth-first search from the new centre, up to the spacing.
        std::vector<std::int32_t> level{center};
        hops[static_cast<std::size_t>(center)] = 0;
        // Marks nodes 1 to spacing - 1 hops away; a node exactly spacing hops away keeps the value
        // spacing and may still be drawn.
        for (std::int32_t h = 1; h < center_spacing && !level.empty(); ++h) {
            std::vector<std::int32_t> next;
            for (const std::int32_t u : level) {
                const auto at = static_cast<std::size_t>(u);
                for (std::int64_t i = g.any_first[at]; i < g.any_first[at + 1]; ++i) {
                    const std::int32_t v = g.any_neighbour[static_cast<std::size_t>(i)];
                    // Only lowered, never raised, so a node already as near another centre is
                    // neither changed nor searched from again.
                    if (hops[static_cast<std::size_t>(v)] > h) {
                        hops[static_cast<std::size_t>(v)] = h;
                        next.push_back(v);
                    }
                }
            }
            level.swap(next);
        }
    }
    // Reached only after all draws, when fewer than center_draw centres were accepted.
    fail("--center-seed " + std::to_string(*o.center_seed) + " gave " + std::to_string(accepted) +
         " centre(s) in " + std::to_string(most_center_draws) + " draws whose piece of " +
         std::to_string(o.nodes) + " nodes fits, " + std::to_string(center_spacing) +
         " hops apart; --center-draw " + std::to_string(o.center_draw) + " asks for more");
}

// The share of ordered pairs of the piece joined by a path, from a search per node; -1 when
// that is more than about 10^9 steps.
double share_of_pairs_reached(const GeneratedNetwork& piece) {
    const auto n = static_cast<std::size_t>(piece.n);
    // With fewer than two nodes there is no ordered pair, and the share is taken as whole.
    if (n < 2) {
        return 1;
    }
    // Worked: n = 20,000 and 50,000 arcs give 20,000 * 70,000 = 1.4e9, past the bound, so -1; n =
    // 10,000 and 30,000 arcs give 4e8 and are counted.
    if (static_cast<double>(n) * static_cast<double>(n + piece.arcs.size()) > 1e9) {
        return -1;
    }
    std::vector<std::int64_t> first;
    std::vector<std::int32_t> head;
    sort_into(n, piece.arcs, true, false, first, head);
    // seen holds the number of the source that last reached a node, so it needs no clearing
    // between sources; marking the source first keeps it from counting itself.
    std::vector<std::int32_t> seen(n + 1, 0);
    std::vector<std::int32_t> stack;
    std::uint64_t reached = 0;
    for (std::int32_t s = 1; s <= piece.n; ++s) {
        seen[static_cast<std::size_t>(s)] = s;
        stack.push_back(s);
        while (!stack.empty()) {
            const auto u = static_cast<std::size_t>(stack.back());
            stack.pop_back();
            for (std::int64_t i = first[u]; i < first[u + 1]; ++i) {
                const std::int32_t v = head[static_cast<std::size_t>(i)];
                if (seen[static_cast<std::size_t>(v)] != s) {
                    seen[static_cast<std::size_t>(v)] = s;
                    ++reached;
                    stack.push_back(v);
                }
            }
        }
    }
    // Worked: nodes 1..3 with arcs 1->2 and 2->3 reach 3 of 6 ordered pairs, 0.5; a cycle
    // 1->2->3->1 reaches all 6, 1.0.
    return static_cast<double>(reached) / (static_cast<double>(n) * static_cast<double>(n - 1));
}

// The "c source: ..." lines before the problem line, without "c ".
std::vector<std::string> source_lines(const std::string& from) {
    // Opens the network file a second time and reads only its header, up to the first line
    // starting with "p".
    io::NetworkInput input(from);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(input.stream, line) && !line.starts_with("p")) {
        if (line.starts_with("c source:")) {
            // substr(2) drops the "c ", so the line can be written back with a fresh "c " prefix.
            lines.push_back(line.substr(2));
        }
    }
    return lines;
}

// The "v ID X Y" lines of the piece's nodes, from the whole network's coordinates file.
std::vector<std::string> piece_coordinates(const std::string& file, std::int32_t whole_n,
                                           const std::vector<std::int32_t>& original) {
    std::ifstream in(file);
    if (!in) {
        fail("cannot read the coordinates file '" + file + "'");
    }
    // new_id maps an original node to its number in the piece, 0 for nodes outside it.
    std::vector<std::int32_t> new_id(static_cast<std::size_t>(whole_n) + 1, 0);
    for (std::size_t i = 0; i < original.size(); ++i) {
        new_id[static_cast<std::size_t>(original[i])] = static_cast<std::int32_t>(i + 1);
    }
    std::vector<std::string> lines(original.size());
    std::vector<char> seen(static_cast<std::size_t>(whole_n) + 1, 0);
    bool counted = false;
    std::string line;
    std::int64_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = file + ", line " + std::to_string(number) + ": ";
        if (line.starts_with("p ")) {
            long long n = -1;
            // The count must equal the whole network's n, so a coordinates file of another network
            // is refused.
            if (std::sscanf(line.c_str(), "p aux sp co %lld", &n) != 1 || n != whole_n) {
                fail(where + "the problem line is not \"p aux sp co " + std::to_string(whole_n) +
                     "\" (the network's n)");
            }
            counted = true;
        } else if (line.starts_with("v ")) {
            long long id = 0;
            long long x = 0;
            long long y = 0;
            char extra = 0;
            // The trailing %c makes sscanf return 4 when any other text follows the three numbers,
            // so "v 1 2 3 x" is refused while trailing spaces are not; coordinates must fit in 32
            // bits.
            if (std::sscanf(line.c_str(), "v %lld %lld %lld %c", &id, &x, &y, &extra) != 3 ||
                id < 1 || id > whole_n || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN ||
                y > INT32_MAX) {
                fail(where + "not a \"v ID X Y\" line with ID in 1.." + std::to_string(whole_n));
            }
            // Duplicates are refused for every node of the file, not only those in the piece.
            if (seen[static_cast<std::size_t>(id)]++) {
                fail(where + "node " + std::to_string(id) + " has a second point");
            }
            if (const std::int32_t v = new_id[static_cast<std::size_t>(id)]; v != 0) {
                // Stored at v - 1 so the lines come out in the piece's numbering, whatever order
                // the file lists them in.
                lines[static_cast<std::size_t>(v) - 1] =
                    "v " + std::to_string(v) + " " + std::to_string(x) + " " + std::to_string(y);
            }
        }
    }
    if (!counted) {
        fail("'" + file + "' has no \"p aux sp co n\" line");
    }
    // Every node of the piece needs a point; the error names its number in the whole network.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            fail("'" + file + "' has no point for node " + std::to_string(original[i]));
        }
    }
    return lines;
}

Cut cut_piece(const CutOptions& o, std::ostream& progress) {
    // K below 1 is refused here as well as on the command line.
    if (o.nodes < 1) {
        fail("--nodes must be at least 1");
    }
    const WholeNetwork whole = read_whole(o, progress);
    // Directed lists only for strong mode, as cut_memory assumed.
    const Graph g = graph_of(whole, o.mode == CutMode::strong);

    Cut cut;
    std::vector<std::int32_t> piece;
    if (o.center_seed) {
        std::tie(cut.center, piece) = drawn_piece(g, o);
    } else {
        cut.center = static_cast<std::int32_t>(o.center);
        piece = piece_around(g, o, cut.center);
    }
    // Worked: piece [7, 3, 9] in search order gives 7->1, 3->2, 9->3; original numbering sorts it
    // to [3, 7, 9] and gives 3->1, 7->2, 9->3.
    if (o.numbering == CutNumbering::original) {
        std::sort(piece.begin(), piece.end());
    }
    std::vector<std::int32_t> new_id(static_cast<std::size_t>(whole.n) + 1, 0);
    for (std::size_t i = 0; i < piece.size(); ++i) {
        new_id[static_cast<std::size_t>(piece[i])] = static_cast<std::int32_t>(i + 1);
    }
    cut.whole_n = whole.n;
    cut.whole_arc_lines = static_cast<std::int64_t>(whole.arcs.size());
    cut.network.n = o.nodes;
    // Arcs are kept in file order with their weights; parallel arcs and self-loops inside the
    // piece stay as they are.
    for (const Arc& arc : whole.arcs) {
        const std::int32_t tail = new_id[static_cast<std::size_t>(arc.tail)];
        const std::int32_t head = new_id[static_cast<std::size_t>(arc.head)];
        if (tail != 0 && head != 0) {
            cut.network.arcs.push_back({tail, head, arc.weight});
        }
    }
    // E.g. a piece of one node with no self-loop has no arc.
    if (cut.network.arcs.empty()) {
        fail("the sub-network of " + std::to_string(o.nodes) + " node(s) around node " +
             std::to_string(cut.center) + " holds no arc");
    }
    // A strongly connected piece joins every ordered pair by construction, so only the
    // breadth-first piece is counted.
    cut.pairs_reached = o.mode == CutMode::strong ? 1.0 : share_of_pairs_reached(cut.network);
    // The file's own source lines are carried into the piece's comments.
    cut.sources = source_lines(o.from);
    cut.original = std::move(piece);
    if (!o.from_coordinates.empty()) {
        cut.coordinates = piece_coordinates(o.from_coordinates, whole.n, cut.original);
    }
    return cut;
}

}  // namespace

// Only std::bad_alloc is turned into a message naming the input; other errors pass to the caller
// as thrown.
Cut cut_network(const CutOptions& o, std::ostream& progress) {
    try {
        return cut_piece(o, progress);
    } catch (const std::bad_alloc&) {
        fail("not enough memory to hold the network of '" + o.from + "'");
    }
}

// Worked: --from big.gr --nodes 100 --center 5 in strong mode give "made by: apsp-gen cut --from
// big.gr --nodes 100 --center 5 --mode strong"; --mode is always written, --numbering only when
// original.
std::vector<std::string> cut_comments(const CutOptions& o, const Cut& cut) {
    std::string made_by =
        "made by: apsp-gen cut --from " + o.from + " --nodes " + std::to_string(o.nodes);
    std::string centre = "node " + std::to_string(cut.center);
    if (o.center_seed) {
        made_by += " --center-seed " + std::to_string(*o.center_seed) + " --center-draw " +
                   std::to_string(o.center_draw);
        centre += " (draw " + std::to_string(o.center_draw) + " of seed " +
                  std::to_string(*o.center_seed) + ")";
    } else {
        made_by += " --center " + std::to_string(o.center);
    }
    made_by += o.mode == CutMode::strong ? " --mode strong" : " --mode breadth-first";
    const bool original = o.numbering == CutNumbering::original;
    if (original) {
        made_by += " --numbering original";
    }
    const std::string what =
        o.mode == CutMode::strong
            ? "a strongly connected piece of " + std::to_string(o.nodes) + " nodes around " +
                  centre +
                  (original ? ", numbered in the network's own order"
                            : ", renumbered in breadth-first order (arcs followed either way)")
            : "the first " + std::to_string(o.nodes) + " nodes a breadth-first search from " +
                  centre + " reaches (arcs followed either way), " +
                  (original ? "numbered in the network's own order" : "renumbered in that order");
    std::vector<std::string> comments = {
        made_by, what + ", of a network of " + std::to_string(cut.whole_n) + " nodes and " +
                     std::to_string(cut.whole_arc_lines) + " arc lines"};
    // The input's source lines follow, so a piece keeps the record of where its network came from.
    comments.insert(comments.end(), cut.sources.begin(), cut.sources.end());
    return comments;
}

std::string cut_coordinates_text(const Cut& cut, const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& comment : comments) {
        text += "c " + comment + "\n";
    }
    // The header matches the network's, with the piece's K as the node count, followed by the "v"
    // lines already in piece order.
    text += "p aux sp co " + std::to_string(cut.network.n) + "\n";
    for (const std::string& line : cut.coordinates) {
        text += line + "\n";
    }
    return text;
}

std::string cut_summary(const CutOptions& o, const Cut& cut) {
    std::string share = "not counted (too large)";
    // -1 means share_of_pairs_reached skipped the count; e.g. 0.5 prints as "50.0%".
    if (cut.pairs_reached >= 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f%%", 100 * cut.pairs_reached);
        share = buffer;
    }
    return "apsp-gen cut: " + std::to_string(cut.network.n) + " nodes and " +
           std::to_string(cut.network.arcs.size()) + " arcs around node " +
           std::to_string(cut.center) + " (" +
           (o.mode == CutMode::strong ? "strongly connected" : "breadth-first") +
           "); ordered pairs that reach each other: " + share + "; of " +
           std::to_string(cut.whole_n) + " nodes and " + std::to_string(cut.whole_arc_lines) +
           " arc lines";
}

}  // namespace apsp::gen

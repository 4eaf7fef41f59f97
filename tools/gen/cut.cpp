#include "tools/gen/cut.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "harness/reader.h"
#include "tools/available_memory.h"
#include "tools/gzip_input.h"

namespace apsp::gen {

namespace {

constexpr std::int64_t progress_from_arcs = 1000000;

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Bytes the cut needs for n nodes and m arcs: the arcs (12 bytes each), the neighbour lists
// (8 per arc) and two numbers per node (12 bytes).
std::uint64_t cut_memory(std::int64_t n, std::int64_t m) {
    return static_cast<std::uint64_t>(n + 2) * 12 + static_cast<std::uint64_t>(m) * 20;
}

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
        if (o.center < 1 || o.center > problem.n) {
            fail("--center " + std::to_string(o.center) + " is outside 1.." +
                 std::to_string(problem.n));
        }
        if (o.nodes > problem.n) {
            fail("--nodes " + std::to_string(o.nodes) +
                 " is above the network's n = " + std::to_string(problem.n));
        }
        // The problem line's n and m decide the memory; refuse what cannot fit before taking it.
        const std::uint64_t needed = cut_memory(problem.n, problem.m);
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
        std::int64_t next_report = problem.m / 10;
        read_arc_lines(source, [&](const Arc& arc) {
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
        gzip_error();
    } catch (const InputError&) {
        gzip_error();
        throw;
    }
    return whole;
}

Cut cut_piece(const CutOptions& o, std::ostream& progress) {
    if (o.nodes < 1) {
        fail("--nodes must be at least 1");
    }
    const WholeNetwork whole = read_whole(o, progress);
    const std::size_t n = static_cast<std::size_t>(whole.n);

    // Neighbours in either direction, in file order: a counting sort of the arc ends.
    std::vector<std::int64_t> first(n + 2, 0);
    for (const Arc& arc : whole.arcs) {
        ++first[static_cast<std::size_t>(arc.tail) + 1];
        ++first[static_cast<std::size_t>(arc.head) + 1];
    }
    for (std::size_t v = 1; v < first.size(); ++v) {
        first[v] += first[v - 1];
    }
    std::vector<std::int32_t> neighbours(static_cast<std::size_t>(first[n + 1]));
    {
        std::vector<std::int64_t> next(first.begin(), first.end() - 1);
        for (const Arc& arc : whole.arcs) {
            neighbours[static_cast<std::size_t>(next[static_cast<std::size_t>(arc.tail)]++)] =
                arc.head;
            neighbours[static_cast<std::size_t>(next[static_cast<std::size_t>(arc.head)]++)] =
                arc.tail;
        }
    }

    // Breadth-first search; new_id[v] is v's number in the cut, 0 while v is not in it.
    std::vector<std::int32_t> new_id(n + 1, 0);
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(o.nodes));
    order.push_back(o.center);
    new_id[static_cast<std::size_t>(o.center)] = 1;
    for (std::size_t at = 0; at < order.size() && order.size() < static_cast<std::size_t>(o.nodes);
         ++at) {
        const auto u = static_cast<std::size_t>(order[at]);
        for (std::int64_t i = first[u]; i < first[u + 1]; ++i) {
            const std::int32_t v = neighbours[static_cast<std::size_t>(i)];
            if (new_id[static_cast<std::size_t>(v)] == 0) {
                order.push_back(v);
                new_id[static_cast<std::size_t>(v)] = static_cast<std::int32_t>(order.size());
                if (order.size() == static_cast<std::size_t>(o.nodes)) {
                    break;
                }
            }
        }
    }
    if (order.size() < static_cast<std::size_t>(o.nodes)) {
        fail("only " + std::to_string(order.size()) + " nodes are reachable from node " +
             std::to_string(o.center) + " (following arcs either way), fewer than --nodes " +
             std::to_string(o.nodes));
    }

    Cut cut;
    cut.original.push_back(0);
    cut.original.insert(cut.original.end(), order.begin(), order.end());
    cut.whole_n = whole.n;
    cut.whole_arc_lines = static_cast<std::int64_t>(whole.arcs.size());
    cut.network.n = o.nodes;
    for (const Arc& arc : whole.arcs) {
        const std::int32_t tail = new_id[static_cast<std::size_t>(arc.tail)];
        const std::int32_t head = new_id[static_cast<std::size_t>(arc.head)];
        if (tail != 0 && head != 0) {
            cut.network.arcs.push_back({tail, head, arc.weight});
        }
    }
    if (cut.network.arcs.empty()) {
        fail("the sub-network of " + std::to_string(o.nodes) + " node(s) around node " +
             std::to_string(o.center) + " holds no arc");
    }
    return cut;
}

}  // namespace

Cut cut_network(const CutOptions& o, std::ostream& progress) {
    try {
        return cut_piece(o, progress);
    } catch (const std::bad_alloc&) {
        fail("not enough memory to hold the network of '" + o.from + "'");
    }
}

std::string cut_coordinates_text(const CutOptions& o, const Cut& cut,
                                 const std::vector<std::string>& comments) {
    std::ifstream in(o.coordinates);
    if (!in) {
        fail("cannot open the coordinates file '" + o.coordinates + "'");
    }
    std::vector<std::int32_t> new_id(static_cast<std::size_t>(cut.whole_n) + 1, 0);
    for (std::size_t v = 1; v < cut.original.size(); ++v) {
        new_id[static_cast<std::size_t>(cut.original[v])] = static_cast<std::int32_t>(v);
    }
    std::vector<std::string> places(cut.original.size());
    std::int64_t line_number = 0;
    bool counted = false;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        const auto at = [&] { return o.coordinates + ", line " + std::to_string(line_number); };
        std::istringstream words(line);
        std::string kind, a, b, c, d, more;
        words >> kind;
        if (kind.empty() || kind == "c") {
            continue;
        }
        if (kind == "p" && words >> a >> b >> c >> d && !(words >> more) && a == "aux" &&
            b == "sp" && c == "co") {
            if (d != std::to_string(cut.whole_n)) {
                fail(at() + ": coordinates for " + d + " nodes, the network has " +
                     std::to_string(cut.whole_n));
            }
            counted = true;
            continue;
        }
        std::int64_t id = 0;
        if (kind != "v" || !counted || !(words >> id >> a >> b) || (words >> more) || id < 1 ||
            id > cut.whole_n) {
            fail(at() +
                 ": not a coordinates line ('p aux sp co N' first, then 'v ID X Y' with "
                 "ID in 1.." +
                 std::to_string(cut.whole_n) + ")");
        }
        if (const std::int32_t v = new_id[static_cast<std::size_t>(id)]; v != 0) {
            places[static_cast<std::size_t>(v)] = a + " " + b;
        }
    }
    std::ostringstream out;
    for (const std::string& comment : comments) {
        out << "c " << comment << '\n';
    }
    out << "p aux sp co " << cut.network.n << '\n';
    for (std::size_t v = 1; v < places.size(); ++v) {
        if (places[v].empty()) {
            fail(o.coordinates + ": node " + std::to_string(cut.original[v]) +
                 " has no coordinates");
        }
        out << "v " << v << ' ' << places[v] << '\n';
    }
    return out.str();
}

std::vector<std::string> cut_comments(const CutOptions& o, const Cut& cut) {
    return {"made by: apsp-gen cut --from " + o.from + " --nodes " + std::to_string(o.nodes) +
                " --center " + std::to_string(o.center),
            "the first " + std::to_string(o.nodes) + " nodes a breadth-first search from node " +
                std::to_string(o.center) + " reaches (arcs followed either way), renumbered " +
                "in that order, of a network of " + std::to_string(cut.whole_n) + " nodes and " +
                std::to_string(cut.whole_arc_lines) + " arc lines"};
}

}  // namespace apsp::gen

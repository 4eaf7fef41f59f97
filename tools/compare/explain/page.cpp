/*
 * Builds the self-contained HTML page that replays each search step by step, and the per-program
 * step tables as Markdown or CSV. explain_page gathers the node places (places_of), the arcs as
 * flat triples and one JSON object per trace (trace_data) into one blob inside a data script
 * element; the page's style and script run under a fresh nonce. step_table replays a StepTrace's
 * taken nodes, arc rows and relax records, keeping its own labels, predecessors and container
 * entry counts, so each row shows the state after that step. The numbers lines_of gives index the
 * list pseudocode returns, from 1, so the two must change together. page_bytes estimates a page's
 * size before it is built.
 */
#include "tools/compare/explain/page.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "harness/reader.h"
#include "tools/compare/explain/page_script.h"
#include "tools/compare/present/markup.h"
#include "tools/compare/text.h"

namespace apsp::compare::explain {

namespace {

using nlohmann::json;

// The order in which a container is written down.
std::string container_order(const std::string& program) {
    if (program == "spheap") {
        return "heap (in the order it gives them up)";
    }
    if (program == "bf") {
        return "queue (front first)";
    }
    if (program == "pape") {
        return "stack (top first)";
    }
    // spdial, and any program not named above, gets the bucket wording; Floyd-Warshall callers
    // pass an empty order instead of calling this.
    return "buckets (lowest first)";
}

// Any label at or above INF, such as INF plus a weight, prints as infinity; CSV gets the plain
// word "inf" instead of the symbol.
std::string label_text(std::int64_t label, bool csv) {
    return label >= INF ? (csv ? "inf" : "∞") : std::to_string(label);
}

// The lines of pseudocode a step marks (pseudocode() numbers them from 1).
struct Lines {
    // A field of 0 means the program's pseudocode has no such line.
    int start = 1;      // the labels before the first step
    int take = 3;       // a node taken out (Floyd-Warshall: the middle node k)
    int passed = 0;     // fwa: the row of the source passed over
    int unchanged = 5;  // an arc that changes nothing
    int lowered = 6;    // an arc that lowers a label
    int queued = 6;     // bf: lowered, the node waits in the queue already
    int equal = 0;      // spdial: an offer equal to the label
};

Lines lines_of(const std::string& program) {
    if (floyd_warshall(program)) {
        // Floyd-Warshall: 2 is "for k", 4 the fwa test that passes over a row, 6 the comparison
        // and 7 the assignment.
        return {1, 2, 4, 6, 7, 7, 0};
    }
    if (program == "bf") {
        return {1, 3, 0, 5, 7, 6, 0};
    }
    if (program == "pape") {
        return {1, 3, 0, 5, 7, 7, 0};
    }
    if (program == "spdial") {
        return {1, 3, 0, 5, 6, 6, 7};
    }
    return {};
}

// Where the search's own rule differs from the textbook's, said beside its pseudocode.
std::string differences(const std::string& program) {
    if (program == "spheap") {
        return "The heap holds an entry for every label it lowered: a node whose label drops "
               "is put in again and its old entry, now stale, is skipped when it comes out (not "
               "a step). Among equal labels the heap gives up whichever its array puts first, "
               "neither the lowest number nor the first in: by hand, take the lowest number "
               "first and expect another order among ties (the distances are the same; a "
               "predecessor may differ). The container line shows the heap's own order.";
    }
    if (program == "bf") {
        return "As in the textbook: a node waits in the queue at most once, and a node whose "
               "label drops while it waits keeps its place.";
    }
    if (program == "pape") {
        return "This search pushes a node at every improvement, even when it stands on the "
               "stack already: a node can stand there twice and is then taken out again with "
               "nothing left to do. The textbook variant keeps each node on the stack once and "
               "takes fewer steps.";
    }
    if (program == "spdial") {
        return "An offer equal to a node's label moves the node to the back of its bucket "
               "without changing its predecessor (the textbook passes over it), and the work "
               "counter counts offers to labelled nodes only, lowered or equal, never a first "
               "label: so \u201cstep by work\u201d does not set it beside the heap, which counts "
               "every lowered label.";
    }
    if (program == "fwa") {
        return "The page follows the source's row of the whole table: a step is one middle "
               "node k for every row at once. fwa passes over a row whose d(i, k) is \u221e.";
    }
    // fwg's text, also given to any program not matched above.
    return "The page follows the source's row of the whole table: a step is one middle node k "
           "for every row at once. fwg goes through every row, also one whose d(i, k) is "
           "\u221e, and counts a sum of two finite legs below the entry or an entry of \u221e.";
}

// The textbook form of the program's method, the lines a step marks numbered from 1.
std::vector<std::string> pseudocode(const std::string& program) {
    if (floyd_warshall(program)) {
        return {
            "d(i, j) \u2190 w(i, j) for each arc, d(i, i) \u2190 0, every other entry "
            "\u221e",
            "for k \u2190 1, 2, \u2026, n:",
            "  for i \u2190 1, 2, \u2026, n:",
            program == "fwa" ? "    if d(i, k) = \u221e: go on with the next i"
                             : "    (fwg does not pass over a row whose d(i, k) is "
                               "\u221e)",
            "    for j \u2190 1, 2, \u2026, n:",
            "      if d(i, k) + d(k, j) < d(i, j):",
            "        d(i, j) \u2190 d(i, k) + d(k, j)"};
    }
    if (program == "spdial") {
        return {"d(s) \u2190 0, d(v) \u2190 \u221e for every other node; put s into bucket 0",
                "for b \u2190 0, 1, 2, \u2026 while a bucket holds a node:",
                "  while bucket b is not empty: take u from its front",
                "    for each arc (u, v) with weight w:",
                "      if d(u) + w \u2264 d(v):",
                "        if d(u) + w < d(v): d(v) \u2190 d(u) + w; pred(v) \u2190 u",
                "        move v to the back of bucket d(v)"};
    }
    // Any program other than spheap and bf gets the stack wording used by pape.
    const std::string take = program == "spheap" ? "take out of H the node u with the least label"
                             : program == "bf"   ? "take u from the front of Q"
                                                 : "take u from the top of S";
    std::vector<std::string> lines = {
        std::string("d(s) \u2190 0, d(v) \u2190 \u221e for every other node; ") +
            (program == "spheap" ? "H \u2190 {s}"
             : program == "bf"   ? "Q \u2190 (s)"
                                 : "S \u2190 (s)"),
        std::string("while ") +
            (program == "spheap" ? "H"
             : program == "bf"   ? "Q"
                                 : "S") +
            " is not empty:",
        "  " + take, "  for each arc (u, v) with weight w:", "    if d(u) + w < d(v):"};
    if (program == "spheap") {
        lines.push_back("      d(v) \u2190 d(u) + w; pred(v) \u2190 u; put v into H with key d(v)");
    } else {
        lines.push_back("      d(v) \u2190 d(u) + w; pred(v) \u2190 u");
        lines.push_back(program == "bf" ? "      if v is not in Q: put v at the back of Q"
                                        : "      push v onto S, even when it stands on S "
                                          "already");
    }
    return lines;
}

// Random hex for the page's nonce: a label written into an earlier page cannot guess it.
std::string fresh_nonce() {
    // Eight 32-bit draws, each of four bytes written as two hex digits (low nibble first), give 64
    // hex digits.
    std::random_device device;
    std::string nonce;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned word = device();
        for (int b = 0; b < 4; ++b) {
            nonce += digits[(word >> (8 * b)) & 0xf];
            nonce += digits[(word >> (8 * b + 4)) & 0xf];
        }
    }
    return nonce;
}

// JSON that ends no script element and breaks no script: < > & and the two line separators
// JavaScript once refused in strings are written as escapes (they occur only inside strings).
std::string embedded_json(const json& data) {
    const std::string text = data.dump(-1, ' ', true, json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Where the page draws each node 1..n, and how it found the places; a map keeps its shape
// (longitude_scale).
struct Places {
    // Indexed by node, 1..n; entry 0 stays 0.
    std::vector<double> x;
    std::vector<double> y;  // downwards on the page
    std::string how;
};

Places places_of(const Layout& layout, const NetworkArcs& network,
                 const std::string& coordinates_label) {
    const std::int32_t n = network.problem.n;
    Places p;
    p.x.assign(static_cast<std::size_t>(n) + 1, 0);
    p.y = p.x;
    // A grid keeps its row and column as they are: y grows downwards, so row 1 is drawn at the
    // top.
    if (layout.kind == Layout::Kind::grid) {
        for (std::int32_t v = 1; v <= n; ++v) {
            p.x[v] = layout.x[v];
            p.y[v] = layout.y[v];
        }
        p.how = "at their rows and columns (" + std::to_string(layout.rows) + " x " +
                std::to_string(layout.cols) + " grid)";
        return p;
    }
    const bool sketched = layout.kind == Layout::Kind::none;
    // Without a layout the network is sketched; drawn_layout then scales a points layout's x by
    // longitude_scale.
    const Layout drawn = drawn_layout(sketched ? sketch_layout(n, network.arcs) : layout);
    for (std::int32_t v = 1; v <= n; ++v) {
        p.x[v] = drawn.x[v];
        // Layouts keep y upwards and the page draws it downwards, so y is negated here, but not
        // for a grid.
        p.y[v] = -drawn.y[v];
    }
    if (sketched) {
        p.how = drawn.origin;
    } else {
        // A longitude scale other than 1 means the coordinates were read as longitude and
        // latitude.
        p.how = "at their coordinates from " + coordinates_label +
                (longitude_scale(layout) != 1
                     ? " (longitude and latitude; the longitude scaled by the cosine of the "
                       "latitude, so the map keeps its shape)"
                     : "");
    }
    return p;
}

// Fields for every network come first; the per-arc rows, snapshots, distance matrix and pseudocode
// are sent only when n is at most limit_nodes, so a larger network's page carries step summaries
// and frames alone. Floyd-Warshall programs get empty container and order strings.
json trace_data(const StepTrace& t, std::int32_t n, std::int32_t limit_nodes) {
    json frames = json::array();
    for (const Frame& f : t.frames) {
        frames.push_back({{"step", f.step}, {"work", f.work}, {"nodes", f.nodes}});
    }
    json data = {{"program", t.program},
                 {"container", floyd_warshall(t.program) ? "" : container_of(t.program)},
                 {"order", floyd_warshall(t.program) ? "" : container_order(t.program)},
                 {"table", floyd_warshall(t.program)},
                 {"stack", t.stack_entries},
                 {"steps", t.steps},
                 {"work", t.work},
                 {"taken", t.taken},
                 {"passed", t.passed_over},
                 {"added", t.work_added},
                 {"first", t.first},
                 {"relax", t.relax},
                 {"frames", frames},
                 {"start", t.start},
                 {"labels", t.labels},
                 {"tree", t.tree}};
    if (n <= limit_nodes) {
        const Lines lines = lines_of(t.program);
        data["box"] = t.box;
        data["boxFirst"] = t.box_first;
        data["arcs"] = t.arcs;
        data["arcFirst"] = t.arc_first;
        data["snapshot"] = t.snapshot;
        data["snapshotFirst"] = t.snapshot_first;
        data["subSnapshot"] = t.sub_snapshot;
        data["matrix"] = t.matrix;
        data["cells"] = t.cells;
        data["cellFirst"] = t.cell_first;
        data["pseudocode"] = pseudocode(t.program);
        // The marked line numbers for the page's script, matching the pseudocode sent beside them.
        data["lines"] = {{"start", lines.start},     {"take", lines.take},
                         {"passed", lines.passed},   {"unchanged", lines.unchanged},
                         {"lowered", lines.lowered}, {"queued", lines.queued},
                         {"equal", lines.equal}};
    }
    data["differs"] = differences(t.program);
    data["treeStart"] = t.tree_start;
    data["treeRelax"] = t.tree_relax;
    return data;
}

}  // namespace

// Example: n = 10, 20 arcs, 2 programs, full_steps 100, frame_numbers 1000 gives nodes 11, per
// program 800 + min(1055, 22000) = 1855, and 64 × (22 + 60 + 3710) = 242688 bytes. A negative n
// counts as 0 nodes; frame numbers are capped at 2000 per node.
std::uint64_t page_bytes(std::int32_t n, std::size_t arcs, std::size_t programs,
                         const StepLimits& limits) {
    // A number costs about 64 bytes as a JSON value and its text together; each program keeps
    // its steps (about 8 numbers each) and its frames.
    const auto nodes = static_cast<std::uint64_t>(std::max(n, 0)) + 1;
    const std::uint64_t per_program =
        8 * limits.full_steps +
        std::min<std::uint64_t>(limits.frame_numbers + 5 * nodes, 2000 * nodes);
    return 64 * (2 * nodes + 3 * arcs + programs * per_program);
}

std::string explain_page(const PageInput& input) {
    const NetworkArcs& network = *input.network;
    const std::int32_t n = network.problem.n;
    const Places places = places_of(*input.layout, network, input.coordinates_label);
    std::vector<std::int32_t> arcs;
    // Three numbers per arc: tail, head, weight.
    arcs.reserve(network.arcs.size() * 3);
    for (const Arc& a : network.arcs) {
        arcs.insert(arcs.end(), {a.tail, a.head, a.weight});
    }
    json programs = json::array();
    for (const StepTrace& t : input.traces) {
        // The per-arc detail is limited by limits.container_nodes, the same number sent to the
        // page as smallNodes.
        programs.push_back(trace_data(t, n, input.limits.container_nodes));
    }
    const json data = {{"network", input.network_label},
                       {"warning", input.warning},
                       {"coordinates", input.coordinates_label},
                       {"command", input.command},
                       {"n", n},
                       {"m", network.problem.m},
                       {"source", input.source},
                       {"inf", INF},
                       {"fullSteps", input.limits.full_steps},
                       {"smallNodes", input.limits.container_nodes},
                       {"layout", places.how},
                       {"x", places.x},
                       {"y", places.y},
                       {"arcs", arcs},
                       {"programs", programs}};
    // The policy lets nothing load and runs only the style and script that carry this nonce; the
    // data element has type application/json, so it is read as data, never run.
    const std::string nonce = fresh_nonce();
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'nonce-"
        << nonce << "'; style-src 'nonce-" << nonce
        << "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Step by step: " << html_text(input.network_label) << "</title>\n"
        << "<style nonce=\"" << nonce << "\">\n"
        << page_style << "</style>\n</head>\n<body>\n"
        << page_body << "<script type=\"application/json\" id=\"data\">" << embedded_json(data)
        << "</script>\n<script nonce=\"" << nonce << "\">\n"
        << page_script << "</script>\n</body>\n</html>\n";
    return out.str();
}

namespace {

std::string num(std::int64_t value) {
    return label_text(value, false);
}

// The caption of the sub-step that takes node u (Floyd-Warshall: middle node k) out, and
// its line. `again`: the stack holds u still further down.
std::string take_caption(const StepTrace& t, std::int32_t u, std::int64_t du, bool passed,
                         bool again) {
    const std::string node = std::to_string(u);
    const std::string s = std::to_string(t.source);
    if (floyd_warshall(t.program)) {
        return "middle node k = " + node + ": d(" + s + "," + node + ") = " + num(du) +
               (passed ? ", so the row of " + s + " is passed over" : "");
    }
    if (t.program == "spheap") {
        return "take out node " + node + ", the least label in the heap: d(" + node +
               ") = " + num(du);
    }
    if (t.program == "bf") {
        return "take node " + node + " from the front of the queue: d(" + node + ") = " + num(du);
    }
    if (t.program == "pape") {
        return "take node " + node + " from the top of the stack: d(" + node + ") = " + num(du) +
               (again ? "; it stands on the stack again further down" : "");
    }
    return "take node " + node + " from the front of bucket " + num(du);
}

// The caption of an examined arc of u (Floyd-Warshall: entry j of the source's row at middle
// node u), from its row (head, weight, tail's label, head's label before, Offer).
// `stacked`: the head stands on the stack already (pape).
std::string arc_caption(const StepTrace& t, std::int32_t u, const std::int32_t* row, bool stacked) {
    // Row layout: row[0] the head, row[3] its label before and row[4] the offer: 0 changes
    // nothing, 1 lowers, 2 lowers a node already queued (bf), 3 is an offer equal to the label
    // (spdial). For Floyd-Warshall row[1] and row[2] are d(s,u) and d(u,v); otherwise row[1] is
    // the weight and row[2] the tail's label.
    const std::int32_t v = row[0];
    const std::int64_t before = row[3];
    const std::int32_t offer = row[4];
    const std::string tail = std::to_string(u);
    const std::string head = std::to_string(v);
    if (floyd_warshall(t.program)) {
        const std::string s = std::to_string(t.source);
        const std::int64_t a = row[1];
        const std::int64_t b = row[2];
        std::string text =
            "d(" + s + "," + tail + ") + d(" + tail + "," + head + ") = " + num(a) + " + " + num(b);
        // With either leg infinite no sum is formed, so INF is never added to a number.
        if (a >= INF || b >= INF) {
            return text + ": no change";
        }
        const std::int64_t sum = a + b;
        text += " = " + num(sum);
        if (offer != 0) {
            return text + " < " + num(before) + ": d(" + s + "," + head + ") lowered to " +
                   num(sum);
        }
        return text +
               (sum > before    ? " > "
                : sum == before ? " = "
                                : " \u2265 ") +
               num(before) + ": no change";
    }
    // Summed in 64 bits: two int32 values can exceed the int32 range. Example: label 3, weight 4,
    // before 9, offer 1 gives "d(2) + w(2,5) = 3 + 4 = 7 < 9: label of 5 lowered to 7, predecessor
    // 2", the head being 5 and the tail 2.
    const std::int64_t sum = std::int64_t{row[2]} + row[1];
    std::string text = "d(" + tail + ") + w(" + tail + "," + head + ") = " + num(row[2]) + " + " +
                       std::to_string(row[1]) + " = " + std::to_string(sum);
    switch (offer) {
        case 1:
        case 2: {
            text += " < " + num(before) + ": label of " + head + " lowered to " +
                    std::to_string(sum) + ", predecessor " + tail;
            if (t.program == "spheap") {
                return text + "; " + head + " goes into the heap";
            }
            if (t.program == "bf") {
                return text + (offer == 2 ? "; " + head + " waits in the queue already"
                                          : "; " + head + " joins the back of the queue");
            }
            if (t.program == "pape") {
                return text + "; " + head + " is pushed onto the stack" +
                       (stacked ? " (it stands there already)" : "");
            }
            return text + "; " + head + " moves to the back of bucket " + std::to_string(sum);
        }
        // spdial's equal offer: the node moves within the buckets, but its label and predecessor
        // stay.
        case 3:
            return text + " = " + num(before) + ": no change; " + head +
                   " moves to the back of bucket " + std::to_string(sum) +
                   ", its predecessor stays";
        default:
            return text + (sum == before ? " = " : " > ") + num(before) + ": no change";
    }
}

std::string csv_text(const std::string& text) {
    // Every field is quoted and each inner quote doubled: a"b becomes "a""b".
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

std::string step_table(const StepTrace& t, std::int32_t n, bool csv) {
    const bool table = floyd_warshall(t.program);
    const Lines lines = lines_of(t.program);
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    // Labels start from the trace's start labels and are updated as the rows go; a predecessor of
    // -1 means none yet.
    std::vector<std::int64_t> label(t.start.begin(), t.start.end());
    std::vector<std::int32_t> pred(nodes, -1);
    std::vector<std::int64_t> entries(nodes, 0);  // the node's entries in the container
    // Entries counts how often each node stands in the container; the source starts in it once,
    // except in a table program, which has no container.
    entries[static_cast<std::size_t>(t.source)] = table ? 0 : 1;
    const std::string arrow = csv ? "->" : "→";
    const std::string sep = csv ? "," : " | ";
    std::ostringstream out;
    // The arc rows for Markdown go into a second table, appended after the step table.
    std::ostringstream arcs_md;  // Markdown: the arc steps as a second table
    if (csv) {
        out << "program,step,taken,changed,work,container,line,caption";
        for (std::int32_t v = 1; v <= n; ++v) {
            out << ',' << v;
        }
        out << '\n';
    } else {
        out << "### " << t.program << " from node " << t.source << "\n\n| step | "
            << (table ? "middle node" : "taken out") << " | labels changed | work | "
            << (table ? "" : container_order(t.program)) << " |";
        for (std::int32_t v = 1; v <= n; ++v) {
            out << ' ' << v << " |";
        }
        out << "\n|--:|--:|:--|--:|:--|";
        for (std::int32_t v = 1; v <= n; ++v) {
            out << "--:|";
        }
        out << '\n';
        arcs_md << "One arc at a time, with the line of the pseudocode each sub-step executes:\n\n"
                << "| step | line | what happens | work |"
                << (table ? "" : " " + container_order(t.program) + " |") << "\n|--:|--:|:--|--:|"
                << (table ? "" : ":--|") << '\n';
    }
    // The counter shown in the work column: arc rows raise it one by one, and each step row resets
    // it from the recorded work_added.
    std::uint64_t work = 0;
    // The box is flat pairs of node and label; from..to is a half-open range of indices into it.
    // Example: {4, 7, 2, 9} gives "4:7 2:9".
    const auto box_text = [&](const std::vector<std::int64_t>& box, std::size_t from,
                              std::size_t to) {
        std::string text;
        for (std::size_t e = from; e < to; e += 2) {
            text += text.empty() ? "" : " ";
            text += std::to_string(box[e]) + ":" + label_text(box[e + 1], csv);
        }
        return text;
    };
    const auto labels_text = [&]() {
        std::string text;
        for (std::size_t v = 1; v < nodes; ++v) {
            text += sep + label_text(label[v], csv);
            // A node's predecessor, once it has one, follows its label in parentheses.
            if (pred[v] >= 0) {
                text += " (" + std::to_string(pred[v]) + ")";
            }
        }
        return text;
    };
    // One arc-step row: CSV with every column, Markdown in the second table.
    const auto arc_line = [&](const std::string& step, std::int32_t taken,
                              const std::string& changed, const std::string& box, int line,
                              const std::string& caption) {
        if (csv) {
            out << t.program << ',' << step << ',' << taken << ',' << changed << ',' << work << ','
                << box << ',' << line << ',' << csv_text(caption) << labels_text() << '\n';
        } else {
            // A caption is made of numbers and fixed words: nothing in it is markup.
            arcs_md << "| " << step << " | " << line << " | " << caption << " | " << work << " |"
                    << (table ? "" : " " + box + " |") << '\n';
        }
    };
    const std::string start_caption =
        table ? "the table from the arcs: d(" + std::to_string(t.source) + ",j) = w(" +
                    std::to_string(t.source) + ",j) for each arc, d(" + std::to_string(t.source) +
                    "," + std::to_string(t.source) + ") = 0, \u221e elsewhere"
              : "d(" + std::to_string(t.source) + ") = 0, every other label \u221e; " +
                    std::to_string(t.source) + " waits in the " + container_of(t.program);
    // sub_snapshot has one entry per sub-step, in order: the take (.0) and then each arc. sub must
    // advance exactly once for each, or later boxes show another sub-step's container.
    std::size_t sub = 0;  // the sub-step, to find its container
    // Step 0 is the row of the start labels; step k replays the k-th taken node.
    const auto line = [&](std::size_t step) {
        std::string taken;
        std::string changed;
        int marked = lines.start;
        std::string caption = start_caption;
        if (step > 0) {
            const std::int32_t u = t.taken[step - 1];
            const bool passed = t.passed_over[step - 1] != 0;
            const std::int64_t du = label[static_cast<std::size_t>(u)];
            // Taking u removes one of its entries: the stack (stack_entries) can hold u more than
            // once, so only one is removed there; any other container drops u entirely.
            entries[static_cast<std::size_t>(u)] = table ? 0
                                                   : t.stack_entries
                                                       ? entries[static_cast<std::size_t>(u)] - 1
                                                       : 0;
            taken = std::to_string(u) + (passed ? " (passed over)" : "");
            marked = passed ? lines.passed : lines.take;
            caption = take_caption(t, u, du, passed, entries[static_cast<std::size_t>(u)] > 0);
            // arc_first is an offset list: the arc rows of step k lie in [arc_first[k-1],
            // arc_first[k]), so only the first arc_first.size() - 1 steps have arc rows.
            if (step < t.arc_first.size()) {
                // The arc steps: the node taken out, then each arc with the state after it.
                const std::string base = std::to_string(step) + ".";
                std::string box;
                if (!table) {
                    const std::size_t c = t.sub_snapshot[sub++];
                    box = box_text(t.snapshot, t.snapshot_first[c], t.snapshot_first[c + 1]);
                }
                arc_line(base + "0", u, "", box, marked, caption);
                for (std::size_t r = t.arc_first[step - 1]; r < t.arc_first[step]; ++r) {
                    // Five numbers per arc row.
                    const std::int32_t* row = &t.arcs[5 * r];
                    const auto v = static_cast<std::size_t>(row[0]);
                    const std::int32_t offer = row[4];
                    const std::string what =
                        arc_caption(t, u, row, t.stack_entries && entries[v] > 0);
                    std::string change;
                    if (table) {
                        // fwa counts a lowered entry; fwg a sum of finite legs below the entry
                        // or at an entry of INF.
                        const bool legs = row[1] != INF && row[2] != INF;
                        work += t.program == "fwa"
                                    ? (offer != 0 ? 1 : 0)
                                    : (legs && (offer != 0 || row[3] == INF) ? 1 : 0);
                    } else if (offer != 0) {
                        // spdial counts an offer to a labelled node only, lowered or equal.
                        work += t.program != "spdial" || row[3] != INF ? 1 : 0;
                    }
                    if (offer != 0) {
                        const std::int64_t now = std::int64_t{row[1]} + row[2];
                        // An equal offer (3) leaves label and predecessor as they are, but still
                        // counts as an entry below.
                        if (offer != 3) {
                            change = std::to_string(v) + ":" + label_text(row[3], csv) + arrow +
                                     label_text(now, csv);
                            label[v] = now;
                            pred[v] = u;
                        }
                        if (!table) {
                            // The stack gains one more entry per push; the other containers hold a
                            // node at most once.
                            entries[v] = t.stack_entries ? entries[v] + 1 : 1;
                        }
                    }
                    const int arc_marked = offer == 0   ? lines.unchanged
                                           : offer == 2 ? lines.queued
                                           : offer == 3 ? lines.equal
                                                        : lines.lowered;
                    if (!table) {
                        const std::size_t c = t.sub_snapshot[sub++];
                        box = box_text(t.snapshot, t.snapshot_first[c], t.snapshot_first[c + 1]);
                    }
                    arc_line(base + std::to_string(r - t.arc_first[step - 1] + 1), u, change, box,
                             arc_marked, what);
                }
            }
            // The step as a whole, from its recorded changes (the arc rows end where it ends).
            std::uint64_t step_work = 0;
            for (std::size_t i = 0; i < step; ++i) {
                step_work += t.work_added[i];
            }
            work = step_work;
            // The relax records of step k lie in [first[k-1], first[k]), as triples of node, old
            // label and new label. For a step with arc rows they set the same labels again; for
            // one without, they are the only source of its changes.
            for (std::size_t r = t.first[step - 1]; r < t.first[step]; ++r) {
                const std::int32_t v = t.relax[3 * r];
                const std::int32_t old = t.relax[3 * r + 1];
                const std::int32_t now = t.relax[3 * r + 2];
                changed += changed.empty() ? "" : " ";
                changed +=
                    std::to_string(v) + ":" + label_text(old, csv) + arrow + label_text(now, csv);
                label[static_cast<std::size_t>(v)] = now;
                // Only a lowered label takes the taken node as predecessor.
                if (now < old) {
                    pred[static_cast<std::size_t>(v)] = u;
                }
                // Entries change here only for steps without arc rows; for the others the arc loop
                // already counted them, and counting twice would show a node as queued more often
                // than it is.
                if (!table && step >= t.arc_first.size()) {
                    entries[static_cast<std::size_t>(v)] =
                        t.stack_entries ? entries[static_cast<std::size_t>(v)] + 1 : 1;
                }
            }
        }
        std::string box;
        // box_first holds offsets like arc_first; the box shows the container after the step, and
        // is empty where no box was recorded.
        if (!table && step + 1 < t.box_first.size()) {
            box = box_text(t.box, t.box_first[step], t.box_first[step + 1]);
        }
        out << (csv ? t.program + "," : "| ") << step << sep << taken << sep << changed << sep
            << work << sep << box;
        if (csv) {
            out << ',' << marked << ',' << csv_text(caption);
        }
        out << labels_text() << (csv ? "\n" : " |\n");
    };
    // Step 0 plus one row per recorded taken node.
    for (std::size_t step = 0; step <= t.taken.size(); ++step) {
        line(step);
    }
    // The trace may count more steps than it recorded; Markdown then gives the counter's final
    // value, and CSV ends with the last recorded row.
    if (!csv && t.steps > t.taken.size()) {
        out << "\n"
            << t.steps - t.taken.size() << " more steps are not listed (the "
            << "table keeps the first " << t.taken.size() << "); the counter ends at " << t.work
            << "\n";
    }
    if (!csv) {
        out << '\n';
        // The second table appears only when some step has arc rows.
        if (t.arc_first.size() > 1) {
            out << arcs_md.str() << '\n';
        }
    }
    return out.str();
}

}  // namespace apsp::compare::explain

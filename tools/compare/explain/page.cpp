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
    return "buckets (lowest first)";
}

std::string label_text(std::int64_t label, bool csv) {
    return label >= INF ? (csv ? "inf" : "∞") : std::to_string(label);
}

// Random hex for the page's nonce: a label written into an earlier page cannot guess it.
std::string fresh_nonce() {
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
    const Layout drawn = drawn_layout(sketched ? sketch_layout(n, network.arcs) : layout);
    for (std::int32_t v = 1; v <= n; ++v) {
        p.x[v] = drawn.x[v];
        p.y[v] = -drawn.y[v];
    }
    if (sketched) {
        p.how = drawn.origin;
    } else {
        p.how = "at their coordinates from " + coordinates_label +
                (longitude_scale(layout) != 1
                     ? " (longitude and latitude; the longitude scaled by the cosine of the "
                       "latitude, so the map keeps its shape)"
                     : "");
    }
    return p;
}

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
        data["box"] = t.box;
        data["boxFirst"] = t.box_first;
    }
    return data;
}

}  // namespace

std::string explain_page(const PageInput& input) {
    const NetworkArcs& network = *input.network;
    const std::int32_t n = network.problem.n;
    const Places places = places_of(*input.layout, network, input.coordinates_label);
    std::vector<std::int32_t> arcs;
    arcs.reserve(network.arcs.size() * 3);
    for (const Arc& a : network.arcs) {
        arcs.insert(arcs.end(), {a.tail, a.head, a.weight});
    }
    json programs = json::array();
    for (const StepTrace& t : input.traces) {
        programs.push_back(trace_data(t, n, input.limits.container_nodes));
    }
    const json data = {{"network", input.network_label},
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

std::string step_table(const StepTrace& t, std::int32_t n, bool csv) {
    const bool table = floyd_warshall(t.program);
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    std::vector<std::int64_t> label(t.start.begin(), t.start.end());
    std::vector<std::int32_t> pred(nodes, -1);
    const std::string arrow = csv ? "->" : "→";
    const std::string sep = csv ? "," : " | ";
    std::ostringstream out;
    if (csv) {
        out << "program,step,taken,changed,work,container";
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
    }
    std::uint64_t work = 0;
    const auto line = [&](std::size_t step) {
        std::string taken;
        std::string changed;
        if (step > 0) {
            const std::int32_t u = t.taken[step - 1];
            taken = std::to_string(u) + (t.passed_over[step - 1] ? " (passed over)" : "");
            work += t.work_added[step - 1];
            for (std::size_t r = t.first[step - 1]; r < t.first[step]; ++r) {
                const std::int32_t v = t.relax[3 * r];
                const std::int32_t old = t.relax[3 * r + 1];
                const std::int32_t now = t.relax[3 * r + 2];
                changed += changed.empty() ? "" : " ";
                changed +=
                    std::to_string(v) + ":" + label_text(old, csv) + arrow + label_text(now, csv);
                label[static_cast<std::size_t>(v)] = now;
                if (now < old) {
                    pred[static_cast<std::size_t>(v)] = u;
                }
            }
        }
        std::string box;
        if (!table && step + 1 < t.box_first.size()) {
            for (std::size_t e = t.box_first[step]; e < t.box_first[step + 1]; e += 2) {
                box += box.empty() ? "" : " ";
                box += std::to_string(t.box[e]) + ":" + label_text(t.box[e + 1], csv);
            }
        }
        out << (csv ? t.program + "," : "| ") << step << sep << taken << sep << changed << sep
            << work << sep << box;
        for (std::size_t v = 1; v < nodes; ++v) {
            out << sep << label_text(label[v], csv);
            if (pred[v] >= 0) {
                out << " (" << pred[v] << ")";
            }
        }
        out << (csv ? "\n" : " |\n");
    };
    for (std::size_t step = 0; step <= t.taken.size(); ++step) {
        line(step);
    }
    if (!csv && t.steps > t.taken.size()) {
        out << "\n"
            << t.steps - t.taken.size() << " more steps are not listed (the "
            << "table keeps the first " << t.taken.size() << "); the counter ends at " << t.work
            << "\n";
    }
    if (!csv) {
        out << '\n';
    }
    return out.str();
}

}  // namespace apsp::compare::explain

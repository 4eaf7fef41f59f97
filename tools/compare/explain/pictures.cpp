#include "tools/compare/explain/pictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "tools/compare/model/catalogue.h"

namespace apsp::compare::explain {

namespace {

// Dark blue for a node scanned once through green to yellow for the busiest (a palette that
// stays readable in grey and to most colour-blind readers).
constexpr const char* palette =
    "set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', 4 '#fde725')\n";
constexpr const char* unscanned_colour = "#d9d9d9";

std::string colour_of(const std::string& program) {
    const ProgramInfo* info = find_program(program);
    return info != nullptr && !info->colour.empty() ? std::string(info->colour) : "#7f7f7f";
}

std::string number(double value) {
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

std::uint64_t largest_scans(const std::vector<NodeCounts>& counts) {
    std::uint64_t largest = 1;
    for (const NodeCounts& c : counts) {
        largest = std::max(largest, *std::max_element(c.scans.begin(), c.scans.end()));
    }
    return largest;
}

// The nodes of one program in the order the chart of a network without a layout draws them:
// most scans first, equal counts by node number.
std::vector<std::int32_t> nodes_by_scans(const NodeCounts& c) {
    std::vector<std::int32_t> nodes(c.scans.size() - 1);
    std::iota(nodes.begin(), nodes.end(), 1);
    std::stable_sort(nodes.begin(), nodes.end(), [&](std::int32_t a, std::int32_t b) {
        return c.scans[static_cast<std::size_t>(a)] > c.scans[static_cast<std::size_t>(b)];
    });
    return nodes;
}

// The script and data that draw one program's nodes into the current plot (or multiplot
// cell); the title is set by the caller.
struct Body {
    std::string script;
    std::vector<std::pair<std::string, std::string>> data;
};

// A network of up to sketch_nodes nodes: every node a circle coloured by its scans with its
// number in it, every arc an arrow from tail to head. A two-way pair's arrows run side by
// side, each on its own right, and (`single` only, and up to four arcs a node) each arc's
// weight stands to the right of its arrow a third of the way from its tail, so that the two
// weights of a pair never meet.
// A grid is drawn at its rows and columns, row 1 at the top.
Body numbered_body(const PictureInput& in, const NodeCounts& c, std::uint64_t top, bool single) {
    const Layout& layout = *in.layout;
    const bool grid = layout.kind == Layout::Kind::grid;
    const std::size_t nodes = c.scans.size();
    std::vector<double> x(nodes, 0);
    std::vector<double> y(nodes, 0);
    for (std::size_t v = 1; v < nodes; ++v) {
        x[v] = layout.x[v];
        y[v] = grid ? -layout.y[v] : layout.y[v];
    }
    // The arcs between two distinct nodes, parallel arcs as one arrow with all their weights.
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> weights;
    std::vector<double> lengths;
    for (const Arc& a : in.network->arcs) {
        if (a.tail < 1 || a.head < 1 || a.tail == a.head ||
            static_cast<std::size_t>(a.tail) >= nodes ||
            static_cast<std::size_t>(a.head) >= nodes) {
            continue;
        }
        std::string& text = weights[{a.tail, a.head}];
        text += (text.empty() ? "" : "/") + std::to_string(a.weight);
        lengths.push_back(
            std::hypot(x[static_cast<std::size_t>(a.head)] - x[static_cast<std::size_t>(a.tail)],
                       y[static_cast<std::size_t>(a.head)] - y[static_cast<std::size_t>(a.tail)]));
    }
    // The node's radius from the typical arc's length, or the drawing's size without arcs.
    double min_x = *std::min_element(x.begin() + 1, x.end());
    double max_x = *std::max_element(x.begin() + 1, x.end());
    double min_y = *std::min_element(y.begin() + 1, y.end());
    double max_y = *std::max_element(y.begin() + 1, y.end());
    double unit = std::max(max_x - min_x, max_y - min_y) / std::sqrt(static_cast<double>(nodes));
    std::sort(lengths.begin(), lengths.end());
    const auto positive = std::upper_bound(lengths.begin(), lengths.end(), 1e-12);
    if (positive != lengths.end()) {
        unit = *(positive + (lengths.end() - positive) / 2);
    }
    unit = unit > 1e-12 ? unit : 1;
    // Never so large that two nodes touch.
    double closest = unit;
    for (std::size_t a = 1; a < nodes; ++a) {
        for (std::size_t b = a + 1; b < nodes; ++b) {
            const double apart = std::hypot(x[a] - x[b], y[a] - y[b]);
            closest = apart > 1e-12 ? std::min(closest, apart) : closest;
        }
    }
    const double radius = std::min(0.17 * unit, 0.3 * closest);
    // The weights of a dense network (more than four arcs a node) would hide each other.
    const bool weighted = single && weights.size() <= 4 * (nodes - 1);
    std::ostringstream arrows;
    std::ostringstream labels;
    for (const auto& [arc, text] : weights) {
        const auto t = static_cast<std::size_t>(arc.first);
        const auto h = static_cast<std::size_t>(arc.second);
        const double dx = x[h] - x[t];
        const double dy = y[h] - y[t];
        const double length = std::hypot(dx, dy);
        if (length <= 2.2 * radius) {
            continue;  // the two circles touch: no room for an arrow
        }
        const double ux = dx / length;
        const double uy = dy / length;
        // To the right of the direction of travel: (uy, -ux).
        const double side = weights.contains({arc.second, arc.first}) ? 0.3 * radius : 0;
        const double sx = x[t] + ux * radius + uy * side;
        const double sy = y[t] + uy * radius - ux * side;
        const double travel = length - 2 * radius;
        arrows << number(sx) << ' ' << number(sy) << ' ' << number(ux * travel) << ' '
               << number(uy * travel) << '\n';
        const double along = radius + 0.3 * travel;
        const double off = side + 0.55 * radius;
        labels << number(x[t] + ux * along + uy * off) << ' '
               << number(y[t] + uy * along - ux * off) << ' ' << text << '\n';
    }
    std::ostringstream scanned;
    std::ostringstream unscanned;
    std::ostringstream light_numbers;  // white numbers on the palette's dark half
    std::ostringstream dark_numbers;
    const double log_top = std::log(static_cast<double>(std::max<std::uint64_t>(top, 2)));
    for (std::size_t v = 1; v < nodes; ++v) {
        const std::string place = number(x[v]) + ' ' + number(y[v]);
        if (c.scans[v] > 0) {
            scanned << place << ' ' << c.scans[v] << '\n';
        } else {
            unscanned << place << '\n';
        }
        const bool dark =
            c.scans[v] > 0 && std::log(static_cast<double>(c.scans[v])) < 0.55 * log_top;
        (dark ? light_numbers : dark_numbers) << place << ' ' << v << '\n';
    }
    const std::string name = c.program;
    Body body;
    // Each layer is drawn only when it has something to draw (gnuplot warns of an empty file).
    std::vector<std::string> layers;
    const auto layer = [&](const std::string& file, const std::string& text,
                           const std::string& how) {
        if (!text.empty()) {
            body.data.emplace_back(name + file, text);
            layers.push_back("'" + name + file + "' " + how);
        }
    };
    const std::string font = single ? "font ',12'" : "font ',9'";
    const std::string circle = "with circles fs solid 1.0 border lc rgb '#262626' ";
    layer("-arcs.dat", arrows.str(),
          "using 1:2:3:4 with vectors head filled size " + number(0.45 * radius) +
              ",25 lw 1.2 lc rgb '#595959' notitle");
    if (weighted) {
        layer("-weights.dat", labels.str(),
              "using 1:2:3 with labels boxed font ',10' tc rgb '#262626' notitle");
    }
    layer("-none.dat", unscanned.str(),
          "using 1:2:(" + number(radius) + ") " + circle + "fc rgb '" + unscanned_colour +
              "' title 'not scanned'");
    layer(".dat", scanned.str(),
          "using 1:2:(" + number(radius) + "):3 " + circle + "fc palette notitle");
    layer("-light.dat", light_numbers.str(),
          "using 1:2:3 with labels " + font + " tc rgb 'white' notitle");
    layer("-dark.dat", dark_numbers.str(),
          "using 1:2:3 with labels " + font + " tc rgb 'black' notitle");
    if (in.source != 0) {
        const auto s = static_cast<std::size_t>(in.source);
        layer("-source.dat", number(x[s]) + ' ' + number(y[s]) + '\n',
              "using 1:2:(" + number(1.35 * radius) +
                  ") with circles fs empty border lc rgb '#e31a1c' lw 3 title 'source'");
    }
    std::ostringstream script;
    script << "set size ratio -1\nunset xtics\nunset ytics\nunset border\n"
           << "set xrange [" << number(min_x - 2.5 * radius) << ':' << number(max_x + 2.5 * radius)
           << "]\nset yrange [" << number(min_y - 2.5 * radius) << ':'
           << number(max_y + 2.5 * radius) << "]\n"
           << "set style textbox opaque noborder margins 0.5,0.5\nplot ";
    for (std::size_t i = 0; i < layers.size(); ++i) {
        script << (i == 0 ? "" : ", ") << layers[i];
    }
    script << '\n';
    body.script = script.str();
    return body;
}

// `single`: a picture of its own, with the legend (source, not scanned) below it and the roads
// of a network with coordinates under its nodes; a panel's cells have neither (the roads'
// thin lines would make the panel's file several times larger).
Body picture_body(const PictureInput& in, const NodeCounts& c, std::uint64_t top, bool single) {
    const Layout& layout = *in.layout;
    const std::string name = c.program;
    std::ostringstream script;
    std::ostringstream scanned;
    std::ostringstream unscanned;
    std::ostringstream source;
    Body body;
    script << palette << "set logscale cb\nset cbrange [1:" << std::max<std::uint64_t>(top, 2)
           << "]\nset cblabel 'scans per node' offset 1.5,0\nset format cb '%.0s%c'\n"
           << "set style fill solid 1.0 noborder\n"
           << (single ? "set key below\n" : "unset key\n");
    if (top < 10) {
        // A short scale (one program's own) labels each count; the default only powers of 10.
        script << "set cbtics (";
        for (std::uint64_t t = 1; t <= std::max<std::uint64_t>(top, 2); ++t) {
            script << (t > 1 ? ", " : "") << '"' << t << "\" " << t;
        }
        script << ")\n";
    }
    if (layout.kind != Layout::Kind::none && c.scans.size() <= sketch_nodes + 1) {
        const Body numbered = numbered_body(in, c, top, single);
        body.script = script.str() + numbered.script;
        body.data = numbered.data;
        return body;
    }
    if (layout.kind == Layout::Kind::none) {
        const std::vector<std::int32_t> order = nodes_by_scans(c);
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            const auto v = static_cast<std::size_t>(order[rank]);
            if (c.scans[v] > 0) {
                scanned << rank + 1 << ' ' << c.scans[v] << '\n';
            }
            if (in.source != 0 && order[rank] == in.source && c.scans[v] > 0) {
                source << rank + 1 << ' ' << c.scans[v] << '\n';
            }
        }
        script << "set logscale y\nset yrange [0.7:" << number(static_cast<double>(top) * 1.5)
               << "]\nset xrange [0:" << order.size() + 1 << "]\n"
               << "set xlabel 'nodes, most scanned first'\nset ylabel 'scans'\n"
               << "plot '" << name << ".dat' using 1:2:2 with impulses lw 2 lc palette notitle";
    } else {
        const bool grid = layout.kind == Layout::Kind::grid;
        for (std::size_t v = 1; v < c.scans.size(); ++v) {
            if (grid) {
                // Every cell, row by row; an unscanned node shows the background.
                scanned << number(layout.x[v]) << ' ' << number(layout.y[v]) << ' ';
                if (c.scans[v] > 0) {
                    scanned << c.scans[v] << '\n';
                } else {
                    scanned << "NaN\n";
                    unscanned << number(layout.x[v]) << ' ' << number(layout.y[v]) << '\n';
                }
            } else if (c.scans[v] > 0) {
                scanned << number(layout.x[v]) << ' ' << number(layout.y[v]) << ' ' << c.scans[v]
                        << '\n';
            } else {
                unscanned << number(layout.x[v]) << ' ' << number(layout.y[v]) << '\n';
            }
        }
        if (in.source != 0) {
            const auto s = static_cast<std::size_t>(in.source);
            source << number(layout.x[s]) << ' ' << number(layout.y[s]) << '\n';
        }
        script << "set size ratio -1\nunset xtics\nunset ytics\nunset border\n";
        if (grid) {
            script << "set xrange [0.5:" << layout.cols << ".5]\nset yrange [" << layout.rows
                   << ".5:0.5]\nset object 1 rectangle from graph 0,0 to graph 1,1 fillcolor "
                   << "rgb '" << unscanned_colour << "' behind\nplot '"
                   << name
                   // Each cell a vector rectangle, sharp in print at any size (a little wider than
                   // half a cell, so that no seam shows between neighbours).
                   << ".dat' using 1:2:(0.52):(0.52):3 with boxxyerror fillcolor palette notitle";
            if (!unscanned.str().empty()) {
                script << ", keyentry with boxes fillcolor rgb '" << unscanned_colour
                       << "' title 'not scanned'";
            }
        } else {
            const double size =
                std::clamp(24.0 / std::sqrt(static_cast<double>(c.scans.size())), 0.25, 1.2);
            script << "plot ";
            if (single) {
                // The roads as thin lines under the nodes (a two-way road drawn twice).
                std::ostringstream roads;
                const std::vector<double>& x = layout.x;
                const std::vector<double>& y = layout.y;
                for (const Arc& arc : in.network->arcs) {
                    if (arc.tail >= 1 && arc.head >= 1 && arc.tail != arc.head) {
                        const auto t = static_cast<std::size_t>(arc.tail);
                        const auto h = static_cast<std::size_t>(arc.head);
                        roads << number(x[t]) << ' ' << number(y[t]) << ' ' << number(x[h] - x[t])
                              << ' ' << number(y[h] - y[t]) << '\n';
                    }
                }
                body.data.emplace_back(name + "-roads.dat", roads.str());
                script << "'" << name << "-roads.dat' using 1:2:3:4 with vectors nohead lc rgb "
                       << "'#c8c8c8' lw 0.5 notitle, ";
            }
            script << "'" << name << ".dat' using 1:2:3 with points pt 7 ps " << number(size)
                   << " lc palette notitle";
            if (!unscanned.str().empty()) {
                script << ", '" << name << "-none.dat' using 1:2 with points pt 7 ps "
                       << number(size) << " lc rgb '" << unscanned_colour
                       << "' title 'not scanned'";
            }
        }
        if (!grid) {
            body.data.emplace_back(name + "-none.dat", unscanned.str());
        }
    }
    if (!source.str().empty()) {
        script << ", '" << name << "-source.dat' using 1:2 with points pt 6 ps 2.5 lw 3 lc rgb "
               << "'#e31a1c' title 'source'";
        body.data.emplace_back(name + "-source.dat", source.str());
    }
    script << "\n";
    body.data.emplace_back(name + ".dat", scanned.str());
    body.script = script.str();
    return body;
}

std::string source_text(const PictureInput& in) {
    return in.source == 0 ? "every source" : "source " + std::to_string(in.source);
}

Plot progress_plot(const PictureInput& in) {
    Plot plot;
    plot.file = "progress.png";
    plot.caption = "Nodes whose label is not yet final against the step count, source " +
                   std::to_string(in.traced);
    std::ostringstream script;
    // The key stands below the plot, off the curves; each program has its own dash and
    // marker besides its colour, so that equal curves and colour-blind readers tell them
    // apart.
    script << "set title " << gnuplot_quoted(in.network_label + ": " + plot.caption) << "\n"
           << "set logscale x\nset xlabel 'steps (a step is one scan; Floyd-Warshall: one middle "
           << "node)'\nset ylabel 'nodes not yet final'\nset yrange [0:*]\n"
           << "set key outside below center horizontal\nset grid\nplot ";
    static const int markers[] = {6, 4, 8, 12, 10, 2};
    bool first = true;
    int index = 0;
    for (const NodeCounts& c : *in.counts) {
        std::ostringstream data;
        std::int64_t last = 0;
        std::size_t rows = 0;
        for (const auto& [step, not_final] : not_final_by_step(c)) {
            if (step >= 1) {
                data << step << ' ' << not_final << '\n';
                ++rows;
            }
            last = not_final;
        }
        data << std::max<std::uint64_t>(c.traced_steps, 1) << ' ' << last << '\n';
        ++rows;
        plot.data.emplace_back(c.program + "-progress.dat", data.str());
        const std::string file = "'" + c.program + "-progress.dat'";
        const std::string colour = gnuplot_quoted(colour_of(c.program));
        const std::string dash = std::to_string(index % 6 + 1);
        const std::string marker = std::to_string(markers[index % 6]);
        // Markers on about a dozen points of each curve, starting at a different one.
        const std::size_t every = std::max<std::size_t>(1, rows / 12);
        script << (first ? "" : ", ") << file << " using 1:2 with steps lw 2 dt " << dash
               << " lc rgb " << colour << " notitle, " << file << " using 1:2 every " << every
               << "::" << (static_cast<std::size_t>(index) * every / 6) << " with points pt "
               << marker << " ps 1.4 lc rgb " << colour
               << " notitle, keyentry with linespoints lw 2 dt " << dash << " pt " << marker
               << " ps 1.4 lc rgb " << colour << " title " << gnuplot_quoted(c.program);
        first = false;
        ++index;
    }
    script << "\n";
    plot.script = script.str();
    return plot;
}

}  // namespace

std::vector<Plot> explain_plots(const PictureInput& in) {
    const std::vector<NodeCounts>& counts = *in.counts;
    const std::uint64_t shared_top = largest_scans(counts);
    const auto top_of = [&](const NodeCounts& c) {
        return in.own_scale ? largest_scans({c}) : shared_top;
    };
    const std::string scale =
        in.own_scale ? "each program on its own colour scale" : "every program on one colour scale";
    std::vector<Plot> plots;
    for (const NodeCounts& c : counts) {
        const Body body = picture_body(in, c, top_of(c), true);
        for (const char* extension : {".png", ".svg"}) {
            Plot plot;
            plot.file = c.program + extension;
            plot.caption = c.program + ": scans per node, " + source_text(in);
            plot.width = 760;
            plot.height = 640;
            plot.script = "set title " + gnuplot_quoted(in.network_label + ", " + plot.caption) +
                          "\n" + body.script;
            plot.data = body.data;
            plots.push_back(plot);
        }
    }
    if (!counts.empty()) {
        Plot panel;
        panel.file = "panel.png";
        bool unscanned = false;
        for (const NodeCounts& c : counts) {
            for (std::size_t v = 1; v < c.scans.size(); ++v) {
                unscanned = unscanned || c.scans[v] == 0;
            }
        }
        panel.caption =
            "Scans per node, " + scale + ", " + source_text(in) +
            (in.source != 0 ? " (circled)" : "") +
            (unscanned && in.layout->kind != Layout::Kind::none ? "; light grey: not scanned" : "");
        // Two columns for up to four programs, three for more.
        const std::size_t columns = counts.size() <= 2 ? counts.size() : counts.size() <= 4 ? 2 : 3;
        const std::size_t rows = (counts.size() + columns - 1) / columns;
        panel.width = static_cast<int>(460 * columns);
        panel.height = static_cast<int>(420 * rows + 40);
        std::ostringstream script;
        script << "set multiplot layout " << rows << "," << columns << " title "
               << gnuplot_quoted(in.network_label + ": " + panel.caption) << "\n";
        for (const NodeCounts& c : counts) {
            const Body body = picture_body(in, c, top_of(c), false);
            // Each cell starts from what the cell before it set.
            script << "unset logscale\nunset object 1\nset xtics\nset ytics\nset cbtics "
                      "autofreq\nset border\n"
                   << "unset xlabel\nunset ylabel\nset size noratio\nset autoscale\nset title "
                   << gnuplot_quoted(c.program) << "\n"
                   << body.script;
            panel.data.insert(panel.data.end(), body.data.begin(), body.data.end());
        }
        script << "unset multiplot\n";
        panel.script = script.str();
        plots.push_back(panel);
        plots.push_back(progress_plot(in));
    }
    return plots;
}

}  // namespace apsp::compare::explain

/*
 * Runs a scaling study: picks a series of network sizes of one family, has the generator write
 * each network, and runs every program on each network in turn. A program is skipped on every size
 * after the one at which it timed out. From the records it prints the agreement table, fits a
 * log-log growth exponent for each program from its median seconds per iteration, and writes the
 * output files. When a plot is asked for, it writes gnuplot data and script files into the
 * workspace and runs gnuplot; for PNG it tries a second terminal when the first fails. gnuplot's
 * presence is checked before any network is made.
 */
#include "tools/compare/scaling.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "tools/compare/process.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

bool power_of_two(std::int64_t x) {
    // x & (x - 1) clears the lowest set bit, so the result is zero only when a single bit is set:
    // 64 passes, 96 does not.
    return x > 0 && (x & (x - 1)) == 0;
}

std::int64_t nodes_of(const std::string& family, std::int64_t size) {
    // For a grid the size is the side, so size 32 means 1024 nodes; every other family takes the
    // size as the node count.
    return family == "grid" ? size * size : size;
}

}  // namespace

std::vector<std::int32_t> study_sizes(const std::string& family, std::int32_t min_n,
                                      std::int32_t max_n, std::int32_t steps) {
    std::vector<std::int32_t> sizes;
    // Fewer than one step, fewer than two nodes or a reversed range give no sizes, which
    // run_scaling reports as an error.
    if (steps < 1 || min_n < 2 || max_n < min_n) {
        return sizes;
    }
    const bool grid = family == "grid";
    // A grid is spaced by its side, the square root of n, so its node counts still grow
    // geometrically.
    const double low = grid ? std::sqrt(static_cast<double>(min_n)) : min_n;
    const double high = grid ? std::sqrt(static_cast<double>(max_n)) : max_n;
    for (std::int32_t i = 0; i < steps; ++i) {
        const double t = steps == 1 ? 1.0 : static_cast<double>(i) / (steps - 1);
        // Sizes lie on a geometric series from low to high, and with one step the single size is
        // high. E.g. for a grid with min_n 100, max_n 10000 and 3 steps, the sides are 10, 31.6
        // rounded to 32, and 100.
        auto size = static_cast<std::int32_t>(std::lround(low * std::pow(high / low, t)));
        size = std::max(size, 2);
        // Node counts on a power of two, or one below it, are stepped past: grid side 32 gives
        // 1024 nodes and moves to 33, which gives 1089 nodes.
        while (power_of_two(nodes_of(family, size)) || power_of_two(nodes_of(family, size) + 1)) {
            ++size;
        }
        // Rounding and stepping can make neighbouring sizes meet, so only strictly larger sizes
        // are kept, and fewer than `steps` sizes may come back.
        if (sizes.empty() || size > sizes.back()) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

std::optional<double> growth_exponent(const std::vector<Point>& points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::size_t count = 0;
    for (const Point& p : points) {
        // Logarithms need positive values, so such points drop out of the fit rather than failing
        // it.
        if (p.n <= 0 || p.seconds <= 0) {
            continue;
        }
        const double x = std::log(p.n);
        const double y = std::log(p.seconds);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++count;
    }
    // This is the least-squares slope of log seconds on log n. spread is zero when every kept
    // point has the same n, so at least two distinct n are needed. E.g. (100, 0.01 s) and (1000, 1
    // s) give a slope of ln 100 / ln 10 = 2.
    const double spread = count * sxx - sx * sx;
    if (count < 2 || spread <= 0) {
        return std::nullopt;
    }
    return (count * sxy - sx * sy) / spread;
}

std::vector<std::string> plot_terminals(const std::string& plot) {
    const std::string extension = fs::path(plot).extension().string();
    if (extension == ".png") {
        // draw_plot tries these terminals in order, so a gnuplot without the cairo terminal falls
        // back on the plain png terminal.
        return {"pngcairo size 960,640 noenhanced font ',11'", "png size 960,640 noenhanced"};
    }
    if (extension == ".svg") {
        return {"svg size 960,640 dynamic noenhanced font ',11'"};
    }
    throw std::runtime_error("--plot '" + plot + "' must end in .png or .svg");
}

std::string find_executable(const std::string& name) {
    // A name with a slash is taken as a path and only checked for execute permission, not searched
    // for.
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0 ? name : "";
    }
    const char* path = std::getenv("PATH");
    // With PATH unset, the two standard folders are searched.
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry stands for the current directory.
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

namespace {

// The lines of `text` that hold more than blanks and carets.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Lines of only blanks, tabs and carets are gnuplot's pointer under an echoed command and
        // carry no message.
        if (line.find_first_not_of(" \t^") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// `text` as a gnuplot string in single quotes, in which '' stands for one quote.
std::string gnuplot_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // E.g. it's becomes 'it''s'.
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

std::vector<std::string> gen_arguments(const ScaleSettings& scale, std::int32_t size,
                                       const std::string& file) {
    std::vector<std::string> args = {scale.family};
    if (scale.family == "grid") {
        // A grid of size s is s rows by s columns.
        args.insert(args.end(), {"--rows", std::to_string(size), "--cols", std::to_string(size)});
    } else {
        args.insert(args.end(), {"--nodes", std::to_string(size)});
    }
    if (scale.family == "random") {
        // The arc count is the degree times the nodes, capped at n(n-1); e.g. degree 4 on 3 nodes
        // asks for 12 arcs and gets 6. The 64-bit products keep large sizes from overflowing.
        const std::int64_t arcs = std::min<std::int64_t>(std::int64_t{scale.degree} * size,
                                                         std::int64_t{size} * (size - 1));
        args.insert(args.end(), {"--arcs", std::to_string(arcs), "--connected"});
    }
    args.insert(args.end(), {"--max-weight", std::to_string(scale.max_weight), "--seed",
                             std::to_string(scale.seed), "-o", file});
    return args;
}

// One colour per algorithm module; the second program of a module is dashed with open
// squares, so that two lines lying on top of each other stay visible.
std::string line_style(const std::string& program) {
    static const std::map<std::string, std::string> styles = {
        {"spheap", "lc rgb '#1f77b4' dt 1 pt 7"}, {"bf", "lc rgb '#2ca02c' dt 1 pt 7"},
        {"spdial", "lc rgb '#ff7f0e' dt 1 pt 7"}, {"spdial_trace", "lc rgb '#ff7f0e' dt 2 pt 4"},
        {"pape", "lc rgb '#d62728' dt 1 pt 7"},   {"pape_batch", "lc rgb '#d62728' dt 2 pt 4"},
        {"fwa", "lc rgb '#9467bd' dt 1 pt 7"},    {"fwa_batch", "lc rgb '#9467bd' dt 2 pt 4"},
        {"fwg", "lc rgb '#8c564b' dt 1 pt 7"},
    };
    const auto found = styles.find(program);
    // A program without a listed style gets only the point type, and gnuplot chooses its colour.
    return found != styles.end() ? found->second : "pt 7";
}

// Draws one line per program; throws std::runtime_error when gnuplot is missing or fails.
void draw_plot(const ScaleSettings& scale, const Workspace& workspace,
               const std::map<std::string, std::vector<Point>>& series,
               const std::map<std::string, std::optional<double>>& exponents,
               const std::vector<std::string>& programs) {
    const std::string gnuplot = find_executable(scale.gnuplot);
    if (gnuplot.empty()) {
        throw std::runtime_error("gnuplot ('" + scale.gnuplot +
                                 "') was not found: install it (Debian or Ubuntu: apt-get "
                                 "install gnuplot-nox), pass --gnuplot PATH, or pass --no-plot");
    }
    // Made absolute because gnuplot runs with the workspace root as its working directory.
    const fs::path target = fs::absolute(scale.plot);
    std::ostringstream plot_line;
    std::size_t lines = 0;
    std::set<double> sizes;  // the n of every point: the x axis is marked at each
    for (const std::string& program : programs) {
        const auto found = series.find(program);
        // Programs with no measurable point draw no line; `programs` fixes the order of the lines
        // and of the key.
        if (found == series.end() || found->second.empty()) {
            continue;
        }
        const fs::path data = workspace.root / (program + ".dat");
        std::ofstream file(data);
        for (const Point& p : found->second) {
            file << p.n << ' ' << p.seconds << '\n';
            sizes.insert(p.n);
        }
        std::string title = program;
        // at() finds an entry because run_scaling stores an exponent, possibly empty, for every
        // program.
        const auto exponent = exponents.at(program);
        if (exponent) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, " (n^%.2f)", *exponent);
            title += buffer;
        }
        // The first line opens the plot command; each later one continues it with a backslash and
        // a line break.
        plot_line << (lines++ == 0 ? "plot " : ", \\\n     ") << gnuplot_quoted(data.string())
                  << " using 1:2 with linespoints lw 2 ps 1.2 " << line_style(program) << " title "
                  << gnuplot_quoted(title);
    }
    // With nothing plotted, sizes would be empty and the x range below could not be formed, so
    // this throws first.
    if (lines == 0) {
        throw std::runtime_error(
            "no run took a measurable time, so there is nothing to plot: calibrate with "
            "--min-time instead of a fixed --iterations");
    }
    std::ostringstream title;
    title << "Processor seconds per iteration, " << scale.family << " networks";
    if (scale.family == "random") {
        title << " (" << scale.degree << " arcs per node)";
    }
    title << ", weights 1.." << scale.max_weight;
    std::ostringstream xtics;
    for (const double n : sizes) {
        // tellp() is 0 only before the first write, so the list opens with a parenthesis and later
        // sizes follow commas, e.g. (100, 1000, 10000).
        xtics << (xtics.tellp() == 0 ? "(" : ", ") << n;
    }
    xtics << ")";
    const fs::path script = workspace.root / "scaling.gp";
    const std::vector<std::string> terminals = plot_terminals(scale.plot);
    // The script is rewritten for each terminal and gnuplot is run on it with a 60 s limit; the
    // first success returns.
    for (const std::string& terminal : terminals) {
        std::ofstream file(script);
        // The x range widens the smallest and largest n by a factor of 1.15, which gives an equal
        // margin on the log scale.
        file << "set terminal " << terminal << "\n"
             << "set output " << gnuplot_quoted(target.string()) << "\n"
             << "set title " << gnuplot_quoted(title.str()) << "\n"
             << "set logscale xy\n"
             << "set xrange [" << *sizes.begin() / 1.15 << ":" << *sizes.rbegin() * 1.15 << "]\n"
             << "set xtics " << xtics.str() << "\n"
             << "set xlabel 'n (nodes)'\n"
             << "set ylabel 'seconds per iteration'\n"
             << "set format y '%.0e'\n"
             << "set grid\n"
             << "set key outside right top\n"
             << plot_line.str() << "\n";
        file.close();
        const ProcessResult result =
            run_process(gnuplot, {script.string()}, "", workspace.root.string(), 60);
        if (result.exit_status == 0) {
            return;
        }
        // Only the last terminal's failure is reported; an earlier failure falls through to the
        // next terminal.
        if (terminal == terminals.back()) {
            // gnuplot echoes the failing command and a caret before its message.
            std::string why = result.launch_error;
            // why starts as the launch error or else the first message line, and is replaced by
            // each later line that names a line of the script, so the last such line wins.
            for (const std::string& line : lines_of(result.err)) {
                if (why.empty() || line.find("line ") != std::string::npos) {
                    why = line;
                }
            }
            // With no text at all, the way the process ended explains the failure.
            if (why.empty()) {
                why = result.timed_out     ? "no plot after 60 s"
                      : result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                           : "exit status " + std::to_string(result.exit_status);
            }
            throw std::runtime_error("gnuplot failed: " + why);
        }
    }
}

}  // namespace

int run_scaling(const ScaleSettings& scale, RunSettings settings,
                const std::vector<std::string>& programs, const OutputFiles& outputs, bool quiet,
                std::ostream& out, std::ostream& progress) {
    // Explicit sizes are used as given, without the spacing or power-of-two stepping of
    // study_sizes.
    const std::vector<std::int32_t> sizes =
        scale.sizes.empty() ? study_sizes(scale.family, scale.min_n, scale.max_n, scale.steps)
                            : scale.sizes;
    if (sizes.empty()) {
        throw std::runtime_error("no sizes to study: check --min-n, --max-n and --steps");
    }
    if (!scale.plot.empty() && find_executable(scale.gnuplot).empty()) {
        // Say so before the study runs, not after.
        throw std::runtime_error("gnuplot ('" + scale.gnuplot +
                                 "') was not found: install it (Debian or Ubuntu: apt-get "
                                 "install gnuplot-nox), pass --gnuplot PATH, or pass --no-plot");
    }
    Workspace workspace;
    const fs::path generated = workspace.root / "generated";
    fs::create_directory(generated);
    std::vector<Network> networks;
    std::vector<RunRecord> records;
    // Maps a program to the n at which it timed out; every later, larger size skips that program
    // without running it.
    std::map<std::string, std::int64_t> timed_out_at;
    // total counts every cell, skipped ones included, since done also advances for those.
    const std::size_t total = sizes.size() * programs.size();
    std::size_t done = 0;
    for (const std::int32_t size : sizes) {
        const std::int64_t n = nodes_of(scale.family, size);
        // Only explicit sizes can land here, since study_sizes steps past such counts.
        if (power_of_two(n) || power_of_two(n + 1)) {
            progress << "warning: n = " << n << " lies on a power of two; cache effects may "
                     << "distort its times\n";
        }
        const std::string name = scale.family + "-n" + std::to_string(n) + ".gr";
        const fs::path file = generated / name;
        // The generator writes into generated/ under the workspace root, which goes away with the
        // workspace.
        const ProcessResult made = run_process(scale.gen, gen_arguments(scale, size, file.string()),
                                               "", workspace.root.string(), 0);
        if (made.interrupted) {
            break;  // the table shows the sizes measured so far; the status is 130
        }
        if (made.exit_status != 0) {
            throw std::runtime_error("apsp-gen failed: " +
                                     (made.launch_error.empty() ? made.err : made.launch_error));
        }
        // The network joins the list before its programs run, so networks.size() - 1 is its index
        // in the records.
        networks.push_back(prepare_network(workspace, file, name));
        for (const std::string& program : programs) {
            ++done;
            RunRecord record;
            // An interrupt breaks out of this size only; the check after the program loop then
            // ends the study.
            if (interrupt_requested()) {
                break;
            }
            if (timed_out_at.contains(program)) {
                record.network = networks.size() - 1;
                record.program = program;
                record.outcome = Outcome::skipped;
                record.message = "timed out at n = " + std::to_string(timed_out_at[program]);
            } else {
                if (!quiet) {
                    progress << '[' << done << '/' << total << "] " << program << " on " << name
                             << std::endl;
                }
                record = run_program(workspace, networks, networks.size() - 1,
                                     program_info(program), settings);
                // A timeout marks the program for skipping on every size after this one.
                if (record.outcome == Outcome::timeout) {
                    timed_out_at[program] = n;
                }
            }
            records.push_back(record);
        }
        if (interrupt_requested()) {
            break;
        }
    }
    judge_agreement(records, networks);
    print_table(out, records, networks);

    std::map<std::string, std::vector<Point>> series;
    for (const RunRecord& record : records) {
        // A run that read as 0 ms lies below the clock's resolution: no point on a log scale.
        const double seconds = record.outcome == Outcome::ok ? median(record.seconds) : 0;
        if (seconds > 0) {
            // Each point divides the median run by the iteration count, which gives seconds per
            // iteration at the network's n.
            series[record.program].push_back({static_cast<double>(networks[record.network].facts.n),
                                              seconds / record.iterations});
        }
    }
    std::map<std::string, std::optional<double>> exponents;
    out << "\nGrowth exponents k (seconds per iteration ~ n^k, least-squares fit on log-log):\n";
    for (const std::string& program : programs) {
        // Every program gets an entry, possibly empty, which draw_plot reads with at(); fewer than
        // two distinct measured sizes give n/a.
        exponents[program] = growth_exponent(series[program]);
        char buffer[64];
        if (exponents[program]) {
            std::snprintf(buffer, sizeof buffer, "%5.2f", *exponents[program]);
        } else {
            std::snprintf(buffer, sizeof buffer, "%5s", "n/a");
        }
        // Names are padded to a 14-character column, with at least one space after names of 13
        // characters or more.
        out << "  " << program << std::string(14 - std::min<std::size_t>(program.size(), 13), ' ')
            << buffer << "  (" << series[program].size() << " sizes)\n";
    }
    out.flush();
    write_outputs(outputs, records, networks);
    // No plot is drawn after an interrupt, but the table and the output files above still hold the
    // sizes measured.
    if (!scale.plot.empty() && !interrupt_requested()) {
        draw_plot(scale, workspace, series, exponents, programs);
        out << "\nPlot written to " << fs::absolute(scale.plot).string() << '\n';
    }
    if (interrupt_requested()) {
        // 130 reports the interrupt; otherwise the status follows the outcomes of the records.
        return 130;
    }
    return exit_status_for(records);
}

}  // namespace apsp::compare

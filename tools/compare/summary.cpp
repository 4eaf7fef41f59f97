/*
 * Turns run records into results people can read: a time table of multiples of the fastest program
 * on each network, a work table of each program's own counter, and an optional report folder
 * holding report.md and gnuplot charts. Records are looked up by network index and program name.
 * The programs are taken in the order they first appear, so every table and chart has the same
 * columns. report_results judges agreement, prints the tables, writes the output files and, unless
 * interrupted, the report. write_report stages plot data and scripts in a scratch folder, draws
 * each chart into the report folder under a temporary name, and writes report.md last.
 */
#include "tools/compare/summary.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/compare/baselines.h"
#include "tools/compare/process.h"
#include "tools/compare/scaling.h"

namespace apsp::compare {

namespace fs = std::filesystem;

// Returns nullopt unless the run succeeded with at least one timing and one iteration. It also
// returns nullopt when the median is zero, which is how a run below the clock's step ends up in a
// "<clock" cell. A median of 0.5 s over 20 iterations gives 0.025 s.
std::optional<double> seconds_per_iteration(const RunRecord& record) {
    if (record.outcome != Outcome::ok || record.seconds.empty() || record.iterations < 1) {
        return std::nullopt;
    }
    const double seconds = median(record.seconds);
    if (seconds <= 0) {
        return std::nullopt;
    }
    return seconds / record.iterations;
}

// Ratios below 9.95 keep one decimal and larger ones none. 2.54 prints x2.5, 9.94 prints x9.9, and
// 9.96 prints x10 rather than x10.0.
std::string multiple_text(double ratio) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ratio < 9.95 ? "x%.1f" : "x%.0f", ratio);
    return buffer;
}

// Values of 1000 and up are divided by 1000 until below 999.5, stopping at G, then printed with
// three significant digits. 1234 gives 1.23k, and 999600 gives 1M rather than 1e+03k, because
// 999.6 is divided once more. The loop always runs at least once here, so unit is never -1 when
// units is indexed.
std::string work_text(std::uint32_t work) {
    if (work < 1000) {
        return std::to_string(work);
    }
    const char* const units[] = {"k", "M", "G"};
    double value = work;
    int unit = -1;
    while (value >= 999.5 && unit < 2) {
        value /= 1000;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g%s", value, units[unit]);
    return buffer;
}

namespace {

// The programs in the order they first appear in the records.
std::vector<std::string> programs_of(const std::vector<RunRecord>& records) {
    // A linear search for each record keeps first-seen order, which every table and chart uses for
    // its columns.
    std::vector<std::string> programs;
    for (const RunRecord& record : records) {
        if (std::find(programs.begin(), programs.end(), record.program) == programs.end()) {
            programs.push_back(record.program);
        }
    }
    return programs;
}

// Returns the first record for the pair, or nullptr when the program has no record on that
// network.
const RunRecord* find_record(const std::vector<RunRecord>& records, std::size_t network,
                             const std::string& program) {
    for (const RunRecord& record : records) {
        if (record.network == network && record.program == program) {
            return &record;
        }
    }
    return nullptr;
}

// What a cell shows for a run that has no time.
std::string no_time_text(const RunRecord* record) {
    // A missing record gives an empty cell.
    if (record == nullptr) {
        return "";
    }
    switch (record->outcome) {
        case Outcome::ok:
            return "<clock";  // ran, but below the clock's millisecond step
        case Outcome::failed:
            return "FAILED";
        case Outcome::interrupted:
            return "-";
        default:
            return std::string(outcome_name(record->outcome));
    }
}

// m selects the arc count instead of the node count; a network whose facts could not be read shows
// "?".
std::string n_text(const Network& network, bool m) {
    if (!network.facts_error.empty()) {
        return "?";
    }
    return std::to_string(m ? network.facts.m : network.facts.n);
}

}  // namespace

// Makes two passes per network: the first finds the smallest seconds per iteration, the second
// prints each program's time divided by it. Ties keep the earlier program. A cell divides only
// when it has a time, and then best is set. Times of 0.02 s and 0.05 s give x1.0 and x2.5, and the
// fastest column names the first program.
std::vector<std::vector<std::string>> time_summary_rows(const std::vector<RunRecord>& records,
                                                        const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"network", "n", "m", "fastest", "s/iteration"});
    rows[0].insert(rows[0].end(), programs.begin(), programs.end());
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::optional<double> best;
        std::string best_program;
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            const auto seconds = record ? seconds_per_iteration(*record) : std::nullopt;
            if (seconds && (!best || *seconds < *best)) {
                best = seconds;
                best_program = program;
            }
        }
        std::vector<std::string> row = {networks[index].label, n_text(networks[index], false),
                                        n_text(networks[index], true), best ? best_program : "-",
                                        best ? format_seconds(*best) : "-"};
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            const auto seconds = record ? seconds_per_iteration(*record) : std::nullopt;
            row.push_back(seconds ? multiple_text(*seconds / *best) : no_time_text(record));
        }
        rows.push_back(row);
    }
    return rows;
}

// An ok run without a counter shows "-"; a failed or absent run shows the same text as in the time
// table.
std::vector<std::vector<std::string>> work_summary_rows(const std::vector<RunRecord>& records,
                                                        const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"network"});
    rows[0].insert(rows[0].end(), programs.begin(), programs.end());
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::vector<std::string> row = {networks[index].label};
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            if (record && record->outcome == Outcome::ok && record->work_per_iteration) {
                row.push_back(work_text(*record->work_per_iteration));
            } else {
                row.push_back(record && record->outcome == Outcome::ok ? "-"
                                                                       : no_time_text(record));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

// network, n, m, fastest, s/iteration, then one column per program.
const char* const time_align = "lrrlr";
const char* const time_heading =
    "Time per iteration as a multiple of the fastest program on each network (x1.0 = fastest; "
    "processor seconds):";
const char* const work_heading =
    "Work per iteration, each program's own counter (improvements, passing offers, lowered "
    "entries or counted triples; k = 10^3, M = 10^6, G = 10^9; the 32-bit counters wrap above "
    "4.29G):";

}  // namespace

// Prints nothing, not even the headings, when there are no records.
void print_summary(std::ostream& out, const std::vector<RunRecord>& records,
                   const std::vector<Network>& networks) {
    if (records.empty()) {
        return;
    }
    out << time_heading << "\n\n";
    print_aligned_table(out, time_summary_rows(records, networks), time_align);
    out << '\n' << work_heading << "\n\n";
    print_aligned_table(out, work_summary_rows(records, networks), "l");
}

// ---- report folder ------------------------------------------------------------------------

void prepare_report_folder(const std::string& folder) {
    // Throws when the folder cannot be made or is not a folder. It then proves the folder is
    // writable by creating a uniquely named probe file with mkstemp, which fills in the XXXXXX in
    // place, and removes the probe again. A failure to remove it is not reported.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw std::runtime_error("cannot create the report folder '" + folder + "'" +
                                 (ec ? ": " + ec.message() : std::string(": not a folder")));
    }
    std::string probe = (fs::path(folder) / ".write-test-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write in the report folder '" + folder + "'");
    }
    close(fd);
    fs::remove(probe, ec);
}

namespace {

// Quotes text for gnuplot in single quotes, doubling any quote inside, so it's becomes 'it''s'.
std::string gnuplot_string(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

// One colour per algorithm module; the second program of a module is drawn lighter.
std::string program_colour(const std::string& program) {
    // Programs not in the map are drawn grey.
    static const std::map<std::string, std::string> colours = {
        {"spheap", "#1f77b4"},       {"bf", "#2ca02c"},        {"spdial", "#ff7f0e"},
        {"spdial_trace", "#ffbb78"}, {"pape", "#d62728"},      {"pape_batch", "#ff9896"},
        {"fwa", "#9467bd"},          {"fwa_batch", "#c5b0d5"}, {"fwg", "#8c564b"},
    };
    const auto found = colours.find(program);
    return found != colours.end() ? found->second : "#7f7f7f";
}

// An empty file name marks a plot with nothing to draw, and write_report leaves it out.
struct Plot {
    std::string file;     // name inside the report folder
    std::string caption;  // for report.md
    std::string script;   // gnuplot commands after "set terminal" and "set output"
};

// A clustered bar chart on a log scale: one group per network, one bar per program.
Plot bar_plot(const std::string& name, const std::string& caption, const std::string& ylabel,
              const std::vector<std::string>& programs, const std::vector<std::string>& labels,
              const std::vector<std::vector<std::optional<double>>>& values,
              const fs::path& data_file) {
    // Writes one row per network: the label in double quotes, with any double quote turned into a
    // single one so it cannot end the field, then one column per program. Missing or non-positive
    // values are written as "-", which the script declares missing, because a log scale cannot
    // show them.
    std::ofstream data(data_file);
    double low = 0;
    double high = 0;
    for (std::size_t row = 0; row < labels.size(); ++row) {
        std::string label = labels[row];
        std::replace(label.begin(), label.end(), '"', '\'');
        data << '"' << label << '"';
        for (const auto& value : values[row]) {
            if (value && *value > 0) {
                data << ' ' << *value;
                // low starts at 0 to mean unset, which works because only positive values reach
                // this line.
                low = low == 0 ? *value : std::min(low, *value);
                high = std::max(high, *value);
            } else {
                data << " -";
            }
        }
        data << '\n';
    }
    std::ostringstream script;
    // The y range runs from a third of the smallest value to three times the largest, so
    // 0.002..0.5 becomes about 0.000667..1.5, leaving room around the bars. With no values at all
    // it falls back to 1e-9..1.
    script << "set title " << gnuplot_string(caption) << "\n"
           << "set style data histograms\n"
           << "set style histogram clustered gap 1\n"
           << "set style fill solid 0.9 border rgb '#404040'\n"
           << "set boxwidth 0.9\n"
           << "set datafile missing '-'\n"
           << "set logscale y\n"
           << "set format y '%.0e'\n"
           << "set yrange [" << (low > 0 ? low / 3 : 1e-9) << ":" << (high > 0 ? high * 3 : 1)
           << "]\n"
           << "set ylabel " << gnuplot_string(ylabel) << "\n"
           << "set grid ytics\n"
           << "set key outside right top\n"
           << "set xtics rotate by 30 right nomirror\n"
           << "plot ";
    // Program p is column p + 2 because column 1 holds the label; the first plot also takes its x
    // tick labels from column 1.
    for (std::size_t p = 0; p < programs.size(); ++p) {
        script << (p == 0 ? "" : ", \\\n     ") << gnuplot_string(data_file.string()) << " using "
               << p + 2 << (p == 0 ? ":xtic(1)" : "") << " title " << gnuplot_string(programs[p])
               << " lc rgb '" << program_colour(programs[p]) << "'";
    }
    script << "\n";
    return {name, caption, script.str()};
}

// A growing series: networks whose labels are "<name>-n<digits>".
std::optional<std::string> series_of(const std::string& label) {
    // Accepts only a last "-n" that is not at the start and is followed by one or more digits up
    // to the end. "random-w1000-n500" gives "random-w1000", while "grid-long", "random-2000" and
    // "x-n" give nothing.
    const std::size_t at = label.rfind("-n");
    if (at == std::string::npos || at == 0 || at + 2 == label.size()) {
        return std::nullopt;
    }
    for (std::size_t i = at + 2; i < label.size(); ++i) {
        if (label[i] < '0' || label[i] > '9') {
            return std::nullopt;
        }
    }
    return label.substr(0, at);
}

Plot series_plot(const std::string& series, const std::vector<std::string>& programs,
                 const std::vector<RunRecord>& records, const std::vector<Network>& networks,
                 const fs::path& work_folder) {
    // The x axis spans the series and is marked at each of its sizes.
    std::vector<std::int32_t> sizes;
    // Node counts come from the networks in the series. write_report calls this only for a series
    // with at least two members, so sizes is never empty when front and back are read below.
    for (const Network& network : networks) {
        if (series_of(network.label) == series) {
            sizes.push_back(network.facts.n);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    std::ostringstream tics;
    for (const std::int32_t n : sizes) {
        // tellp is 0 only before the first write, so the list opens with "(" and reads like "(500,
        // 1000, 1500)".
        tics << (tics.tellp() == 0 ? "(" : ", ") << n;
    }
    tics << ")";
    std::ostringstream script;
    // The x range adds 15 percent on each side of the log axis, so 500..1500 becomes about
    // 435..1725.
    script << "set title " << gnuplot_string("Seconds per iteration against n, " + series) << "\n"
           << "set logscale xy\n"
           << "set xrange [" << sizes.front() / 1.15 << ":" << sizes.back() * 1.15 << "]\n"
           << "set xtics " << tics.str() << "\n"
           << "set xlabel 'n (nodes)'\n"
           << "set ylabel 'seconds per iteration'\n"
           << "set format y '%.0e'\n"
           << "set grid\n"
           << "set key outside right top\n"
           << "plot ";
    std::size_t lines = 0;
    // Each program gets its own data file of n and seconds pairs in network order. A program with
    // no timed member adds no line, and if no program has one the plot comes back empty.
    for (const std::string& program : programs) {
        const fs::path data_file = work_folder / (series + "-" + program + ".dat");
        std::ofstream data(data_file);
        std::size_t points = 0;
        for (std::size_t index = 0; index < networks.size(); ++index) {
            if (series_of(networks[index].label) != series) {
                continue;
            }
            const RunRecord* record = find_record(records, index, program);
            const auto seconds = record ? seconds_per_iteration(*record) : std::nullopt;
            if (seconds) {
                data << networks[index].facts.n << ' ' << *seconds << '\n';
                ++points;
            }
        }
        if (points == 0) {
            continue;
        }
        script << (lines++ == 0 ? "" : ", \\\n     ") << gnuplot_string(data_file.string())
               << " using 1:2 with linespoints lw 2 pt 7 lc rgb '" << program_colour(program)
               << "' title " << gnuplot_string(program);
    }
    script << "\n";
    if (lines == 0) {
        return {};
    }
    return {"scaling-" + series + ".png", "Scaling of " + series + " (log-log)", script.str()};
}

// Draws `plot` into the folder under a temporary name, then renames it.
void draw(const std::string& gnuplot, const Plot& plot, const fs::path& folder,
          const fs::path& work_folder) {
    // The image goes to a hidden temporary in the report folder and is renamed onto the target
    // only after gnuplot succeeds and the file exists, so a failed attempt never leaves a partial
    // image under the real name.
    const fs::path target = folder / plot.file;
    const fs::path temporary = folder / ("." + plot.file + ".tmp");
    const fs::path script_file = work_folder / (plot.file + ".gp");
    std::string why;
    // Each terminal from plot_terminals is tried in turn; the first success returns, and the
    // reason from the last failure is kept for the error.
    for (const std::string& terminal : plot_terminals(plot.file)) {
        {
            // The inner block closes the script file before gnuplot reads it.
            std::ofstream script(script_file);
            script << "set terminal " << terminal << "\n"
                   << "set output " << gnuplot_string(temporary.string()) << "\n"
                   << plot.script;
        }
        const ProcessResult result =
            run_process(gnuplot, {script_file.string()}, "", work_folder.string(), 60);
        if (result.exit_status == 0 && fs::exists(temporary)) {
            fs::rename(temporary, target);
            return;
        }
        // gnuplot echoes the failing command before its message: keep the last line.
        why = result.launch_error;
        std::istringstream lines(result.err);
        // A launch error takes precedence over stderr. Lines made only of spaces, tabs and carets
        // are gnuplot's pointer under the echoed command and are skipped.
        for (std::string line; result.launch_error.empty() && std::getline(lines, line);) {
            if (line.find_first_not_of(" \t^") != std::string::npos) {
                why = line;
            }
        }
        if (why.empty()) {
            why = "exit status " + std::to_string(result.exit_status);
        }
    }
    // After every terminal has failed, a leftover temporary is removed, ignoring errors, before
    // throwing.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error("gnuplot failed on " + plot.file + ": " + why);
}

// Takes the processor model from the text after ": " on the first "model name" line of
// /proc/cpuinfo, or "unknown processor". The one-minute load average is cut to four characters:
// 0.523 becomes "0.52" through std::to_string's "0.523000". Text longer than the 256-byte buffer
// is truncated.
std::string machine_text() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("model name")) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    double load[3] = {0, 0, 0};
    const bool have_load = getloadavg(load, 3) == 3;
    char buffer[256];
    std::snprintf(
        buffer, sizeof buffer, "%s, %ld logical cores%s", model.c_str(), cores,
        have_load
            ? (", load average " + std::to_string(load[0]).substr(0, 4) + " at the end").c_str()
            : "");
    return buffer;
}

// Formats the current time as year-month-day hour:minute in UTC.
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return buffer;
}

}  // namespace

void write_report(const ReportSettings& settings, const std::vector<RunRecord>& records,
                  const std::vector<Network>& networks, std::ostream& warnings) {
    // Fails before any plotting if the folder cannot be made or written.
    prepare_report_folder(settings.folder);
    const fs::path folder = fs::absolute(settings.folder);  // gnuplot runs in another folder
    const std::vector<std::string> programs = programs_of(records);

    // Plot data and scripts go to a scratch folder that is removed afterwards.
    std::string scratch_pattern = (fs::temp_directory_path() / "apsp-report-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the new folder's path.
    if (mkdtemp(scratch_pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    const fs::path scratch = scratch_pattern;
    // Remove deletes the scratch folder whenever the function returns or throws, including when
    // draw fails.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove_scratch{scratch};

    std::vector<std::string> labels;
    std::vector<std::vector<std::optional<double>>> times;
    std::vector<std::vector<std::optional<double>>> work;
    // times and work have one row per network and one column per program, in the same order as
    // labels and programs, which bar_plot relies on.
    for (std::size_t index = 0; index < networks.size(); ++index) {
        labels.push_back(networks[index].label);
        times.emplace_back();
        work.emplace_back();
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            times.back().push_back(record ? seconds_per_iteration(*record) : std::nullopt);
            const bool counted =
                record && record->outcome == Outcome::ok && record->work_per_iteration;
            work.back().push_back(counted ? std::optional<double>(*record->work_per_iteration)
                                          : std::nullopt);
        }
    }
    std::vector<Plot> plots = {
        bar_plot("time.png", "Processor seconds per iteration by program (log scale)",
                 "seconds per iteration", programs, labels, times, scratch / "time.dat"),
        bar_plot("work.png", "Work per iteration by program (log scale)", "work per iteration",
                 programs, labels, work, scratch / "work.dat"),
    };
    std::vector<std::string> series_done;
    // Each series is plotted once, at its first network, and only when it has at least two
    // members.
    for (const Network& network : networks) {
        const auto series = series_of(network.label);
        if (!series ||
            std::find(series_done.begin(), series_done.end(), *series) != series_done.end()) {
            continue;
        }
        series_done.push_back(*series);
        std::size_t members = 0;
        for (const Network& other : networks) {
            members += series_of(other.label) == series ? 1 : 0;
        }
        if (members >= 2) {
            Plot plot = series_plot(*series, programs, records, networks, scratch);
            if (!plot.file.empty()) {
                plots.push_back(plot);
            }
        }
    }

    // An empty result means gnuplot was not found; the report is then written without plots, after
    // a warning.
    const std::string gnuplot = find_executable(settings.gnuplot);
    // drawn points into plots, which is not changed after this point, so the pointers stay valid.
    std::vector<const Plot*> drawn;
    if (gnuplot.empty()) {
        warnings << "apsp-compare: the report has no plots: gnuplot ('" << settings.gnuplot
                 << "') was not found (Debian or Ubuntu: apt-get install gnuplot-nox)" << std::endl;
    } else {
        // A draw failure throws out of write_report before report.md is written.
        for (const Plot& plot : plots) {
            draw(gnuplot, plot, folder, scratch);
            drawn.push_back(&plot);
        }
    }

    // report.md is written last, through io::write_file_atomically, after every plot it links to
    // exists.
    io::write_file_atomically(folder / "report.md", [&](std::ostream& out) {
        out << "# " << settings.title << "\n\n";
        if (!settings.command.empty()) {
            out << "Command: `" << settings.command << "`\n\n";
        }
        out << "Machine: " << machine_text() << "; " << utc_now() << ".\n\n";
        out << "## Networks\n\n";
        std::vector<std::vector<std::string>> rows = {{"network", "n", "m", "what it is"}};
        // A network's note comes from settings.network_notes at the same index, or from its file
        // path when there is none.
        for (std::size_t index = 0; index < networks.size(); ++index) {
            rows.push_back({networks[index].label, n_text(networks[index], false),
                            n_text(networks[index], true),
                            index < settings.network_notes.size() ? settings.network_notes[index]
                                                                  : networks[index].path});
        }
        print_markdown_table(out, rows, "lrrl");
        out << "\n## Summary\n\n" << time_heading << "\n\n";
        print_markdown_table(out, time_summary_rows(records, networks), time_align);
        out << '\n' << work_heading << "\n\n";
        print_markdown_table(out, work_summary_rows(records, networks), "l");
        out << "\n## Plots\n\n";
        if (drawn.empty()) {
            out << "No plots: gnuplot was not found (`apt-get install gnuplot-nox`).\n";
        }
        for (const Plot* plot : drawn) {
            out << "![" << plot->caption << "](" << plot->file << ")\n\n";
        }
        out << "\n## Every run\n\n";
        write_markdown(out, records, networks);
    });
}

// judge_agreement updates the records before any table shows them, and out is flushed before the
// output files and the report are written. The summary is also printed whenever a report is asked
// for. The report is skipped after an interrupt.
void report_results(std::ostream& out, std::ostream& warnings, std::vector<RunRecord>& records,
                    const std::vector<Network>& networks, const ResultOutputs& outputs) {
    judge_agreement(records, networks);
    print_table(out, records, networks);
    print_ratios(out, records, networks);
    const bool with_report = !outputs.report.folder.empty();
    if (outputs.summary || with_report) {
        out << '\n';
        print_summary(out, records, networks);
    }
    out.flush();
    write_outputs(outputs.files, records, networks);
    if (with_report && !interrupt_requested()) {
        write_report(outputs.report, records, networks, warnings);
        out << "\nReport written to " << fs::absolute(outputs.report.folder).string() << '\n';
    }
}

}  // namespace apsp::compare

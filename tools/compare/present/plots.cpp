/*
 * Builds Plot descriptions, gnuplot scripts plus the data files they read, without running
 * gnuplot. time_bar_plot and work_bar_plot collect one Bar per network and program, in the order
 * of programs_of. They hand that grid to bar_plot, which writes one data row per network and one
 * plot clause per program. series_plot writes one data file per program that has points in the
 * series and draws it twice, as a line and as error bars. Colours come from the results'
 * catalogue, with grey for a program that has none.
 */
#include "tools/compare/present/plots.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

#include "tools/compare/model/catalogue.h"
#include "tools/compare/present/views.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

std::string colour_of(const Catalogue& catalogue, const std::string& program) {
    const ProgramInfo* info = find_program(catalogue, program);
    // Programs not found, or found without a colour, get the same grey.
    return info != nullptr && !info->colour.empty() ? std::string(info->colour) : "#7f7f7f";
}

bool dashed(const std::string& program) {
    // Looked up by name alone, without the results' catalogue.
    const ProgramInfo* info = find_program(program);
    return info != nullptr && info->second_form;
}

// A data file's label: one field in double quotes, which gnuplot reads as data.
std::string data_label(const std::string& label) {
    std::string text = printable(label);
    // Double quotes become single ones so the label cannot close its field early.
    std::replace(text.begin(), text.end(), '"', '\'');
    return '"' + text + '"';
}

// A clustered bar chart on a log scale: one group per network, one bar per program.
// With `intervals`, each bar carries the median's interval as an error bar.
struct Bar {
    // Empty when the cell has nothing to show; it is then written as missing data.
    std::optional<double> value;
    double low = 0;
    double high = 0;
};

Plot bar_plot(const std::string& file, const std::string& caption, const std::string& ylabel,
              const std::vector<std::string>& programs, const std::vector<Network>& networks,
              const std::vector<std::vector<Bar>>& values, bool intervals,
              const Catalogue& catalogue) {
    std::ostringstream data;
    // The smallest and largest plotted values, interval ends included, for the y range; zero means
    // none seen yet.
    double low = 0;
    double high = 0;
    for (std::size_t row = 0; row < networks.size(); ++row) {
        data << data_label(networks[row].label);
        for (const Bar& bar : values[row]) {
            // Zero or negative values are written as missing, since a log axis cannot show them.
            if (bar.value && *bar.value > 0) {
                data << ' ' << *bar.value;
                if (intervals) {
                    data << ' ' << bar.low << ' ' << bar.high;
                }
                // The first bar sets low from its value or its positive interval low; later bars
                // only lower it, and an interval low of zero is ignored. Bars 2 [1.5, 3] and then
                // 0.8 [0, 1] give 1.5, then 0.8.
                low = low == 0 ? std::min(*bar.value, bar.low > 0 ? bar.low : *bar.value)
                               : std::min({low, *bar.value, bar.low > 0 ? bar.low : low});
                high = std::max({high, *bar.value, bar.high});
            } else {
                // With intervals, three dashes keep each row's columns aligned with the using
                // clauses.
                data << (intervals ? " - - -" : " -");
            }
        }
        data << '\n';
    }
    const std::string data_file = file + ".dat";
    std::ostringstream script;
    // The y range pads the data by a factor of 3 each way, so 0.6 to 40 becomes 0.2 to 120; it
    // falls back to 1e-9 to 1 when nothing was plotted.
    script << "set title " << gnuplot_quoted(caption) << "\n"
           << "set style data histograms\n"
           << (intervals ? "set style histogram errorbars gap 1 lw 1\n"
                         : "set style histogram clustered gap 1\n")
           << "set style fill solid 0.9 border rgb '#404040'\n"
           << "set boxwidth 0.9\n"
           << "set datafile missing '-'\n"
           << "set logscale y\n"
           << "set format y '%.0e'\n"
           << "set yrange [" << (low > 0 ? low / 3 : 1e-9) << ":" << (high > 0 ? high * 3 : 1)
           << "]\n"
           << "set ylabel " << gnuplot_quoted(ylabel) << "\n"
           << "set grid ytics\n"
           << "set key outside right top\n"
           << "set xtics rotate by 30 right nomirror\n"
           << "plot ";
    for (std::size_t p = 0; p < programs.size(); ++p) {
        // Column 1 holds the label. With intervals each program takes three columns, so program 1
        // uses 5:6:7; without them it uses column 3.
        const std::size_t column = intervals ? 2 + 3 * p : p + 2;
        script << (p == 0 ? "" : ", \\\n     ") << gnuplot_quoted(data_file) << " using " << column;
        if (intervals) {
            script << ':' << column + 1 << ':' << column + 2;
        }
        // Only the first clause reads the x tick labels, once for all clusters.
        script << (p == 0 ? ":xtic(1)" : "") << " title " << gnuplot_quoted(programs[p])
               << " lc rgb " << gnuplot_quoted(colour_of(catalogue, programs[p]));
    }
    script << "\n";
    return {file, caption, script.str(), {{data_file, data.str()}}};
}

}  // namespace

Plot time_bar_plot(const Results& results) {
    const std::vector<RunRecord>& records = results.records;
    const std::vector<Network>& networks = results.networks;
    const std::vector<std::string> programs = programs_of(records);
    std::vector<std::vector<Bar>> values;
    for (std::size_t index = 0; index < networks.size(); ++index) {
        values.emplace_back();
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            Bar bar;
            // A record without timing leaves an empty Bar, which shows as missing.
            if (record != nullptr && record->summary.timing) {
                const stats::SampleSummary& timing = *record->summary.timing;
                bar = {timing.median, timing.interval.low, timing.interval.high};
            }
            values.back().push_back(bar);
        }
    }
    return bar_plot("time.png", "Processor seconds per iteration by program (log scale)",
                    "seconds per iteration", programs, networks, values, true,
                    catalogue_of(results));
}

Plot work_bar_plot(const Results& results) {
    const std::vector<RunRecord>& records = results.records;
    const std::vector<Network>& networks = results.networks;
    const std::vector<std::string> programs = programs_of(records);
    std::vector<std::vector<Bar>> values;
    for (std::size_t index = 0; index < networks.size(); ++index) {
        values.emplace_back();
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            // Only runs with an ok outcome and a counted work figure get a bar; work has no
            // intervals.
            const bool counted =
                record && record->outcome == Outcome::ok && record->work_per_iteration;
            values.back().push_back(
                {counted ? std::optional<double>(*record->work_per_iteration) : std::nullopt});
        }
    }
    return bar_plot("work.png", "Work per iteration by program (log scale)", "work per iteration",
                    programs, networks, values, false, catalogue_of(results));
}

Plot series_plot(const std::string& series, const std::string& file, const std::string& title,
                 const Results& results, const std::vector<Growth>& fitted) {
    const std::vector<RunRecord>& records = results.records;
    const std::vector<Network>& networks = results.networks;
    const Catalogue catalogue = catalogue_of(results);
    Plot plot;
    plot.file = file;
    plot.caption = title;
    std::set<double> sizes;  // the n of every point: the x axis is marked at each
    std::ostringstream lines;
    std::size_t count = 0;
    // Each fitted program becomes one line; programs with no timed point in the series are
    // skipped.
    for (const Growth& growth : fitted) {
        std::ostringstream data;
        std::size_t points = 0;
        for (std::size_t index = 0; index < networks.size(); ++index) {
            if (series_of(networks[index].label) != series) {
                continue;
            }
            const RunRecord* record = find_record(records, index, growth.program);
            if (record == nullptr || !record->summary.timing) {
                continue;
            }
            const stats::SampleSummary& timing = *record->summary.timing;
            // x is the network's node count; columns 3 and 4 hold the median's interval.
            const double n = networks[index].facts.n;
            data << n << ' ' << timing.median << ' ' << timing.interval.low << ' '
                 << timing.interval.high << '\n';
            sizes.insert(n);
            ++points;
        }
        if (points == 0) {
            continue;
        }
        // Files are numbered by how many were kept, so skipped programs leave no gap:
        // series-0.dat, series-1.dat.
        const std::string data_file = "series-" + std::to_string(plot.data.size()) + ".dat";
        plot.data.push_back({data_file, data.str()});
        std::string key = growth.program;
        // An exponent of 2.9 adds " (n^2.90)" to the key.
        if (growth.exponent) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, " (n^%.2f)", *growth.exponent);
            key += buffer;
        }
        // Programs marked second_form are drawn with dt 2 and pt 4; the others with dt 1 and pt 7.
        const std::string style = "lc rgb " + gnuplot_quoted(colour_of(catalogue, growth.program)) +
                                  (dashed(growth.program) ? " dt 2 pt 4" : " dt 1 pt 7");
        // Each program is plotted twice from one file: a titled line through the medians and
        // untitled error bars from columns 3 and 4.
        lines << (count++ == 0 ? "plot " : ", \\\n     ") << gnuplot_quoted(data_file)
              << " using 1:2 with linespoints lw 2 ps 1.2 " << style << " title "
              << gnuplot_quoted(key) << ", \\\n     " << gnuplot_quoted(data_file)
              << " using 1:2:3:4 with yerrorbars " << style << " notitle";
    }
    // If no program had a point, an empty Plot is returned, and callers take its empty file as
    // nothing to plot.
    if (count == 0) {
        return {};
    }
    std::ostringstream xtics;
    for (const double n : sizes) {
        // The first size opens the list, so sizes 100 and 1000 give (100, 1000); the set has
        // already dropped repeated sizes.
        xtics << (xtics.tellp() == 0 ? "(" : ", ") << n;
    }
    xtics << ")";
    std::ostringstream script;
    // The x range divides the smallest n and multiplies the largest by 1.15, so 100 to 1000
    // becomes about 87 to 1150.
    script << "set title " << gnuplot_quoted(title) << "\n"
           << "set logscale xy\n"
           << "set xrange [" << *sizes.begin() / 1.15 << ":" << *sizes.rbegin() * 1.15 << "]\n"
           << "set xtics " << xtics.str() << "\n"
           << "set xlabel 'n (nodes)'\n"
           << "set ylabel 'seconds per iteration'\n"
           << "set format y '%.0e'\n"
           << "set grid\n"
           << "set key outside right top\n"
           << lines.str() << "\n";
    plot.script = script.str();
    return plot;
}

}  // namespace apsp::compare

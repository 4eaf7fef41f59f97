/*
 * Produces the report folder's contents as Rendered entries, each a path with its bytes, rather
 * than writing files directly. prepare_report_folder checks early that the folder exists and
 * accepts new files. draw_report_plots draws the plots into memory. render_report_markdown builds
 * report.md from a heading and either the diff or the findings' sections, and render_plot_files
 * adds each drawn PNG. render_series_plot draws the one series plot that was asked for, on its
 * own.
 */
#include "tools/compare/present/report_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tools/compare/present/markup.h"
#include "tools/compare/present/plots.h"
#include "tools/compare/present/views.h"
#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

void prepare_report_folder(const std::string& folder) {
    std::error_code ec;
    // An existing folder is not an error; a path that exists as a file fails the is_directory
    // test.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw std::runtime_error("cannot create the report folder '" + printable(folder) + "'" +
                                 (ec ? ": " + ec.message() : std::string(": not a folder")));
    }
    // Creating and deleting a uniquely named file proves the folder takes new files.
    std::string probe = (fs::path(folder) / ".write-test-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write in the report folder '" + printable(folder) + "'");
    }
    close(fd);
    // A failure to remove the probe is ignored.
    fs::remove(probe, ec);
}

namespace {

// A scratch folder for plot data, scripts and drawn plots, removed with everything in it.
std::string load_text() {
    double load[3] = {0, 0, 0};
    // getloadavg returns how many averages it filled; anything short of three leaves the text out,
    // and only the one-minute average is shown.
    if (getloadavg(load, 3) != 3) {
        return "";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ", load average %.2f at the end", load[0]);
    return buffer;
}

}  // namespace

// Collects the time and work bars and one scaling plot per fitted series, then draws each as PNG
// and SVG in one scratch folder. A plot that fails is kept with its message and no bytes, so the
// report can say it was not drawn.
std::vector<DrawnPlot> draw_report_plots(const Results& results, const Findings& findings,
                                         const std::string& gnuplot_name, std::ostream& warnings) {
    std::vector<Plot> plots = {time_bar_plot(results), work_bar_plot(results)};
    const Section* growth = find_section(findings, SectionKind::growth);
    for (const SeriesGrowth& fitted :
         growth != nullptr ? growth->growth : std::vector<SeriesGrowth>{}) {
        const std::string& series = fitted.series;
        // The file's name keeps only plain characters of the series: no folder, no dots first.
        std::string name = "scaling-" + series;
        // Every other character becomes '_', so series grid/2d gives scaling-grid_2d; the prefix
        // means the name never starts with a dot.
        for (char& c : name) {
            const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' ||
                               c == '_' || c == '.';
            c = plain ? c : '_';
        }
        Plot plot = series_plot(series, name + ".png", "Seconds per iteration against n, " + series,
                                results, fitted.growth);
        // series_plot returns an empty file when the series had no timed run, and such a series
        // gets no plot.
        if (!plot.file.empty()) {
            plot.caption = "Scaling of " + series + " (log-log)";
            plots.push_back(plot);
        }
    }
    // The plots are built before gnuplot is looked for; without gnuplot the result is empty and
    // only a warning is written.
    const std::string gnuplot = find_executable(gnuplot_name);
    if (gnuplot.empty()) {
        warnings << "apsp-compare: the report has no plots: gnuplot ('" << printable(gnuplot_name)
                 << "') was not found (Debian or Ubuntu: apt-get install gnuplot-nox)" << std::endl;
        return {};
    }
    ScratchFolder scratch("apsp-report");
    std::vector<DrawnPlot> drawn;
    for (const Plot& plot : plots) {
        // An interrupt stops drawing; plots already drawn are still returned.
        if (interrupt_requested()) {
            break;
        }
        DrawnPlot result{plot, {}, {}, {}};
        try {
            result.png = draw_plot(gnuplot, plot, ".png", scratch.path);
            result.svg = draw_plot(gnuplot, plot, ".svg", scratch.path);
        } catch (const std::exception& e) {
            // Both formats are cleared together, so a plot has both or neither, even when only the
            // SVG failed.
            result.png.clear();
            result.svg.clear();
            result.failure = e.what();
            warnings << "apsp-compare: " << e.what() << "; the report says so" << std::endl;
        }
        drawn.push_back(std::move(result));
    }
    return drawn;
}

// The build behind the figures: its source revision, build type and compiler, when known.
static std::string build_text(const Machine& machine) {
    // Joins the known parts with commas: revision r and build type Release give " (revision r,
    // Release)"; when nothing is known the result is an empty string.
    std::string text;
    if (!machine.revision.empty()) {
        text += "revision " + machine.revision;
    }
    if (!machine.build_type.empty()) {
        text += (text.empty() ? "" : ", ") + machine.build_type;
    }
    if (!machine.compiler.empty()) {
        text += (text.empty() ? "" : ", ") + machine.compiler;
    }
    return text.empty() ? text : " (" + text + ")";
}

ReportHeading report_heading(const Document& document) {
    const Results& results = document.results;
    ReportHeading heading;
    // A comparison describes this machine and the current time, not the runs'.
    if (document.diff != nullptr) {
        heading.title = "Comparison of two runs";
        heading.command = document.diff->command;
        const Machine machine = this_machine();
        heading.machine = machine_text(machine) + build_text(machine);
        heading.date = utc_now();
        return heading;
    }
    heading.title = results.title;
    heading.command = results.command;
    // An empty processor field is taken as a run made here, so this machine is described and the
    // load average added.
    const bool this_run = results.machine.processor.empty();
    const Machine machine = this_run ? this_machine() : results.machine;
    heading.machine = machine_text(machine) + build_text(machine) + (this_run ? load_text() : "");
    // A missing date falls back to the current UTC time.
    heading.date = results.date.empty() ? utc_now() : results.date;
    return heading;
}

std::vector<std::string> report_targets(const ResultOutputs& outputs) {
    // Without a report folder no files are claimed.
    if (outputs.report.folder.empty()) {
        return {};
    }
    const fs::path folder = outputs.report.folder;
    return {(folder / "report.md").string(), (folder / "report.html").string(),
            (folder / "time.png").string(), (folder / "work.png").string()};
}

void render_plot_files(const Document& document, std::vector<Rendered>& rendered) {
    const fs::path folder = document.outputs.report.folder;
    for (const DrawnPlot& plot : document.report_plots()) {
        // Failed plots write nothing; only the PNG bytes become files, placed beside report.md
        // under each plot's file name.
        if (plot.failure.empty()) {
            rendered.push_back({(folder / plot.plot.file).string(), plot.png});
        }
    }
}

namespace {

void write_diff_markdown(std::ostream& out, const DiffView& diff) {
    out << "## Runs\n\nOld: " << markdown_text(diff.old_run)
        << ".\n\nNew: " << markdown_text(diff.new_run) << ".\n\n";
    // Each entry of differs gets its own bold DIFFERS line.
    for (const std::string& difference : diff.differs) {
        out << "**DIFFERS:** " << markdown_text(difference) << "\n\n";
    }
    // Each part appears only when it has rows, with its notes after the table.
    if (!diff.programs.rows.empty()) {
        out << "## Per program\n\n";
        print_markdown_table(out, diff.programs);
        out << '\n';
        for (const std::string& note : diff.program_notes) {
            out << markdown_text(note) << "\n\n";
        }
    }
    if (!diff.cells.rows.empty()) {
        out << "## Verdicts\n\n";
        print_markdown_table(out, diff.cells);
        out << '\n';
        for (const std::string& note : diff.notes) {
            out << markdown_text(note) << "\n\n";
        }
    }
    if (!diff.unjudged.empty()) {
        out << "## Not judged\n\n";
        for (const std::string& cell : diff.unjudged) {
            out << "- " << markdown_text(cell) << '\n';
        }
    }
}

// report.md's words for a section's notes.
void write_notes_markdown(std::ostream& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out << "\n**Note:** " << markdown_text(line) << ".\n";
    }
}

// A table under its heading (with `colon` after it), set off by blank lines.
void write_table_markdown(std::ostream& out, const Table* table, const char* colon = "") {
    if (table != nullptr) {
        out << '\n' << markdown_text(table->heading) << colon << "\n\n";
        print_markdown_table(out, *table);
    }
}

// One section of a run's findings in report.md.
void write_section_markdown(std::ostream& out, const Section& section) {
    switch (section.kind) {
        case SectionKind::runs:
            out << "## Networks\n\n";  // every run follows the plots
            // The runs section must hold a networks table, because the pointer is used unchecked.
            print_markdown_table(out, *find_table(section.tables, "networks"));
            break;
        case SectionKind::notes:
            write_notes_markdown(out, section.lines);
            break;
        case SectionKind::summary:
            out << "\n## Summary\n";
            write_table_markdown(out, find_table(section.tables, "time"));
            write_notes_markdown(out, section.lines);
            write_table_markdown(out, find_table(section.tables, "work"));
            write_table_markdown(out, find_table(section.tables, "memory"));
            break;
        case SectionKind::twins:
            // Twins and ratios add their heading only when their table exists; a missing
            // library-ratios table writes nothing.
            if (const Table* twins = find_table(section.tables, "twins")) {
                out << "\n## Twins\n";
                write_table_markdown(out, twins);
            }
            break;
        case SectionKind::baselines:
            if (const Table* ratios = find_table(section.tables, "ratios")) {
                out << "\n## Ratios\n";
                write_table_markdown(out, ratios, ":");
            }
            write_table_markdown(out, find_table(section.tables, "library ratios"), ":");
            break;
        case SectionKind::growth:
            for (const Table& series : section.tables) {
                out << "\n## Growth over " << markdown_text(series.heading)
                    << "\n\nSeconds per iteration ~ n^k, least-squares fit on log-log:\n\n";
                print_markdown_table(out, series);
            }
            break;
        case SectionKind::families:
            // The families section must carry at least one line when it has tables, or at(0)
            // throws std::out_of_range.
            if (!section.tables.empty()) {
                out << "\n## Findings per family\n\n" << markdown_text(section.lines.at(0)) << "\n";
            }
            for (const Table& family : section.tables) {
                out << "\n" << markdown_text(family.heading) << ":\n\n";
                print_markdown_table(out, family);
            }
            break;
        case SectionKind::noise:
            for (const std::string& line : section.lines) {
                out << '\n' << markdown_text(line) << '\n';
            }
            break;
        case SectionKind::wrong_sums:
            for (const std::string& line : section.lines) {
                out << "\n**" << markdown_text(line) << "**\n";
            }
            break;
        case SectionKind::campaign:
            for (const std::string& line : section.lines) {
                out << '\n' << markdown_text(line) << '\n';
            }
            break;
    }
}

void write_results_markdown(std::ostream& out, const Document& document) {
    for (const Section& section : document.findings.sections) {
        write_section_markdown(out, section);
    }
    out << "\n## Plots\n\n";
    // A missing gnuplot and any failed plots are reported before the images that were drawn.
    if (document.gnuplot_missing()) {
        out << "No plots: gnuplot was not found (`apt-get install gnuplot-nox`).\n";
    }
    for (const DrawnPlot& plot : document.report_plots()) {
        if (!plot.failure.empty()) {
            out << "Not drawn: " << markdown_text(plot.failure) << ".\n\n";
        }
    }
    // Images link by bare file name, relative to report.md in the same folder.
    for (const DrawnPlot& plot : document.report_plots()) {
        if (plot.failure.empty()) {
            // The file's name holds only letters, digits, '-', '_' and '.'.
            out << "![" << markdown_text(plot.plot.caption) << "](" << plot.plot.file << ")\n\n";
        }
    }
    out << "\n## Every run\n\n";
    // The runs table from the runs section closes the report and must exist.
    print_markdown_table(out, *find_table(document.findings, SectionKind::runs, "runs"));
}

}  // namespace

// Builds report.md in memory and appends it to rendered for writing later; does nothing when no
// report folder is set.
void render_report_markdown(const Document& document, std::vector<Rendered>& rendered) {
    if (document.outputs.report.folder.empty()) {
        return;
    }
    const ReportHeading heading = report_heading(document);
    std::ostringstream out;
    out << "# " << markdown_text(heading.title) << "\n\n";
    if (!heading.command.empty()) {
        out << "Command: " << markdown_code(heading.command) << "\n\n";
    }
    out << "Machine: " << markdown_text(heading.machine) << "; " << markdown_text(heading.date)
        << ".\n\n";
    // A diff replaces the findings: its runs, differences and verdicts make up the body.
    if (document.diff != nullptr) {
        write_diff_markdown(out, *document.diff);
    } else {
        write_results_markdown(out, document);
    }
    rendered.push_back(
        {(fs::path(document.outputs.report.folder) / "report.md").string(), out.str()});
}

// The series plot's file, listed even when none was asked for and the name is empty.
std::vector<std::string> series_plot_targets(const ResultOutputs& outputs) {
    return {outputs.plot.file};
}

void render_series_plot(const Document& document, std::vector<Rendered>& rendered) {
    const SeriesPlotFile& asked = document.outputs.plot;
    // Nothing is drawn for a diff, without a requested file, or after an interrupt.
    if (asked.file.empty() || document.diff != nullptr || interrupt_requested()) {
        return;
    }
    const Results& results = document.results;
    // The series' exponents from the findings; a series of one size has none there.
    std::vector<Growth> growth;
    if (const Section* fitted = find_section(document.findings, SectionKind::growth)) {
        for (const SeriesGrowth& series : fitted->growth) {
            // The last growth entry whose series matches wins; without one the key carries no
            // exponents.
            growth = series.series == asked.series ? series.growth : growth;
        }
    }
    const Plot plot = series_plot(asked.series, asked.file, asked.title, results, growth);
    // Here an empty plot is an error rather than a skip, since a file was requested.
    if (plot.file.empty()) {
        throw std::runtime_error(
            "no run took a measurable time, so there is nothing to plot: calibrate with "
            "--min-time instead of a fixed --iterations");
    }
    ScratchFolder scratch("apsp-report");
    // The requested file's extension picks the terminal, and any exception from draw_plot passes
    // through to the caller.
    rendered.push_back(
        {asked.file, draw_plot(find_executable(document.outputs.report.gnuplot), plot,
                               fs::path(asked.file).extension().string(), scratch.path)});
}

}  // namespace apsp::compare

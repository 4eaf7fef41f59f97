// The exporters: every output of apsp-compare is one. An exporter renders a document (the
// results of a run, or diff's comparison of two runs) into bytes for its targets: the text on
// the terminal, the CSV, JSON and Markdown files, the report folder's report.md, report.html
// and plots, and scale's own plot. The list in exporters.cpp names them all, in the order they
// are rendered; export_document is the one tail every mode ends in:
//
//   1. each exporter renders; the terminal's text is printed at once, everything else is
//      held as bytes (plots are drawn by gnuplot in a scratch folder and checked whole);
//   2. after an interrupt nothing is written, and one line says so;
//   3. otherwise every file is written as one set by tools/atomic_file: all of them under
//      temporary names first, then all renamed into place, or none when one cannot be written.
//
// A new format is a file with its render function (and targets function, when it writes
// files) and one line in the list.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/present/findings.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/table.h"

namespace apsp::compare {

struct OutputFiles {
    std::string csv;
    std::string json;
    std::string markdown;
};

// The report folder: report.md (for a Markdown reader) and report.html (one self-contained
// page), with the plots.
struct ReportSettings {
    std::string folder;  // empty: no report
    std::string gnuplot = "gnuplot";
};

// scale's own plot: the log-log plot of its series in a file of its own.
struct SeriesPlotFile {
    std::string file;  // .png or .svg; empty: none
    std::string series;
    std::string title;
};

struct ResultOutputs {
    OutputFiles files;
    bool summary = false;   // the summary after the table (always with a report)
    ReportSettings report;  // no report when report.folder is empty
    SeriesPlotFile plot;
    std::string command;  // the command line, recorded in the results and the report
    // --reference: the program the findings per family are ratios to; empty: the fastest.
    std::string reference;
};

// diff's comparison as tables: the programs' and the cells' verdicts, and the lines around
// them.
struct DiffView {
    std::string command;  // the diff command line
    std::string old_run;  // the two files or folders compared, with their machine and date
    std::string new_run;
    std::vector<std::string> differs;  // a sum or work counter that differs, one per cell
    // One verdict per program over the networks (or families) both runs share ("programs", its
    // "verdict" column), and the lines that say how it was reached.
    Table programs;
    std::vector<std::string> program_notes;
    // Each cell's verdict ("cells"), or with --families each family's and program's
    // ("families"); the "verdict" column.
    Table cells;
    std::vector<std::string> notes;  // the count of verdicts, the run-wide factor
    std::vector<std::string> unjudged;
};

// A plot of the report, drawn for report.md (PNG) and report.html (SVG), or why it was not.
struct DrawnPlot {
    Plot plot;
    std::string png;
    std::string svg;
    std::string failure;  // empty: drawn
};

// What the exporters render: the results (for diff, the new run's), their findings (every
// number the outputs show, computed once: findings.h), what the command line asked for, and
// for diff its comparison. The report's plots are drawn once, when the first exporter asks for
// them.
class Document {
  public:
    Document(const Results& results, const Findings& findings, const ResultOutputs& outputs,
             const DiffView* diff, std::ostream& warnings);
    const Results& results;
    const Findings& findings;
    const ResultOutputs& outputs;
    const DiffView* diff;  // diff only
    // The report's plots: the time and work bars and one log-log plot per growing series
    // (none for diff). Empty when gnuplot is missing (gnuplot_missing() says so).
    const std::vector<DrawnPlot>& report_plots() const;
    bool gnuplot_missing() const;

  private:
    std::ostream& warnings_;
    mutable std::unique_ptr<std::vector<DrawnPlot>> plots_;
    mutable bool gnuplot_missing_ = false;
};

// One rendered output: its bytes and where they go. The target "" is the terminal (printed at
// once, also after an interrupt); "-" is standard output, written with the files.
struct Rendered {
    std::string target;
    std::string bytes;
};

struct Exporter {
    const char* name;
    // The files it writes for these outputs, checked before anything runs; may be null.
    std::vector<std::string> (*targets)(const ResultOutputs& outputs);
    // Appends what it renders for the document; nothing when it was not asked for.
    void (*render)(const Document& document, std::vector<Rendered>& rendered);
};

// Every format, in the order of rendering.
const std::vector<Exporter>& exporters();

// Checks before a run that every file asked for can be written (the report folder is made):
// throws std::runtime_error naming the file and the reason.
void check_outputs(const ResultOutputs& outputs);

// Renders every exporter and writes the set (see above). Returns false after an interrupt,
// when nothing was written. Throws std::runtime_error when a file cannot be written.
bool export_document(const Document& document, std::ostream& out, std::ostream& warnings);

// ---- the formats, each in its own file -------------------------------------------------------

// terminal.cpp: the table, notes, ratios, summary and growth of a run; diff's verdicts.
void render_terminal(const Document& document, std::vector<Rendered>& rendered);
// files.cpp: --csv, --json (diff's verdicts for diff), --markdown.
std::vector<std::string> file_targets(const ResultOutputs& outputs);
void render_csv(const Document& document, std::vector<Rendered>& rendered);
void render_json(const Document& document, std::vector<Rendered>& rendered);
void render_markdown(const Document& document, std::vector<Rendered>& rendered);
// report_folder.cpp: report.md and the report's PNG plots; scale's plot file.
std::vector<std::string> report_targets(const ResultOutputs& outputs);
void render_plot_files(const Document& document, std::vector<Rendered>& rendered);
void render_report_markdown(const Document& document, std::vector<Rendered>& rendered);
std::vector<std::string> series_plot_targets(const ResultOutputs& outputs);
void render_series_plot(const Document& document, std::vector<Rendered>& rendered);
// report_html.cpp: report.html.
void render_report_html(const Document& document, std::vector<Rendered>& rendered);

}  // namespace apsp::compare

// The text on the terminal: a run's table, notes, ratios, summary and growth exponents, or
// diff's verdicts.
#include <filesystem>
#include <sstream>

#include "tools/compare/present/exporters.h"
#include "tools/compare/present/present.h"
#include "tools/compare/present/views.h"
#include "tools/compare/text.h"

namespace apsp::compare {

void print_table(std::ostream& out, const std::vector<RunRecord>& records,
                 const std::vector<Network>& networks) {
    const Table runs = runs_table(records, networks);
    print_aligned_table(out, runs.rows, runs.align);
}

void print_summary(std::ostream& out, const std::vector<RunRecord>& records,
                   const std::vector<Network>& networks) {
    if (records.empty()) {
        return;
    }
    out << time_summary_heading << "\n\n";
    print_aligned_table(out, time_summary_rows(records, networks), time_summary_align);
    out << '\n' << work_summary_heading << "\n\n";
    print_aligned_table(out, work_summary_rows(records, networks), "l");
    if (const Rows memory = memory_summary_rows(records, networks); !memory.empty()) {
        out << '\n' << printable(memory_summary_heading(records, networks)) << "\n\n";
        print_aligned_table(out, memory, "lrrr");
    }
}

namespace {

void print_results(std::ostream& out, const Results& results, const ResultOutputs& outputs) {
    print_table(out, results.records, results.networks);
    // What a reader must know to read the sums, once, under the table they concern.
    for (const std::string& line : run_notes(results.records, results.networks)) {
        out << "NOTE: " << printable(line) << '\n';
    }
    if (const std::vector<TwinCheck> twins = twin_checks(results.records); !twins.empty()) {
        const Table table = twins_table(twins, results.networks);
        out << '\n' << twins_heading << '\n';
        print_aligned_table(out, table.rows, table.align);
    }
    if (any_baseline(results.records)) {
        const Table ratios = ratios_table(results.records, results.networks);
        out << '\n' << ratios_heading << '\n';
        print_aligned_table(out, ratios.rows, ratios.align);
    }
    if (outputs.summary || !outputs.report.folder.empty()) {
        out << '\n';
        print_summary(out, results.records, results.networks);
    }
    if (const std::string noise = noise_paragraph(results); !noise.empty()) {
        out << '\n' << noise << '\n';
    }
    for (const std::string& series : series_in(results.networks)) {
        out << "\nGrowth exponents k over " << printable(series)
            << " (seconds per iteration ~ n^k, least-squares fit on log-log):\n";
        print_growth(out, growth_of(series, results.records, results.networks));
    }
}

void print_diff(std::ostream& out, const DiffView& diff) {
    for (const std::string& difference : diff.differs) {
        out << "DIFFERS: " << printable(difference) << '\n';
    }
    if (!diff.cells.rows.empty()) {
        print_aligned_table(out, diff.cells.rows, diff.cells.align);
        out << '\n';
        for (const std::string& note : diff.notes) {
            out << note << '\n';
        }
    }
    for (const std::string& cell : diff.unjudged) {
        out << "not judged: " << printable(cell) << '\n';
    }
}

}  // namespace

void render_terminal(const Document& document, std::vector<Rendered>& rendered) {
    std::ostringstream text;
    if (document.diff != nullptr) {
        print_diff(text, *document.diff);
    } else {
        print_results(text, document.results, document.outputs);
    }
    rendered.push_back({"", text.str()});
}

}  // namespace apsp::compare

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

// One section of a run's findings, in the terminal's words.
void print_section(std::ostream& out, const Section& section) {
    switch (section.kind) {
        case SectionKind::runs:
            print_aligned_table(out, section.tables[0].rows, section.tables[0].align);
            break;
        case SectionKind::notes:
            // What a reader must know to read the sums, once, under the table they concern.
            for (const std::string& line : section.lines) {
                out << "NOTE: " << printable(line) << '\n';
            }
            break;
        case SectionKind::summary:
            out << '\n' << time_summary_heading << "\n\n";
            print_aligned_table(out, section.tables[0].rows, section.tables[0].align);
            for (const std::string& line : section.lines) {
                out << "NOTE: " << printable(line) << '\n';
            }
            out << '\n' << work_summary_heading << "\n\n";
            print_aligned_table(out, section.tables[1].rows, section.tables[1].align);
            if (section.tables.size() > 2) {
                out << '\n' << printable(section.memory_heading) << "\n\n";
                print_aligned_table(out, section.tables[2].rows, section.tables[2].align);
            }
            break;
        case SectionKind::twins:
            if (!section.tables.empty()) {
                out << '\n' << twins_heading << '\n';
                print_aligned_table(out, section.tables[0].rows, section.tables[0].align);
            }
            break;
        case SectionKind::baselines:
            if (!section.tables.empty()) {
                out << '\n' << ratios_heading << '\n';
                print_aligned_table(out, section.tables[0].rows, section.tables[0].align);
            }
            break;
        case SectionKind::growth:
            for (const SeriesGrowth& series : section.growth) {
                out << "\nGrowth exponents k over " << printable(series.series)
                    << " (seconds per iteration ~ n^k, least-squares fit on log-log):\n";
                print_growth(out, series.growth);
            }
            break;
        case SectionKind::families:
            for (std::size_t i = 0; i < section.families.size(); ++i) {
                if (i == 0) {
                    out << '\n' << printable(section.lines.at(0)) << '\n';
                }
                out << '\n' << printable(family_title(section.families[i])) << ":\n";
                print_aligned_table(out, section.tables[i].rows, section.tables[i].align);
            }
            break;
        case SectionKind::noise:
        case SectionKind::wrong_sums:
            for (const std::string& line : section.lines) {
                out << '\n' << printable(line) << '\n';
            }
            break;
        case SectionKind::campaign:
            out << (section.lines.empty() ? "" : "\n");
            for (const std::string& line : section.lines) {
                out << printable(line) << '\n';
            }
            break;
    }
}

void print_diff(std::ostream& out, const DiffView& diff) {
    for (const std::string& difference : diff.differs) {
        out << "DIFFERS: " << printable(difference) << '\n';
    }
    if (!diff.programs.rows.empty()) {
        out << "Per program:\n";
        print_aligned_table(out, diff.programs.rows, diff.programs.align);
        for (const std::string& note : diff.program_notes) {
            out << printable(note) << '\n';
        }
        out << '\n';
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
        for (const Section& section : document.findings.sections) {
            print_section(text, section);
        }
    }
    rendered.push_back({"", text.str()});
}

}  // namespace apsp::compare

// The text on the terminal: a run's table, notes, ratios, summary and growth exponents, or
// diff's verdicts.
#include <sstream>

#include "tools/compare/present/exporters.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

// Each line gets its own "NOTE: " prefix and goes through printable, so a newline inside a line
// cannot start an unprefixed one.
void print_notes(std::ostream& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out << "NOTE: " << printable(line) << '\n';
    }
}

// A table under its heading, set off by blank lines.
void print_headed(std::ostream& out, const Table* table) {
    if (table != nullptr) {
        // Prints a blank line, the heading, another blank line, then the table. A null table,
        // meaning find_table found none, prints nothing.
        out << '\n' << printable(table->heading) << "\n\n";
        print_aligned_table(out, *table);
    }
}

// A table under its heading, set off by a blank line before it.
void print_titled(std::ostream& out, const Table* table) {
    if (table != nullptr) {
        // Unlike print_headed, the table follows its heading directly, with no blank line between
        // them.
        out << '\n' << printable(table->heading) << '\n';
        print_aligned_table(out, *table);
    }
}

// A growth table as lines: "  spheap          1.98  (5 sizes)".
void print_growth(std::ostream& out, const Table& table) {
    // The three columns are found by key, so the growth table may order its columns in any way.
    const std::size_t program = column_index(table, "program");
    const std::size_t exponent = column_index(table, "exponent");
    const std::size_t sizes = column_index(table, "sizes");
    for (const std::vector<Cell>& row : table.rows) {
        const std::string name = printable(row[program].text);  // from a results file, maybe
        std::string k = cell_text(table.columns[exponent], row[exponent]);
        // Right-aligns the exponent in at least 5 characters: "1.98" becomes " 1.98", and longer
        // text is left as it is.
        k.insert(0, k.size() < 5 ? 5 - k.size() : 0, ' ');
        // Pads each name to 14 display columns. A name 13 or more columns wide still gets at least
        // one space: width 20 gives 14 - 13 = 1 space.
        out << "  " << name << std::string(14 - std::min<std::size_t>(display_width(name), 13), ' ')
            << k << "  (" << cell_text(table.columns[sizes], row[sizes]) << " sizes)"
            << (row[program].mark == Mark::wrong_sum ? "  WRONG SUM" : "") << '\n';
    }
}

// One section of a run's findings, in the terminal's words; the families and the summary only
// when asked for.
void print_section(std::ostream& out, const Section& section, bool summary) {
    switch (section.kind) {
        case SectionKind::runs:
            // The runs table is printed with no heading line.
            print_aligned_table(out, *find_table(section.tables, "runs"));
            break;
        case SectionKind::notes:
            // What a reader must know to read the sums, once, under the table they concern.
            print_notes(out, section.lines);
            break;
        case SectionKind::summary:
            // The time table, the summary's notes, and the work and memory tables appear only when
            // summary is true. render_terminal also makes it true when a report folder is given.
            if (summary) {
                print_headed(out, find_table(section.tables, "time"));
                print_notes(out, section.lines);
                print_headed(out, find_table(section.tables, "work"));
                print_headed(out, find_table(section.tables, "memory"));
            }
            break;
        case SectionKind::twins:
            print_titled(out, find_table(section.tables, "twins"));
            break;
        case SectionKind::baselines:
            print_titled(out, find_table(section.tables, "ratios"));  // not each library's
            break;
        case SectionKind::growth:
            // Each series table gets one line naming the series from its heading, followed by one
            // line per program.
            for (const Table& series : section.tables) {
                out << "\nGrowth exponents k over " << printable(series.heading)
                    << " (seconds per iteration ~ n^k, least-squares fit on log-log):\n";
                print_growth(out, series);
            }
            break;
        case SectionKind::families:
            if (summary && !section.tables.empty()) {
                // The section's first line introduces every family table. at() throws if the
                // section has tables but no lines.
                out << '\n' << printable(section.lines.at(0)) << '\n';
                for (const Table& family : section.tables) {
                    out << '\n' << printable(family.heading) << ":\n";
                    print_aligned_table(out, family);
                }
            }
            break;
        case SectionKind::noise:
        case SectionKind::wrong_sums:
            for (const std::string& line : section.lines) {
                out << '\n' << printable(line) << '\n';
            }
            break;
        case SectionKind::campaign:
            // A blank line goes before the campaign's lines only when there are any.
            out << (section.lines.empty() ? "" : "\n");
            for (const std::string& line : section.lines) {
                out << printable(line) << '\n';
            }
            break;
    }
}

void print_diff(std::ostream& out, const DiffView& diff) {
    // The order is: DIFFERS lines, the per-program table and its notes, the cells table and its
    // notes, then the cells not judged. Each table, with its notes, appears only when it has rows.
    for (const std::string& difference : diff.differs) {
        out << "DIFFERS: " << printable(difference) << '\n';
    }
    if (!diff.programs.rows.empty()) {
        out << "Per program:\n";
        print_aligned_table(out, diff.programs);
        for (const std::string& note : diff.program_notes) {
            out << printable(note) << '\n';
        }
        out << '\n';
    }
    if (!diff.cells.rows.empty()) {
        print_aligned_table(out, diff.cells);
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
        // A report folder brings in the summary sections as if the summary had been asked for.
        const bool summary = document.outputs.summary || !document.outputs.report.folder.empty();
        for (const Section& section : document.findings.sections) {
            print_section(text, section, summary);
        }
    }
    // All of the terminal's text becomes one rendered entry with an empty name.
    rendered.push_back({"", text.str()});
}

}  // namespace apsp::compare

// The findings of a run: everything a run's outputs show, computed once. After a run, a
// load, a merge (and for each side of a diff) build_findings judges the twins, takes every
// ratio's bootstrap, finds the fastest of each network, fits the growth exponents and writes
// the noise paragraph, and lays them out as ordered sections of named tables (table.h: typed
// columns, cells that are numbers with their intervals, counts, verdicts, names) and lines.
// The terminal, report.md, report.html, CSV, JSON and Markdown renderers only format these
// sections, each table by its name: none of them calls a statistic, none parses a cell's text.
//
// The sections come in one order, the order every readable output shows them in. A new
// section is one SectionKind, one entry in build_findings, and its rendering in each of the
// three readable outputs (terminal.cpp, report_folder.cpp, report_html.cpp); the JSON writes
// every section without more code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/present/families.h"
#include "tools/compare/present/table.h"
#include "tools/compare/present/views.h"

namespace apsp::compare {

enum class SectionKind {
    runs,        // "runs": every run; "networks" (the reports show it first, every run last)
    notes,       // what a reader must know to read the sums
    families,    // "family" per family and size over several instances, leading the summary
    summary,     // "time": each network's fastest, multiples of it; "work"; "memory"
    twins,       // "twins": the same computation in two forms, side by side
    noise,       // the paragraph on a noisy machine; "noise": its figures, for the JSON
    baselines,   // "ratios" to the baselines; "library ratios"
    growth,      // "growth" of each growing series (its heading the series)
    wrong_sums,  // the closing line: every cell whose sum differs with no known reason
    campaign,    // a merged campaign: the jobs with a result, the processors, the nodes
};

// The exponents of one growing series, for its plot.
struct SeriesGrowth {
    std::string series;
    std::vector<Growth> growth;
};

struct Section {
    SectionKind kind = SectionKind::runs;
    std::vector<std::string> lines;  // notes, a paragraph, the closing line; families: heading
    std::vector<Table> tables;       // each by its name; families and growth: one per family
    // The numbers behind the plots: each family's findings (in the order of its tables), each
    // series' exponents.
    std::vector<FamilyFindings> families;
    std::vector<SeriesGrowth> growth;
};

// Every section, each built once; the families and the summary are shown on the terminal only
// when asked for (--summary), in the reports always, in the JSON always.
struct Findings {
    std::vector<Section> sections;  // in the order every readable output shows them
};

// The findings of settled results. Every multiple per family is a ratio to
// `results.reference` (the program --reference names) where that program ran in the family,
// else to the fastest.
Findings build_findings(const Results& results);

// The section of `kind`, or nullptr.
const Section* find_section(const Findings& findings, SectionKind kind);
// The table `name` of the section of `kind`, or nullptr.
const Table* find_table(const Findings& findings, SectionKind kind, std::string_view name);

// Every section as data: [{"section", "lines", "tables": [table_json ...]}].
Json findings_json(const Findings& findings);

// A short name of each kind, as tests and messages call it.
const char* section_name(SectionKind kind);

}  // namespace apsp::compare

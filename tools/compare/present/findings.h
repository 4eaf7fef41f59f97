// The findings of a run: everything a run's outputs show, computed once. After a run, a
// load, a merge (and for each side of a diff) build_findings judges the twins, takes every
// ratio's bootstrap, finds the fastest of each network, fits the growth exponents and writes
// the noise paragraph, and lays them out as ordered sections of rows and lines. The terminal,
// report.md, report.html, CSV, JSON and Markdown renderers only format these sections: none
// of them calls a statistic.
//
// The sections come in one order, the order every readable output shows them in. A new
// section is one SectionKind, one entry in build_findings, and its rendering in each of the
// three readable outputs (terminal.cpp, report_folder.cpp, report_html.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/present/families.h"
#include "tools/compare/present/table.h"
#include "tools/compare/present/views.h"

namespace apsp::compare {

enum class SectionKind {
    runs,        // every run (the reports: the networks, and every run at their end)
    notes,       // what a reader must know to read the sums
    families,    // per program and family over several instances, leading the summary
    summary,     // each network's fastest, times as multiples of it, work per iteration
    twins,       // the same computation in two forms, side by side
    noise,       // the paragraph on a noisy machine
    baselines,   // ratios to the baselines
    growth,      // the growth exponents of each growing series
    wrong_sums,  // the closing line: every cell whose sum differs with no known reason
    campaign,    // a merged campaign: the jobs with a result, the processors, the nodes
};

// The exponents of one growing series.
struct SeriesGrowth {
    std::string series;
    std::vector<Growth> growth;
};

struct Section {
    SectionKind kind = SectionKind::runs;
    std::vector<std::string> lines;  // notes, a paragraph, the closing line; families: heading
    // summary: time, work, peak memory; baselines: ratios, libraries; families: one per family
    std::vector<Table> tables;
    std::vector<SeriesGrowth> growth;      // growth only
    std::string memory_heading;            // summary: the peak memory table's, when measured
    std::vector<FamilyFindings> families;  // families only: each family's title and plot
};

struct Findings {
    std::vector<Section> sections;  // in the order every readable output shows them
    // Per record, in the records' order: the ratio cells of its CSV rows.
    std::vector<std::string> csv_ratio_cells;
    // The ratios' tables, for the --markdown file (empty without a baseline).
    Table ratios;
    Table library_ratios;
    // The twins judged once, for the noise paragraph here and diff's doubt.
    std::vector<TwinCheck> twins;
    // The findings per family and size (several instances), for the JSON and the section.
    std::vector<FamilyFindings> families;
};

// The findings of settled results; the summary, led by the findings per family, is a section
// when `summary` is true. Every multiple per family is a ratio to `results.reference` (the
// program --reference names) where that program ran in the family, else to the fastest.
Findings build_findings(const Results& results, bool summary);

// The section of `kind`, or nullptr.
const Section* find_section(const Findings& findings, SectionKind kind);

// A short name of each kind, as tests and messages call it.
const char* section_name(SectionKind kind);

}  // namespace apsp::compare

/*
 * Builds a run's Findings once from settled Results and offers lookups and JSON over them.
 * build_findings computes the twin checks once and shares them with the twins and noise sections,
 * then appends one section per SectionKind in a fixed order. A section is appended even when it
 * has no tables or lines. find_section and find_table look up by kind, then by table name, and
 * return nullptr when nothing matches. findings_json writes every section the same generic way,
 * named by section_name.
 */
#include "tools/compare/present/findings.h"

namespace apsp::compare {

namespace {

Section runs_section(const Results& results) {
    Section section;
    section.kind = SectionKind::runs;
    // The runs table comes first and the networks table second within this section.
    section.tables.push_back(runs_table(results.records, results.networks));
    section.tables.push_back(networks_table(results));
    return section;
}

Section notes_section(const Results& results) {
    Section section;
    section.kind = SectionKind::notes;
    section.lines = run_notes(results.records, results.networks);
    return section;
}

Section families_section(const Results& results) {
    Section section;
    section.kind = SectionKind::families;
    section.families = family_findings(results);
    // The heading and tables are added only when some family qualified; there is one table per
    // family, in the order of section.families.
    if (!section.families.empty()) {
        section.lines.push_back(families_heading(results));
        for (const FamilyFindings& family : section.families) {
            section.tables.push_back(family_table(family));
        }
    }
    return section;
}

Section summary_section(const Results& results) {
    Section section;
    section.kind = SectionKind::summary;
    section.tables.push_back(time_table(results.records, results.networks));
    section.tables.push_back(work_table(results.records, results.networks));
    // The memory table is added only when it has rows.
    if (Table memory = memory_table(results.records, results.networks); !memory.rows.empty()) {
        section.tables.push_back(std::move(memory));
    }
    section.lines = summary_notes(results.records, results.networks);
    return section;
}

Section twins_section(const Results& results, const std::vector<TwinCheck>& twins) {
    Section section;
    section.kind = SectionKind::twins;
    // The section is appended even without twins, so find_section still finds it, just without
    // tables.
    if (!twins.empty()) {
        section.tables.push_back(twins_table(twins, results.networks));
    }
    return section;
}

Section noise_section(const Results& results, const std::vector<TwinCheck>& twins) {
    Section section;
    section.kind = SectionKind::noise;
    // The report is computed once and feeds both the noise table and the paragraph.
    const stats::NoiseReport report = noise_report(results, twins);
    section.tables.push_back(noise_table(report));
    if (std::string noise = noise_paragraph(results, twins, report); !noise.empty()) {
        section.lines.push_back(std::move(noise));
    }
    return section;
}

// The ratios of every record of the suite's programs, once.
Section baselines_section(const Results& results) {
    Section section;
    section.kind = SectionKind::baselines;
    // Without a baseline, the section has no tables and find_table for "ratios" returns nullptr.
    if (any_baseline(results.records)) {
        section.tables.push_back(ratios_table(program_ratios(results.records), results.networks));
        if (Table libraries = library_ratios_table(results.records, results.networks);
            !libraries.rows.empty()) {
            section.tables.push_back(std::move(libraries));
        }
    }
    return section;
}

Section growth_section(const Results& results) {
    Section section;
    section.kind = SectionKind::growth;
    for (const std::string& series : series_in(results.networks)) {
        // The growth entry is pushed first, and its table is built from section.growth.back(), so
        // each table matches its entry.
        section.growth.push_back({series, growth_of(series, results.records, results.networks)});
        section.tables.push_back(growth_table(series, section.growth.back().growth));
    }
    return section;
}

Section wrong_sums_section(const Results& results) {
    Section section;
    section.kind = SectionKind::wrong_sums;
    // The closing line is added only when some sum differs with no known reason.
    if (std::string line = wrong_sums_line(results.records, results.networks); !line.empty()) {
        section.lines.push_back(std::move(line));
    }
    return section;
}

Section campaign_section(const Results& results) {
    Section section;
    section.kind = SectionKind::campaign;
    section.lines = results.campaign_lines;
    return section;
}

}  // namespace

Findings build_findings(const Results& results) {
    Findings findings;
    // Computed once here, these checks are shared by the twins and noise sections.
    const std::vector<TwinCheck> twins = twin_checks(results.records);
    // This push order is the order of findings.sections, which every output follows.
    findings.sections.push_back(runs_section(results));
    findings.sections.push_back(notes_section(results));
    findings.sections.push_back(families_section(results));
    findings.sections.push_back(summary_section(results));
    findings.sections.push_back(twins_section(results, twins));
    findings.sections.push_back(noise_section(results, twins));
    findings.sections.push_back(baselines_section(results));
    findings.sections.push_back(growth_section(results));
    findings.sections.push_back(wrong_sums_section(results));
    findings.sections.push_back(campaign_section(results));
    return findings;
}

// A linear scan that returns the first section of the given kind.
const Section* find_section(const Findings& findings, SectionKind kind) {
    for (const Section& section : findings.sections) {
        if (section.kind == kind) {
            return &section;
        }
    }
    return nullptr;
}

const Table* find_table(const Findings& findings, SectionKind kind, std::string_view name) {
    const Section* section = find_section(findings, kind);
    // The section is found by kind, then the table by name through the overload on a vector of
    // tables.
    return section != nullptr ? find_table(section->tables, name) : nullptr;
}

Json findings_json(const Findings& findings) {
    Json sections = Json::array();
    for (const Section& section : findings.sections) {
        Json tables = Json::array();
        for (const Table& table : section.tables) {
            tables.push_back(table_json(table));
        }
        sections.push_back({{"section", section_name(section.kind)},
                            {"lines", section.lines},
                            {"tables", tables}});
    }
    return sections;
}

const char* section_name(SectionKind kind) {
    switch (kind) {
        case SectionKind::runs:
            return "runs";
        case SectionKind::notes:
            return "notes";
        case SectionKind::families:
            return "families";
        case SectionKind::summary:
            return "summary";
        case SectionKind::twins:
            return "twins";
        case SectionKind::noise:
            return "noise";
        case SectionKind::baselines:
            return "baselines";
        case SectionKind::growth:
            return "growth";
        case SectionKind::wrong_sums:
            return "wrong sums";
        case SectionKind::campaign:
            return "campaign";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

}  // namespace apsp::compare

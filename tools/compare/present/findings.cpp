#include "tools/compare/present/findings.h"

#include "tools/compare/model/catalogue.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

Section runs_section(const Results& results) {
    Section section;
    section.kind = SectionKind::runs;
    section.tables.push_back(runs_table(results.records, results.networks));
    return section;
}

Section notes_section(const Results& results) {
    Section section;
    section.kind = SectionKind::notes;
    section.lines = run_notes(results.records, results.networks);
    return section;
}

Section families_section(const Results& results, const std::vector<FamilyFindings>& families) {
    Section section;
    section.kind = SectionKind::families;
    if (!families.empty()) {
        section.lines.push_back(families_heading(results));
        for (const FamilyFindings& family : families) {
            section.tables.push_back(family_table(family));
        }
        section.families = families;
    }
    return section;
}

Section summary_section(const Results& results) {
    Section section;
    section.kind = SectionKind::summary;
    section.tables.push_back(
        {time_summary_rows(results.records, results.networks), time_summary_align});
    section.tables.push_back({work_summary_rows(results.records, results.networks), "l"});
    if (Rows memory = memory_summary_rows(results.records, results.networks); !memory.empty()) {
        section.memory_heading = memory_summary_heading(results.records, results.networks);
        section.tables.push_back({std::move(memory), "lrrr"});
    }
    section.lines = summary_notes(results.records, results.networks);
    return section;
}

Section twins_section(const Results& results, const std::vector<TwinCheck>& twins) {
    Section section;
    section.kind = SectionKind::twins;
    if (!twins.empty()) {
        section.tables.push_back(twins_table(twins, results.networks));
    }
    return section;
}

Section noise_section(const Results& results, const std::vector<TwinCheck>& twins) {
    Section section;
    section.kind = SectionKind::noise;
    if (std::string noise = noise_paragraph(results, twins); !noise.empty()) {
        section.lines.push_back(std::move(noise));
    }
    return section;
}

Section baselines_section(const Findings& findings) {
    Section section;
    section.kind = SectionKind::baselines;
    if (!findings.ratios.rows.empty()) {
        section.tables.push_back(findings.ratios);
        if (findings.library_ratios.rows.size() > 1) {
            section.tables.push_back(findings.library_ratios);
        }
    }
    return section;
}

Section growth_section(const Results& results) {
    Section section;
    section.kind = SectionKind::growth;
    for (const std::string& series : series_in(results.networks)) {
        section.growth.push_back({series, growth_of(series, results.records, results.networks)});
    }
    return section;
}

Section wrong_sums_section(const Results& results) {
    Section section;
    section.kind = SectionKind::wrong_sums;
    if (std::string line = wrong_sums_line(results.records, results.networks); !line.empty()) {
        section.lines.push_back(std::move(line));
    }
    return section;
}

// The ratios of every record of the nine, once: the ratios' tables and each CSV row's cells.
void take_ratios(const Results& results, Findings& findings) {
    const std::vector<ProgramRatios> ratios = program_ratios(results.records);
    std::size_t next = 0;
    for (const RunRecord& record : results.records) {
        const bool has = next < ratios.size() && ratios[next].network == record.network &&
                         ratios[next].program == record.program;
        findings.csv_ratio_cells.push_back(ratio_csv_cells(has ? &ratios[next] : nullptr));
        next += has ? 1 : 0;
    }
    if (any_baseline(results.records)) {
        findings.ratios = ratios_table(ratios, results.networks);
        findings.library_ratios = library_ratios_table(results.records, results.networks);
    }
}

}  // namespace

Findings build_findings(const Results& results, bool summary) {
    Findings findings;
    findings.twins = twin_checks(results.records);
    take_ratios(results, findings);
    findings.families = family_findings(results);
    findings.sections.push_back(runs_section(results));
    findings.sections.push_back(notes_section(results));
    if (summary) {
        findings.sections.push_back(families_section(results, findings.families));
        findings.sections.push_back(summary_section(results));
    }
    findings.sections.push_back(twins_section(results, findings.twins));
    findings.sections.push_back(noise_section(results, findings.twins));
    findings.sections.push_back(baselines_section(findings));
    findings.sections.push_back(growth_section(results));
    findings.sections.push_back(wrong_sums_section(results));
    Section campaign;
    campaign.kind = SectionKind::campaign;
    campaign.lines = results.campaign_lines;
    findings.sections.push_back(std::move(campaign));
    return findings;
}

const Section* find_section(const Findings& findings, SectionKind kind) {
    for (const Section& section : findings.sections) {
        if (section.kind == kind) {
            return &section;
        }
    }
    return nullptr;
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
    return "?";
}

}  // namespace apsp::compare

// The findings of a saved run, rendered: the same results file gives the same terminal text,
// report.md, report.html, CSV and JSON bytes every time (the golden files under
// tests/tools/findings/expected/), the three readable outputs show the same sections in the
// same order, and a program whose sum is wrong is marked everywhere and never named fastest.
//
// APSP_UPDATE_GOLDEN=1 rewrites the golden files from the current build; review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/findings.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

const fs::path findings_dir = fs::path(APSP_SOURCE_DIR) / "tests/tools/findings";

// `text` with every occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct Rendered {
    std::string terminal;
    std::string report_md;
    std::string report_html;
    std::string csv;
    std::string json;
    int status = -1;
};

// `merge FILE` with every output asked for, in a scratch folder. gnuplot is named but absent,
// so that the report says "No plots" instead of carrying a drawing whose bytes depend on the
// installed gnuplot. The terminal's "Report written to" line names the scratch folder, which
// differs per run: it reads TMP instead.
Rendered render_saved(const fs::path& saved) {
    const TempDir dir;
    fs::copy_file(saved, dir.path() / "saved.json");
    const auto result = run_tool(compare_exe,
                                 {"merge", "saved.json", "--csv", "run.csv", "--json", "run.json",
                                  "--report", "report", "--gnuplot", "./no-gnuplot-here"},
                                 dir.path());
    Rendered rendered;
    rendered.status = result.exit_status;
    rendered.terminal = replaced(result.out, dir.path().string(), "TMP");
    rendered.report_md = read_file(dir.path() / "report/report.md");
    rendered.report_html = read_file(dir.path() / "report/report.html");
    rendered.csv = read_file(dir.path() / "run.csv");
    rendered.json = read_file(dir.path() / "run.json");
    return rendered;
}

TEST(Findings, SavedRunRendersToTheGoldenBytes) {
    const Rendered rendered = render_saved(findings_dir / "saved-run.json");
    EXPECT_EQ(rendered.status, 1);  // a failed run and a wrong sum
    const bool update = std::getenv("APSP_UPDATE_GOLDEN") != nullptr;
    const struct {
        const char* file;
        const std::string& bytes;
    } outputs[] = {
        {"terminal.txt", rendered.terminal},   {"report.md", rendered.report_md},
        {"report.html", rendered.report_html}, {"run.csv", rendered.csv},
        {"run.json", rendered.json},
    };
    for (const auto& output : outputs) {
        const fs::path golden = findings_dir / "expected" / output.file;
        if (update) {
            fs::create_directories(golden.parent_path());
            std::ofstream(golden, std::ios::binary) << output.bytes;
        }
        EXPECT_EQ(output.bytes, read_file(golden)) << output.file << " differs from " << golden;
    }
}

// The renderers format whatever columns a table has: a column added to the table of every run
// (each cell's coefficient of variation, a number the summary holds) shows in every output
// that shows the table, with its title and its values, and the JSON carries it as numbers.
TEST(Findings, AColumnAddedToATableShowsInEveryOutput) {
    compare::Results saved = compare::results_from_text(read_file(findings_dir / "saved-run.json"));
    compare::settle_results(saved);
    compare::Findings findings = compare::build_findings(saved);
    compare::Table* every_run_table = nullptr;
    for (compare::Section& section : findings.sections) {
        for (compare::Table& table : section.tables) {
            every_run_table = table.name == "runs" ? &table : every_run_table;
        }
    }
    ASSERT_NE(every_run_table, nullptr);
    compare::Table& table = *every_run_table;
    table.columns.push_back(compare::column("cv", "spread (cv)", compare::Form::ratio));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const compare::RunRecord& record = saved.records[r];
        table.rows[r].push_back(record.summary.timing
                                    ? compare::number_cell(record.summary.timing->cv)
                                    : compare::text_cell("-"));
    }
    const std::string first = compare::cell_text(table.columns.back(), table.rows[0].back());

    TempDir dir;
    compare::ResultOutputs outputs;
    outputs.summary = true;
    outputs.files.json = (dir.path() / "run.json").string();
    outputs.files.markdown = (dir.path() / "run.md").string();
    outputs.report.folder = (dir.path() / "report").string();
    outputs.report.gnuplot = "./no-gnuplot-here";
    std::ostringstream warnings;
    const compare::Document document(saved, findings, outputs, nullptr, warnings);
    std::map<std::string, std::string> output;
    std::vector<compare::Rendered> rendered;
    for (const compare::Exporter& exporter : compare::exporters()) {
        exporter.render(document, rendered);
    }
    for (const compare::Rendered& r : rendered) {
        output[fs::path(r.target).filename().string()] = r.bytes;
    }
    for (const char* name : {"", "run.md", "report.md", "report.html"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(output.count(name), 1u);
        EXPECT_NE(output[name].find("spread (cv)"), std::string::npos);
        EXPECT_NE(output[name].find(first), std::string::npos);
    }
    const compare::Json json = compare::Json::parse(output.at("run.json"));
    const compare::Json& every_run = json.at("sections").at(0).at("tables").at(0);
    EXPECT_EQ(every_run.at("name"), "runs");
    EXPECT_EQ(every_run.at("columns").back().at("key"), "cv");
    EXPECT_TRUE(every_run.at("rows").at(0).back().is_number());
}

// A run of one family over three instances (the study's networks carry family, size and
// instance), two programs: the findings per family lead its summary.
compare::Results families_run() {
    compare::Results results;
    for (int instance = 1; instance <= 3; ++instance) {
        compare::Network network;
        network.label = "road-n16-i" + std::to_string(instance);
        network.path = network.label + ".gr";
        network.facts.n = 16;
        network.facts.m = 48;
        network.family = "road";
        network.size = 16;
        network.instance = std::to_string(instance);
        results.networks.push_back(network);
        const double level = 1 + 0.1 * instance;
        for (const auto& [program, factor] : {std::pair{"spheap", 1.0}, std::pair{"bf", 1.5}}) {
            compare::RunRecord record;
            record.network = results.networks.size() - 1;
            record.program = program;
            record.iterations = 10;
            record.sum = 100;
            record.samples = samples_of(
                {0.010 * level * factor, 0.0101 * level * factor, 0.0102 * level * factor});
            results.records.push_back(record);
        }
    }
    return results;
}

// The terminal, report.md and report.html show the findings' sections in the findings' order:
// each section's first words in each output, found one after the other, over two fixtures
// that between them show every section.
TEST(Findings, ReadableOutputsShowTheSectionsInOneOrder) {
    using compare::SectionKind;
    const struct {
        SectionKind kind;
        const char* terminal;
        const char* markdown;
        const char* html;
    } starts[] = {
        {SectionKind::runs, "network ", "## Networks", "<h2>Networks</h2>"},
        {SectionKind::families, "Findings per family: each program", "## Findings per family",
         "<h2>Findings per family</h2>"},
        {SectionKind::summary, "Time per iteration as a multiple", "## Summary",
         "<h2>Summary</h2>"},
        {SectionKind::twins, "Twins, the same computation", "## Twins", "<h2>Twins</h2>"},
        {SectionKind::noise, "The machine was noisy", "The machine was noisy",
         "The machine was noisy"},
        {SectionKind::baselines, "Seconds per iteration as a ratio", "## Ratios",
         "<h2>Ratios</h2>"},
        {SectionKind::growth, "Growth exponents k over grid", "## Growth over grid",
         "<h2>Growth over grid</h2>"},
        {SectionKind::wrong_sums, "WRONG SUM, a sum", "**WRONG SUM, a sum",
         "<strong>WRONG SUM, a sum"},
    };
    TempDir dir;
    const fs::path families = dir.write("families.json", compare::results_text(families_run()));
    std::set<SectionKind> shown;
    for (const fs::path& fixture : {findings_dir / "saved-run.json", families}) {
        SCOPED_TRACE(fixture.string());
        compare::Results saved = compare::results_from_text(read_file(fixture));
        compare::settle_results(saved);
        const compare::Findings findings = compare::build_findings(saved);
        const Rendered rendered = render_saved(fixture);
        std::size_t at[3] = {0, 0, 0};
        const std::string* outputs[3] = {&rendered.terminal, &rendered.report_md,
                                         &rendered.report_html};
        for (const compare::Section& section : findings.sections) {
            // Nothing to show: no line, no table but the noise figures (the JSON's alone).
            if (section.lines.empty() &&
                (section.tables.empty() || section.kind == SectionKind::noise)) {
                continue;
            }
            for (const auto& start : starts) {
                if (start.kind != section.kind) {
                    continue;
                }
                shown.insert(section.kind);
                const char* words[3] = {start.terminal, start.markdown, start.html};
                for (int output = 0; output < 3; ++output) {
                    const std::size_t found = outputs[output]->find(words[output], at[output]);
                    EXPECT_NE(found, std::string::npos)
                        << compare::section_name(section.kind)
                        << " missing or out of order in output " << output
                        << " (terminal, report.md, report.html)";
                    at[output] = found == std::string::npos ? at[output] : found + 1;
                }
            }
        }
    }
    EXPECT_EQ(shown.size(), std::size(starts));  // the fixtures show every section the table names
}

// A sum that differs with no known reason is never fastest nor a reference, and is named in
// one closing line; a clean cell below the clock leaves no program fastest on its network.
TEST(Findings, WrongSumsAndCellsBelowTheClockNameNoFastest) {
    struct Cell {
        const char* program;
        std::int32_t sum;
        std::vector<double> seconds;  // over 10 iterations
    };
    const std::vector<double> slow = {0.020, 0.021, 0.022};
    const std::vector<double> slower = {0.030, 0.031, 0.032};
    const std::vector<double> tiny = {0.001, 0.001, 0.001};
    const struct {
        const char* name;
        std::vector<Cell> cells;
        std::string fastest;
        std::string wrong_cell;    // how the wrong program's summary cell ends, "" when none
        std::string closing_line;  // a part of it, "" when there is none
        std::string note;          // a part of the summary's note, "" when none
    } cases[] = {
        {"a wrong sum with the least time",
         {{"spheap", 10, slow}, {"pape", 10, slower}, {"bf", -1, tiny}},
         "spheap",
         " WRONG SUM",
         "chain.gr bf (NO: differs from 10 with no known reason)",
         ""},
        {"a wrong sum below the clock",
         {{"spheap", 10, slow}, {"pape", 10, slower}, {"bf", -1, {0, 0, 0}}},
         "spheap",
         "WRONG SUM",
         "chain.gr bf",
         ""},
        {"a clean cell below the clock",
         {{"spheap", 10, slow}, {"pape", 10, slower}, {"bf", 10, {0, 0, 0}}},
         "-",
         "",
         "",
         "chain.gr: no program is named fastest, since bf read <clock"},
        {"every sum agrees",
         {{"spheap", 10, slow}, {"pape", 10, slower}, {"bf", 10, tiny}},
         "bf",
         "",
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compare::Results results;
        compare::Network network;
        network.label = "chain.gr";
        network.facts.n = 4;
        network.facts.m = 4;
        results.networks = {network};
        for (const Cell& cell : c.cells) {
            compare::RunRecord record;
            record.program = cell.program;
            record.iterations = 10;
            record.sum = cell.sum;
            record.samples = samples_of(cell.seconds);
            results.records.push_back(record);
        }
        compare::settle_results(results);
        const compare::Findings findings = compare::build_findings(results);
        const compare::Section* summary =
            compare::find_section(findings, compare::SectionKind::summary);
        ASSERT_NE(summary, nullptr);
        const compare::Table& time = *compare::find_table(summary->tables, "time");
        EXPECT_EQ(shown(time, 0, "fastest"), c.fastest);
        EXPECT_TRUE(shown(time, 0, "program:bf").ends_with(c.wrong_cell))
            << shown(time, 0, "program:bf");
        const std::vector<std::string>& closing =
            compare::find_section(findings, compare::SectionKind::wrong_sums)->lines;
        if (c.closing_line.empty()) {
            EXPECT_TRUE(closing.empty());
        } else {
            ASSERT_EQ(closing.size(), 1u);
            EXPECT_NE(closing[0].find(c.closing_line), std::string::npos) << closing[0];
        }
        const std::string notes = summary->lines.empty() ? "" : summary->lines[0];
        EXPECT_EQ(notes.find(c.note) != std::string::npos, true) << notes;
        EXPECT_EQ(summary->lines.empty(), c.note.empty());
    }
}

}  // namespace
}  // namespace apsp::tool_tests

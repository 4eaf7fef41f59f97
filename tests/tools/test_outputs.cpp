// Every output reads the one summary of each cell: a record holding a reading of 0 among
// others is below the clock's resolution in the text table, the CSV, the JSON and the plot
// data alike, and a timed cell shows the same median in all of them. Each output is one row
// of the table below: a new output is one more row.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/plots.h"
#include "tools/compare/present/views.h"

namespace apsp::tool_tests {
namespace {

using compare::Outcome;
using compare::Results;
using compare::RunRecord;

// What an output says of a cell's median: "below resolution", or the number in three
// significant digits (as the text table shows it).
const std::string below = "below resolution";

std::string three_digits(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

// One network; bf timed on every sample, spheap with a reading of 0 among two timed ones,
// fwg with a single reading of 0.
Results zero_reading_fixture() {
    Results results;
    compare::Network network;
    network.label = "chain.gr";
    network.path = "chain.gr";
    network.facts.n = 4;
    network.facts.m = 4;
    results.networks = {network};
    const auto record = [](const std::string& program, std::int32_t iterations,
                           const std::vector<double>& seconds) {
        RunRecord r;
        r.program = program;
        r.iterations = iterations;
        r.sum = 10;
        r.samples = samples_of(seconds);
        return r;
    };
    results.records = {record("bf", 10, {0.011, 0.010, 0.012}),
                       record("spheap", 1, {0.002, 0, 0.003}), record("fwg", 1, {0})};
    compare::settle_results(results);  // judged, then each cell summarized: the modes' tail
    return results;
}

using CellsByProgram = std::map<std::string, std::string>;

// The text table of every run: its s/iteration column ("<0.001" below resolution).
CellsByProgram from_text_table(const Results& results) {
    const compare::Table table = table_of(results, compare::SectionKind::runs, "runs");
    CellsByProgram cells;
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const std::string seconds = shown(table, row, "seconds_per_iteration");
        cells[shown(table, row, "program")] =
            seconds.starts_with("<") ? below : three_digits(std::stod(seconds));
    }
    return cells;
}

// The CSV file as the exporters write it.
std::string csv_of(const Results& results) {
    compare::ResultOutputs outputs;
    outputs.files.csv = "run.csv";
    return render(results, outputs).at("run.csv");
}

// The CSV: the median column of each cell's rows (empty below resolution); every row of a
// cell says the same.
CellsByProgram from_csv(const Results& results) {
    const std::vector<std::string> lines = lines_of(csv_of(results));
    const auto fields = [](const std::string& line) {
        std::vector<std::string> parts;
        std::istringstream in(line);
        for (std::string part; std::getline(in, part, ',');) {
            parts.push_back(part);
        }
        parts.resize(30);
        return parts;
    };
    const std::vector<std::string> header = fields(lines.at(0));
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    CellsByProgram cells;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = fields(lines[i]);
        const std::string& median = row.at(column("median_seconds_per_iteration"));
        const std::string value = median.empty() ? below : three_digits(std::stod(median));
        const std::string& program = row.at(column("program"));
        EXPECT_TRUE(!cells.contains(program) || cells[program] == value) << lines[i];
        cells[program] = value;
    }
    return cells;
}

// The JSON document: median_seconds_per_iteration (null below resolution).
CellsByProgram from_json(const Results& results) {
    compare::ResultOutputs outputs;
    outputs.files.json = "run.json";
    const compare::Json document = compare::Json::parse(render(results, outputs).at("run.json"));
    CellsByProgram cells;
    for (const compare::Json& run : document.at("runs")) {
        const compare::Json& median = run.at("median_seconds_per_iteration");
        cells[run.at("program").get<std::string>()] =
            median.is_null() ? below : three_digits(median.get<double>());
    }
    return cells;
}

// The time plot's data: per program a median and its interval, "- - -" below resolution.
CellsByProgram from_plot_data(const Results& results) {
    const compare::Plot plot = compare::time_bar_plot(results);
    const std::vector<std::string> programs = compare::programs_of(results.records);
    std::istringstream line(lines_of(plot.data.at(0).second).at(0));
    std::string label;
    line >> label;
    CellsByProgram cells;
    for (const std::string& program : programs) {
        std::string value, low, high;
        line >> value >> low >> high;
        cells[program] = value == "-" ? below : three_digits(std::stod(value));
    }
    return cells;
}

TEST(Outputs, EveryOutputShowsTheCellsOneSummary) {
    const Results results = zero_reading_fixture();
    const CellsByProgram expected = {
        {"bf", "0.0011"},  // the median of 0.011, 0.010, 0.012 over 10 iterations
        {"spheap", below},
        {"fwg", below},
    };
    struct Output {
        const char* name;
        CellsByProgram (*cells)(const Results&);
    };
    const Output outputs[] = {
        {"text table", from_text_table},
        {"CSV", from_csv},
        {"JSON", from_json},
        {"plot data", from_plot_data},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        EXPECT_EQ(output.cells(results), expected);
    }
}

// The reading of 0 itself has no seconds per iteration in the files; the others keep theirs,
// and no ratio or tie is drawn from the cell.
// Text cells that a spreadsheet would take for formulas are written as text; numbers, and
// names that read as plain numbers, stay as they are.
TEST(Outputs, CsvTextCellsNeverReadAsFormulas) {
    const struct {
        const char* label;
        const char* cell;  // how the CSV row begins
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0,"},
        {"-A1-B1", "'-A1-B1,"},
        {"@SUM(A1)", "'@SUM(A1),"},
        {"\tx", "'\tx,"},
        {"-1", "-1,"},
        {"+2.5", "+2.5,"},
        {"net-1.gr", "net-1.gr,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Results results = zero_reading_fixture();
        results.networks[0].label = c.label;
        results.networks[0].path = "p.gr";
        const std::string row = lines_of(csv_of(results)).at(1);
        EXPECT_TRUE(row.starts_with(std::string(c.cell) + "p.gr,4,4,bf,ok,")) << row;
    }
}

TEST(Outputs, AReadingOfZeroHasNoValueOfItsOwn) {
    const Results results = zero_reading_fixture();
    const compare::Json document = compare::Json::parse(compare::results_text(results));
    const compare::Json& spheap = document.at("runs").at(1);
    ASSERT_EQ(spheap.at("program"), "spheap");
    EXPECT_EQ(spheap.at("seconds_per_iteration"), compare::Json::parse("[0.002, null, 0.003]"));
    EXPECT_TRUE(spheap.at("interval_95").is_null());

    const std::vector<std::string> lines = lines_of(csv_of(results));
    // Header, three rows of bf, then spheap's second sample: seconds 0, no value per iteration.
    EXPECT_NE(lines.at(5).find(",2,1,10,0,,"), std::string::npos) << lines.at(5);

    const compare::Table time = table_of(results, compare::SectionKind::summary, "time");
    // Cells below the clock may be faster than bf: no program is named fastest, bf shows its
    // seconds per iteration instead of a multiple.
    EXPECT_EQ(shown(time, 0, "fastest"), "-");
    EXPECT_EQ(shown(time, 0, "program:bf"), "0.0011");
    EXPECT_EQ(shown(time, 0, "program:spheap"), "<clock");
    EXPECT_EQ(shown(time, 0, "program:fwg"), "<clock");
}

}  // namespace
}  // namespace apsp::tool_tests

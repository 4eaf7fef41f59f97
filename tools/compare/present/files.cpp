// The files a run's records are written to besides the terminal: every run as CSV, the
// results document as JSON (model/schema.h) with every section of the findings, the tables as
// Markdown; diff's verdicts as JSON.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string_view>

#include "tools/compare/model/schema.h"
#include "tools/compare/present/diff.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/present/families.h"
#include "tools/compare/present/findings.h"
#include "tools/compare/present/format.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

// A text cell (a label, a path, a program's name, a verdict): quoted when it holds a comma, a
// quote or a line break, and prefixed with ' when it begins like a spreadsheet formula (=, +,
// -, @, a tab or a carriage return) unless it is a plain number such as -1.
std::string csv_field(const std::string& text) {
    std::string cell = text;
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
        double value = 0;
        const char* begin = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop != end || (*begin == '-' && begin != text.data())) {
            cell = "'" + text;
        }
    }
    if (cell.find_first_of(",\"\n\r") == std::string::npos) {
        return cell;
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// The ratio columns of the CSV: their names, and per record its cells from the findings'
// table of ratios, whose rows follow the records of the suite's programs in their order (empty
// for a record without ratios).
const char* const ratio_csv_header =
    "fastest_library,ratio_to_fastest_library,plain_port,ratio_to_plain_port,"
    "ratio_to_fastest_library_low,ratio_to_fastest_library_high,ratio_to_plain_port_low,"
    "ratio_to_plain_port_high";

std::vector<std::string> ratio_csv_cells(const Results& results, const Findings& findings) {
    std::vector<std::string> cells(results.records.size(), ",,,,,,,");
    const Table* ratios = find_table(findings, SectionKind::baselines, "ratios");
    if (ratios == nullptr) {
        return cells;
    }
    const auto at = [ratios](std::string_view key) { return column_index(*ratios, key); };
    const std::size_t network = at("network");
    const std::size_t program = at("program");
    const std::size_t library = at("fastest_library");
    const std::size_t to_library = at("ratio_to_fastest_library");
    const std::size_t plain = at("plain_port");
    const std::size_t to_plain = at("ratio_to_plain_port");
    const auto number = [](const std::optional<double>& value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", value.value_or(0));
        return value ? std::string(buffer) : std::string();
    };
    const auto bound = [&number](const Cell& ratio, bool high) {
        return ratio.value && ratio.interval
                   ? number(high ? ratio.interval->high : ratio.interval->low)
                   : std::string();
    };
    std::size_t next = 0;
    for (std::size_t r = 0; r < results.records.size() && next < ratios->rows.size(); ++r) {
        const RunRecord& record = results.records[r];
        const std::vector<Cell>& row = ratios->rows[next];
        if (row[network].text != results.networks[record.network].label ||
            row[program].text != record.program) {
            continue;
        }
        ++next;
        const Cell& a = row[to_library];
        const Cell& b = row[to_plain];
        cells[r] = (a.value ? row[library].text : "") + "," + number(a.value) + "," +
                   (b.value ? row[plain].text : "") + "," + number(b.value) + "," +
                   bound(a, false) + "," + bound(a, true) + "," + bound(b, false) + "," +
                   bound(b, true);
    }
    return cells;
}

void write_csv(std::ostream& out, const Results& results, const Findings& findings) {
    const std::vector<RunRecord>& records = results.records;
    const std::vector<Network>& networks = results.networks;
    const std::vector<std::string> ratio_cells = ratio_csv_cells(results, findings);
    // A campaign's samples name the node that took them, in a last column.
    const bool nodes = std::any_of(records.begin(), records.end(),
                                   [](const RunRecord& r) { return !r.sample_nodes.empty(); });
    out << "network,path,n,m,program,outcome,repeat,iterations,sum,seconds,"
           "seconds_per_iteration,work_per_iteration,child_seconds,wall_seconds,peak_memory_bytes,"
           "median_seconds_per_iteration,interval_low,interval_high,agrees,"
        << ratio_csv_header << (nodes ? ",node" : "") << "\n";
    for (std::size_t index = 0; index < records.size(); ++index) {
        const RunRecord& record = records[index];
        const Network& network = networks[record.network];
        const std::string head = csv_field(network.label) + "," + csv_field(network.path) + "," +
                                 std::to_string(network.facts.n) + "," +
                                 std::to_string(network.facts.m) + "," + csv_field(record.program) +
                                 "," + outcome_name(record.outcome) + ",";
        const std::string ratios =
            std::string(",") + csv_field(record.agreement) + "," + ratio_cells.at(index);
        if (record.outcome != Outcome::ok) {
            out << head << ",,,,,,,,,,,," << ratios.substr(1) << (nodes ? "," : "") << "\n";
            continue;
        }
        // The cell's median and its 95 % interval, per iteration, on each of its rows; empty
        // for a cell below the clock's resolution.
        const stats::CellSummary& summary = record.summary;
        std::string cell = ",,";
        if (summary.timing) {
            cell = number_text(summary.timing->median) + "," +
                   number_text(summary.timing->interval.low) + "," +
                   number_text(summary.timing->interval.high);
        }
        const auto measured = [](double value) {
            return value >= 0 ? number_text(value) : std::string();
        };
        for (std::size_t r = 0; r < record.samples.size(); ++r) {
            const Sample& sample = record.samples[r];
            // Empty for a reading below the clock's resolution.
            std::string per_iteration;
            if (r < summary.per_iteration.size() && summary.per_iteration[r].has_value()) {
                per_iteration = number_text(summary.per_iteration[r].value());
            }
            out << head << r + 1 << ',' << record.iterations << ',' << record.sum << ','
                << number_text(sample.seconds) << ',' << per_iteration << ','
                << (record.work_per_iteration ? std::to_string(*record.work_per_iteration) : "")
                << ',' << measured(sample.child_seconds) << ',' << measured(sample.wall_seconds)
                << ',' << (sample.peak_bytes >= 0 ? std::to_string(sample.peak_bytes) : "") << ','
                << cell << ratios;
            if (nodes) {
                out << ','
                    << (r < record.sample_nodes.size() ? csv_field(record.sample_nodes[r]) : "");
            }
            out << '\n';
        }
    }
}

// The results, and the findings beside them: derived, recorded for a reader, not read back.
void write_json(std::ostream& out, const Results& results, const Findings& findings) {
    Json document = results_json(results);
    const Section* families = find_section(findings, SectionKind::families);
    if (families != nullptr && !families->families.empty()) {
        document["findings"] = families_json(families->families);
    }
    document["sections"] = findings_json(findings);
    out << dump(document, 2) << "\n";
}

// The table of every run and, when a baseline ran, the ratios.
void write_markdown(std::ostream& out, const Findings& findings) {
    print_markdown_table(out, *find_table(findings, SectionKind::runs, "runs"));
    for (const char* name : {"ratios", "library ratios"}) {
        if (const Table* table = find_table(findings, SectionKind::baselines, name)) {
            out << '\n' << table->heading << ":\n\n";
            print_markdown_table(out, *table);
        }
    }
}

}  // namespace

std::vector<std::string> file_targets(const ResultOutputs& outputs) {
    return {outputs.files.csv, outputs.files.json, outputs.files.markdown};
}

namespace {

void render_file(const std::string& target, std::vector<Rendered>& rendered,
                 const std::function<void(std::ostream&)>& write) {
    if (target.empty()) {
        return;
    }
    std::ostringstream text;
    write(text);
    rendered.push_back({target, text.str()});
}

}  // namespace

void render_csv(const Document& document, std::vector<Rendered>& rendered) {
    render_file(document.diff ? "" : document.outputs.files.csv, rendered,
                [&](std::ostream& out) { write_csv(out, document.results, document.findings); });
}

void render_json(const Document& document, std::vector<Rendered>& rendered) {
    render_file(document.outputs.files.json, rendered, [&](std::ostream& out) {
        if (document.diff != nullptr) {
            out << dump(diff_json(*document.diff), 2) << "\n";
        } else {
            write_json(out, document.results, document.findings);
        }
    });
}

void render_markdown(const Document& document, std::vector<Rendered>& rendered) {
    render_file(document.diff ? "" : document.outputs.files.markdown, rendered,
                [&](std::ostream& out) { write_markdown(out, document.findings); });
}

}  // namespace apsp::compare

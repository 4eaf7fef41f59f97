// The files a run's records are written to besides the terminal: every run as CSV, the
// results document as JSON (model/schema.h), the tables as Markdown.
#include <algorithm>
#include <charconv>
#include <functional>
#include <sstream>
#include <string_view>

#include "tools/compare/model/schema.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/present/families.h"
#include "tools/compare/present/format.h"
#include "tools/compare/present/views.h"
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

}  // namespace

void write_csv(std::ostream& out, const std::vector<RunRecord>& records,
               const std::vector<Network>& networks) {
    Results results;
    results.records = records;
    results.networks = networks;
    write_csv(out, records, networks, build_findings(results, false).csv_ratio_cells);
}

void write_csv(std::ostream& out, const std::vector<RunRecord>& records,
               const std::vector<Network>& networks, const std::vector<std::string>& ratio_cells) {
    // A campaign's samples name the node that took them, in a last column.
    const bool nodes = std::any_of(records.begin(), records.end(),
                                   [](const RunRecord& r) { return !r.sample_nodes.empty(); });
    out << "network,path,n,m,program,outcome,repeat,iterations,sum,seconds,"
           "seconds_per_iteration,work_per_iteration,child_seconds,wall_seconds,peak_memory_bytes,"
           "median_seconds_per_iteration,interval_low,interval_high,agrees,"
        << ratio_csv_header() << (nodes ? ",node" : "") << "\n";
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

void write_json(std::ostream& out, const Results& results) {
    write_json(out, results, build_findings(results, false).families);
}

void write_json(std::ostream& out, const Results& results,
                const std::vector<FamilyFindings>& families) {
    if (families.empty()) {
        out << results_text(results);
        return;
    }
    // The findings are derived: recorded for a reader, not read back.
    Json document = results_json(results);
    document["findings"] = families_json(families);
    out << dump(document, 2) << "\n";
}

void write_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                    const std::vector<Network>& networks) {
    Results results;
    results.records = records;
    results.networks = networks;
    write_markdown(out, build_findings(results, false));
}

void write_markdown(std::ostream& out, const Findings& findings) {
    const Table& runs = find_section(findings, SectionKind::runs)->tables.at(0);
    print_markdown_table(out, runs.rows, runs.align);
    if (!findings.ratios.rows.empty()) {
        const Table& ratios = findings.ratios;
        out << '\n' << ratios_heading << ":\n\n";
        print_markdown_table(out, ratios.rows, ratios.align);
        const Table& libraries = findings.library_ratios;
        if (libraries.rows.size() > 1) {
            out << '\n' << library_ratios_heading << ":\n\n";
            print_markdown_table(out, libraries.rows, libraries.align);
        }
    }
}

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
    const Results& results = document.results;
    render_file(document.diff ? "" : document.outputs.files.csv, rendered, [&](std::ostream& out) {
        write_csv(out, results.records, results.networks, document.findings.csv_ratio_cells);
    });
}

void render_json(const Document& document, std::vector<Rendered>& rendered) {
    render_file(document.diff ? "" : document.outputs.files.json, rendered, [&](std::ostream& out) {
        write_json(out, document.results, document.findings.families);
    });
}

void render_markdown(const Document& document, std::vector<Rendered>& rendered) {
    render_file(document.diff ? "" : document.outputs.files.markdown, rendered,
                [&](std::ostream& out) { write_markdown(out, document.findings); });
}

}  // namespace apsp::compare

// Helpers of the tool tests: scratch folders, small networks, fake programs, and the paths
// of the built programs and tools.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/reader.h"
#include "tests/test_support.h"
#include "tools/compare/model/results.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/present/findings.h"
#include "tools/compare/run/process.h"

namespace apsp::tool_tests {

// Set by tests/tools/CMakeLists.txt.
inline const std::filesystem::path bin_dir = APSP_BIN_DIR;
inline const std::string gen_exe = APSP_GEN;
inline const std::string compare_exe = APSP_COMPARE;

// The worked example: sum 10 in every program.
inline const std::string chain_network = "c chain\np sp 4 4\na 1 2 1\na 1 3 5\na 2 3 1\na 3 4 1\n";

using apsp::testing::read_file;
using apsp::testing::TempDir;

// A shell script in `dir` that stands in for a program.
inline std::filesystem::path write_script(const TempDir& dir, const std::string& name,
                                          const std::string& body) {
    const auto file = dir.write(name, "#!/bin/sh\n" + body + "\n");
    chmod(file.c_str(), 0755);
    return file;
}

// A link in `dir` to one of the real programs, so a folder can mix real and fake ones.
inline void link_program(const TempDir& dir, const std::string& name) {
    std::filesystem::create_symlink(bin_dir / name, dir.path() / name);
}

// What the outputs of settled results read, through the findings and the real exporters: the
// terminal's text under "", every file asked for in `outputs` under its name. Nothing is
// written; the report's plots are not drawn (no report folder is asked for).
inline std::map<std::string, std::string> render(const compare::Results& results,
                                                 const compare::ResultOutputs& outputs = {}) {
    const compare::Findings findings = compare::build_findings(results);
    std::ostringstream warnings;
    const compare::Document document(results, findings, outputs, nullptr, warnings);
    std::vector<compare::Rendered> rendered;
    for (const compare::Exporter& exporter : compare::exporters()) {
        exporter.render(document, rendered);
    }
    std::map<std::string, std::string> by_target;
    for (compare::Rendered& output : rendered) {
        by_target[output.target] += output.bytes;
    }
    return by_target;
}

// The text a findings' table shows in its row `row` (0: the first below the header) and its
// column of `key`.
inline std::string shown(const compare::Table& table, std::size_t row, std::string_view key) {
    const std::size_t column = compare::column_index(table, key);
    return compare::cell_text(table.columns.at(column), table.rows.at(row).at(column));
}

// The table `name` of the findings of settled results.
inline compare::Table table_of(const compare::Results& results, compare::SectionKind kind,
                               std::string_view name) {
    const compare::Findings findings = compare::build_findings(results);
    const compare::Table* table = compare::find_table(findings, kind, name);
    return table != nullptr ? *table : compare::Table{};
}

// Samples of these processor seconds, the operating system's view not measured.
inline std::vector<compare::Sample> samples_of(const std::vector<double>& seconds) {
    std::vector<compare::Sample> samples;
    for (const double s : seconds) {
        samples.push_back({s, -1, -1});
    }
    return samples;
}

// Each sample's processor seconds.
inline std::vector<double> seconds_of(const compare::RunRecord& record) {
    std::vector<double> seconds;
    for (const compare::Sample& sample : record.samples) {
        seconds.push_back(sample.seconds);
    }
    return seconds;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Whether process `pid` has installed a handler for signal `s` (its SigCgt mask in /proc): a
// test that stops a tool at work waits for this, not for a fixed time, so a slow start on a
// busy machine cannot meet the signal's default action.
inline bool catches_signal(int pid, int s) {
    for (const std::string& line :
         lines_of(read_file("/proc/" + std::to_string(pid) + "/status"))) {
        if (line.starts_with("SigCgt:")) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (s - 1) & 1) != 0;
        }
    }
    return false;
}

// The text up to its first blank line: a table without what may follow it (a paragraph on a
// noisy machine, the summary).
inline std::string before_blank_line(const std::string& text) {
    const std::size_t end = text.find("\n\n");
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

// A generated network read back with the suite's reader.
struct ReadBack {
    ProblemLine problem;
    std::vector<Arc> arcs;
};

inline ReadBack read_back(const std::string& text) {
    std::istringstream in(text);
    NetworkSource source{in, "generated"};
    ReadBack result;
    result.problem = read_problem_line(source);
    read_arc_lines(source, [&](const Arc& arc) { result.arcs.push_back(arc); });
    return result;
}

// The apsp-gen arguments a network's first line records ("c made by: apsp-gen ARGS...").
inline std::vector<std::string> made_by_arguments(const std::string& comment) {
    const std::string prefix = "c made by: apsp-gen ";
    std::vector<std::string> args;
    std::istringstream words(comment.substr(std::min(prefix.size(), comment.size())));
    for (std::string word; words >> word;) {
        args.push_back(word);
    }
    return args;
}

// Runs a tool in `workdir` with a generous limit that only a hang reaches.
inline apsp::compare::ProcessResult run_tool(const std::string& exe,
                                             const std::vector<std::string>& args,
                                             const std::filesystem::path& workdir) {
    return apsp::compare::run_process(exe, args, "", workdir.string(), 120);
}

// Skips (or, under CI, fails) with the reason when a tool the test needs is missing.
#define REQUIRE_TOOL(found, why)                                           \
    if (!(found)) {                                                        \
        if (std::getenv("CI") != nullptr) {                                \
            FAIL() << why << " (CI must install it: tools/setup all)";     \
        }                                                                  \
        GTEST_SKIP() << why << " (tools/setup browser plots installs it)"; \
    }

// The headless browser of the browser tests, or "" when none is installed.
inline std::string find_chromium() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        if (std::string path = compare::find_executable(name); !path.empty()) {
            return path;
        }
    }
    return "";
}

}  // namespace apsp::tool_tests

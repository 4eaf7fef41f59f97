// The findings of a saved run, rendered: the same results file gives the same terminal text,
// report.md, report.html, CSV and JSON bytes every time (the golden files under
// tests/tools/findings/expected/), the three readable outputs show the same sections in the
// same order, and a program whose sum is wrong is marked everywhere and never named fastest.
//
// APSP_UPDATE_GOLDEN=1 rewrites the golden files from the current build; review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/tool_test_support.h"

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

}  // namespace
}  // namespace apsp::tool_tests

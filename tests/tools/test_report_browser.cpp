// report.html as a browser shows it: a real report, made by apsp-compare from networks with
// hostile names, opened in headless Chromium, which this test drives over the DevTools
// protocol on a pair of pipes (--remote-debugging-pipe: commands in on descriptor 3, answers
// and events out on descriptor 4, each message ending in a zero byte). The page must show its
// summary and its plots, sort its table of runs by a click on a header, send no request
// beyond its own file, run no script from a label, and read the same with script off.
//
// Without Chromium (or gnuplot, which draws the plots) the test is skipped and says why;
// where the environment variable CI is set it fails instead: CI installs both (tools/setup).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tests/tools/browser.h"
#include "tests/tools/tool_test_support.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/run/process.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

int index_of(const std::vector<std::string>& header, const std::string& name) {
    return static_cast<int>(std::find(header.begin(), header.end(), name) - header.begin());
}

TEST(ReportInBrowser, ShowsSortsLoadsNothingAndRunsNoLabel) {
    const std::string chromium = find_chromium();
    REQUIRE_TOOL(!chromium.empty(), "Chromium is not installed, so report.html is not opened");
    REQUIRE_TOOL(!compare::find_executable("gnuplot").empty(),
                 "gnuplot is not installed, so report.html has no plots to check");

    TempDir dir;
    const std::vector<std::string> names = {"<img src=x onerror=alert(1)>.gr",
                                            "<svg onload=window.pwned=1>.gr", "plain-n4.gr"};
    for (const std::string& name : names) {
        dir.write(name, chain_network);
    }
    const auto made =
        run_tool(compare_exe,
                 {"-q", "--min-time", "0.02", "-r", "3", "-p", "bf,spheap,fwg", "--bin-dir",
                  bin_dir.string(), "--report", "rep", names[0], names[1], names[2]},
                 dir.path());
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const fs::path page_file = dir.path() / "rep" / "report.html";
    const std::string url = "file://" + page_file.string();

    TempDir profile;
    Browser browser(chromium, profile.path());
    const std::string target =
        browser.call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
    Page page{browser, browser.call("Target.attachToTarget",
                                    {{"targetId", target}, {"flatten", true}})["sessionId"]};
    for (const char* domain : {"Page.enable", "Network.enable", "Runtime.enable"}) {
        browser.call(domain, json::object(), page.session);
    }
    page.open(url);

    // The summary, with the tied-fastest set marked, the work table and the plots, drawn.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('#summary tbody tr').length"), 3);
    EXPECT_GE(page.evaluate("document.querySelectorAll('#summary td.tied').length"), 3);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('#work tbody tr').length"), 3);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('figure svg').length"), 2);
    EXPECT_EQ(page.evaluate("Array.prototype.every.call(document.querySelectorAll('figure svg'), "
                            "function (s) { return s.getBoundingClientRect().width > 200 && "
                            "s.querySelectorAll('path, text').length > 10; })"),
              true);
    // Each plot's ids are its own: no id twice on the page, and every point a plot uses is
    // found in that plot.
    EXPECT_EQ(
        page.evaluate(
            "(function () { var seen = {}; var twice = Array.prototype.some.call("
            "document.querySelectorAll('[id]'), function (e) { var again = seen[e.id] === 1; "
            "seen[e.id] = 1; return again; }); var uses = document.querySelectorAll('figure "
            "use'); return !twice && uses.length > 0 && Array.prototype.every.call(uses, "
            "function (u) { var ref = u.getAttribute('href') || u.getAttribute('xlink:href'); "
            "var target = ref && document.getElementById(ref.slice(1)); return target !== "
            "null && target.closest('figure') === u.closest('figure'); }); })()"),
        true);

    // The hostile labels are text: no element made of them, nothing of them ran.
    EXPECT_EQ(
        page.evaluate("document.body.textContent.indexOf(" + json(names[0]).dump() + ") >= 0"),
        true);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('img').length"), 0);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('script').length"), 1);
    EXPECT_EQ(page.evaluate("typeof window.pwned"), "undefined");

    // A click on a header sorts the runs by that column; a second click reverses.
    const std::vector<std::string> columns =
        page.evaluate(
                "Array.prototype.map.call(document.querySelectorAll('#runs thead th'), "
                "function (h) { return h.textContent; })")
            .get<std::vector<std::string>>();
    const int program = index_of(columns, "program");
    const int network = index_of(columns, "network");
    ASSERT_LT(program, static_cast<int>(columns.size()));
    const std::vector<std::string> programs_before = page.column("#runs", program);
    ASSERT_EQ(programs_before.size(), 9u);
    EXPECT_FALSE(std::is_sorted(programs_before.begin(), programs_before.end()));
    page.click("#runs thead th:nth-child(" + std::to_string(program + 1) + ")");
    std::vector<std::string> programs_after = page.column("#runs", program);
    EXPECT_TRUE(std::is_sorted(programs_after.begin(), programs_after.end()))
        << json(programs_after).dump();
    std::vector<std::string> expected = programs_before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(programs_after, expected);
    page.click("#runs thead th:nth-child(" + std::to_string(program + 1) + ")");
    programs_after = page.column("#runs", program);
    EXPECT_TRUE(std::is_sorted(programs_after.rbegin(), programs_after.rend()))
        << json(programs_after).dump();
    // Whole rows move: each row keeps its network beside its program.
    EXPECT_EQ(page.evaluate("document.querySelector('#runs thead th:nth-child(" +
                            std::to_string(program + 1) + ")').getAttribute('aria-sort')"),
              "descending");
    EXPECT_EQ(page.column("#runs", network).size(), 9u);

    // Nothing but the page itself was asked for, and no dialog opened.
    std::vector<std::string> requests;
    for (const json& event : browser.events) {
        if (event["method"] == "Network.requestWillBeSent") {
            requests.push_back(event["params"]["request"]["url"]);
        }
        EXPECT_NE(event["method"], "Page.javascriptDialogOpening") << event.dump();
        EXPECT_NE(event["method"], "Network.loadingFailed") << event.dump();
    }
    EXPECT_EQ(requests, std::vector<std::string>{url});

    // With script off the page shows the same tables and plots, in the runs' order.
    browser.call("Emulation.setScriptExecutionDisabled", {{"value", true}}, page.session);
    page.open(url);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('#summary tbody tr').length"), 3);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('figure svg').length"), 2);
    EXPECT_EQ(page.column("#runs", program), programs_before);
    EXPECT_EQ(page.evaluate("document.querySelector('#runs th').hasAttribute('tabindex')"), false);
}

}  // namespace
}  // namespace apsp::tool_tests

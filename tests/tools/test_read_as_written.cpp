// Arc lines the reader takes otherwise than they are written: which lines are named, and the
// warning every path that reads a network for a person prints (explain's files, its page and
// its trace, apsp-gen cut).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/tools/tool_test_support.h"
#include "tools/read_as_written.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

TEST(ReadAsWritten, NamesASignADecimalPartOrAnExponentInTheThreeNumbers) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"a 3 2 -3", "a minus sign"},
        {"a -3 2 4", "a minus sign"},
        {"a 3 2-3", "a minus sign"},
        {"a 3 2 -0", "a minus sign"},
        {"a 3 2 2.5", "a decimal part"},
        {"a 3 2 .5", "a decimal part"},
        {"a 3 2 2,5", "a decimal part"},
        {"a 3.0 2 4", "a decimal part"},
        {"a 3 2 2.5e3", "a decimal part"},
        {"a 3 2 1e3", "an exponent"},
        {"a 3 2 1E-3", "an exponent"},
        {"a 3 2 4", ""},
        {"a\t3\t2\t4\r", ""},
        {"a 3 2 +4", ""},
        {"a 1,2,3", ""},
        {"a 3 2 4.", ""},
        {"a 3 2 1e", ""},
        {"a 3 2 4 -1", ""},
        {"a 3 2 4 c 1.5 e3", ""},
        {"a 3 2 5-3", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(io::misread_numbers(c.line), c.why) << c.line;
    }
}

// The same file through every path: the first misread line, what it is read as and the
// count, on standard error and in explain.md and the page; a file written as read gives none.
TEST(ReadAsWritten, EveryPathThatReadsANetworkForAPersonWarns) {
    TempDir dir;
    dir.write("negative.gr",
              "c a negative and a decimal weight\np sp 4 5\na 1 2 5\na 2 3 -3\na 3 4 2.5\n"
              "a 4 1 1\na 1 3 7\n");
    dir.write("plain.gr", "p sp 4 5\na 1 2 5\na 2 3 3\na 3 4 2\na 4 1 1\na 1 3 7\n");
    const std::string warning =
        "negative.gr, line 4: 'a 2 3 -3' is read as the arc 2 -> 3 with weight 3: the programs "
        "read digits only, so a minus sign is dropped (2 arc lines in all are read so)";
    struct Case {
        std::string what;
        std::string tool;
        std::vector<std::string> args;   // NETWORK stands for the file
        std::string prefix;              // of the line on standard error
        std::vector<std::string> files;  // written files that hold the warning too
    };
    const Case cases[] = {
        {"explain",
         compare_exe,
         {"explain", "NETWORK", "--out", "out", "--gnuplot", "none"},
         "apsp-compare: warning: ",
         {"out/explain.md"}},
        {"explain --html",
         compare_exe,
         {"explain", "NETWORK", "--html", "--out", "page", "--gnuplot", "none"},
         "apsp-compare: warning: ",
         {"page/explain.md", "page/explain.html"}},
        {"explain --trace",
         compare_exe,
         {"explain", "NETWORK", "--trace", "md"},
         "apsp-compare: warning: ",
         {}},
        {"apsp-gen cut",
         gen_exe,
         {"cut", "--from", "NETWORK", "-n", "4", "--center", "1", "-o", "piece.gr"},
         "apsp-gen cut: warning: ",
         {}},
    };
    for (const Case& c : cases) {
        for (const std::string network : {"negative.gr", "plain.gr"}) {
            SCOPED_TRACE(c.what + " " + network);
            std::vector<std::string> args = c.args;
            std::replace(args.begin(), args.end(), std::string("NETWORK"), network);
            const auto result = run_tool(c.tool, args, dir.path());
            ASSERT_EQ(result.exit_status, 0) << result.err;
            const bool warns = network == "negative.gr";
            EXPECT_EQ(result.err.find(c.prefix + warning + "\n") != std::string::npos, warns)
                << result.err;
            // Once, and only for the file that has such lines.
            std::size_t said = 0;
            for (std::size_t at = 0; (at = result.err.find("warning", at)) != std::string::npos;
                 ++at) {
                ++said;
            }
            EXPECT_EQ(said, warns ? 1u : 0u) << result.err;
            for (const std::string& file : c.files) {
                const std::string text = read_file(dir.path() / file);
                std::string shown = warning;
                if (file.ends_with(".md")) {
                    shown.replace(shown.find("->"), 2, "-\\>");
                }
                if (file.ends_with(".html")) {
                    const std::string open = "<script type=\"application/json\" id=\"data\">";
                    const std::size_t from = text.find(open) + open.size();
                    const auto data = nlohmann::json::parse(
                        text.substr(from, text.find("</script>", from) - from));
                    EXPECT_EQ(data.at("warning"), warns ? warning : "");
                } else {
                    EXPECT_EQ(text.find(shown) != std::string::npos, warns) << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace apsp::tool_tests

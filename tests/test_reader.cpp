/*
 * These tests check the network reader by feeding text through a NetworkSource named "net.gr".
 * read_problem_line runs first and read_arc_lines then hands each arc to a callback; both helpers
 * keep that order. The cases pin down how fields are found (runs of decimal digits, so signs, dots
 * and other bytes only separate numbers). They also fix which lines count and how failures raise
 * InputError naming the file and line.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace apsp {
namespace {

struct ReadResult {
    ProblemLine problem;
    std::vector<Arc> arcs;
};

ReadResult read_text(const std::string& text) {
    std::istringstream in(text);
    NetworkSource source{in, "net.gr"};
    ReadResult result;
    result.problem = read_problem_line(source);
    read_arc_lines(source, [&](const Arc& arc) { result.arcs.push_back(arc); });
    return result;
}

// Returns the InputError message, or "no error" when the text reads through. Other exception types
// propagate.
std::string read_error(const std::string& text) {
    try {
        read_text(text);
    } catch (const InputError& e) {
        return e.what();
    }
    return "no error";
}

// In "p sp2 5 7" the 2 stuck to "sp" is the first run, giving n = 2, m = 5. Runs past the second,
// leading zeros and a trailing \r are ignored.
TEST(ReaderTest, ProblemLineFieldsAreTheFirstTwoDigitRuns) {
    const struct {
        const char* line;
        std::int32_t n, m;
    } cases[] = {
        {"p sp 5 7", 5, 7},        {"p sp 10 20", 10, 20},  {"p sp 100 250", 100, 250},
        {"p sp2 5 7", 2, 5},       {"p\tsp\t3\t\t4", 3, 4}, {"p sp 6 8 99", 6, 8},
        {"p sp 006 0008\r", 6, 8},
    };
    for (const auto& c : cases) {
        const ReadResult r = read_text(std::string(c.line) + "\n");
        EXPECT_EQ(r.problem.n, c.n) << c.line;
        EXPECT_EQ(r.problem.m, c.m) << c.line;
    }
}

// "-7" gives 7 because the minus is no digit. "1.5" splits into runs 1 and 5, so the arc becomes 1
// -> 5 of weight 2.
TEST(ReaderTest, ArcFieldsAreTheFirstThreeDigitRuns) {
    const struct {
        const char* line;
        Arc arc;
    } cases[] = {
        {"a 1 2 -7", {1, 2, 7}},
        {"a 1 2 3.9", {1, 2, 3}},
        {"a 1.5 2 3", {1, 5, 2}},
        {"a 01 002 0003", {1, 2, 3}},
        {"a 1 2 3\r", {1, 2, 3}},
        {"a\t4   5\t\t6", {4, 5, 6}},
        {"a 0 7 1", {0, 7, 1}},
        {"a 1 2 3 4 5", {1, 2, 3}},
        {"a 1 2 2147483647", {1, 2, 2147483647}},
        {"a1x2y3", {1, 2, 3}},
        {"a 1 2 \xc3\xa9 9", {1, 2, 9}},
    };
    for (const auto& c : cases) {
        const ReadResult r = read_text("p sp 9 1\n" + std::string(c.line) + "\n");
        ASSERT_EQ(r.arcs.size(), 1u) << c.line;
        EXPECT_EQ(r.arcs[0].tail, c.arc.tail) << c.line;
        EXPECT_EQ(r.arcs[0].head, c.arc.head) << c.line;
        EXPECT_EQ(r.arcs[0].weight, c.arc.weight) << c.line;
    }
}

// Only lines starting with lowercase 'p' or 'a' count, and only the first problem line does. A
// leading space or tab hides a line. Here m = 3 while two arcs arrive, since m is not checked
// against the arcs read.
TEST(ReaderTest, OnlyArcLinesAfterTheFirstProblemLineAreDelivered) {
    const ReadResult r = read_text(
        "c comment\n"
        "a 9 9 9\n"
        "\n"
        "p sp 4 3\n"
        "p sp 7 7\n"
        "c a 1 1 1\n"
        " a 2 2 2\n"
        "A 3 3 3\n"
        "P sp 8 8\n"
        "a 1 2 3\n"
        "\ta 5 5 5\n"
        "a 3 4 5");  // last line without a newline
    EXPECT_EQ(r.problem.n, 4);
    EXPECT_EQ(r.problem.m, 3);
    ASSERT_EQ(r.arcs.size(), 2u);
    EXPECT_EQ(r.arcs[0].tail, 1);
    EXPECT_EQ(r.arcs[1].weight, 5);
}

// With no problem line, n and m stay 0 and even an earlier arc line is not delivered.
TEST(ReaderTest, NoProblemLineGivesAnEmptyNetwork) {
    for (const char* text : {"", "c nothing\n", "a 1 2 3\nA sp 3 3\n"}) {
        const ReadResult r = read_text(text);
        EXPECT_EQ(r.problem.n, 0);
        EXPECT_EQ(r.problem.m, 0);
        EXPECT_TRUE(r.arcs.empty());
    }
}

TEST(ReaderTest, BadLinesNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"p sp 4 4\na 1 2 2147483648\n", "net.gr, line 2: number 2147483648 is above 2147483647"},
        {"c\np sp 99999999999 1\n", "net.gr, line 2: number 99999999999 is above 2147483647"},
        {"p sp 4\n", "net.gr, line 1: problem line has 1 number(s), needs 2"},
        {"p sp\n", "net.gr, line 1: problem line has 0 number(s), needs 2"},
        {"p sp 4 4\nc\na 1 2\na 1 2 3\n", "net.gr, line 3: arc line has 2 number(s), needs 3"},
        {"p sp 4 4\na\n", "net.gr, line 2: arc line has 0 number(s), needs 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_error(c.text), c.message);
    }
}

// Each arc reaches the callback as its line is read, so a caller may already hold arcs when a
// later line fails.
TEST(ReaderTest, ArcsAreDeliveredBeforeTheNextLineIsRead) {
    // An error on line 3 comes after the arc of line 2 has been handed over.
    std::istringstream in("p sp 3 2\na 1 2 3\na 1 2\n");
    NetworkSource source{in, "net.gr"};
    read_problem_line(source);
    std::vector<Arc> seen;
    EXPECT_THROW(read_arc_lines(source, [&](const Arc& arc) { seen.push_back(arc); }), InputError);
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace apsp

// The fault matrix: every one of the nine programs, the real binaries, driven through each
// class of bad input as a user meets it. Each program starts in a scratch working folder
// whose "../inputs/" or "./inputs/" holds the fixtures and gets its answers on standard
// input or its arguments on the command line. A program must end with status 2 and one
// line on standard error that says what is wrong and where, and standard output must hold
// only what was printed before the error (the prompts, the weight echo of spdial_trace):
// never a report line. Where a class is bad input only for some programs (too many arc
// lines for fwa, a zero-weight cycle or a bucket range for the bucket search, a count
// argument), the other programs must print their report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/run_benchmark.h"
#include "program_runner.h"
#include "test_support.h"

namespace apsp {
namespace {

using testing::ChildResult;
using testing::run_child;
using testing::TempDir;

struct Program {
    const char* name;
    FrontEnd front_end;
    const char* prefix;  // where it looks for inputs/, as the messages show it
};

const Program programs[] = {
    {"spheap", FrontEnd::prompted, "../inputs/"}, {"bf", FrontEnd::arguments, "../inputs/"},
    {"spdial", FrontEnd::prompted, "../inputs/"}, {"spdial_trace", FrontEnd::silent, "./inputs/"},
    {"pape", FrontEnd::prompted, "../inputs/"},   {"pape_batch", FrontEnd::arguments, "./inputs/"},
    {"fwa", FrontEnd::arguments, "../inputs/"},   {"fwa_batch", FrontEnd::arguments, "./inputs/"},
    {"fwg", FrontEnd::prompted, "../inputs/"},
};

// Which programs a case is bad input for.
enum class Who { all, argument_programs, fwa_programs, bucket_programs, spdial_trace };

bool rejects(Who who, const Program& p) {
    const std::string name = p.name;
    switch (who) {
        case Who::all:
            return true;
        case Who::argument_programs:
            return p.front_end == FrontEnd::arguments;
        case Who::fwa_programs:
            return name == "fwa" || name == "fwa_batch";
        case Who::bucket_programs:
            return name == "spdial" || name == "spdial_trace";
        case Who::spdial_trace:
            return name == "spdial_trace";
    }
    return false;
}

// The front ends a case is given to.
enum class To { every, typed, arguments };

// How the answers are given. `usual`: the name and the count, typed on one line or given
// as two arguments.
enum class Answers {
    usual,
    no_input,      // standard input ends before the name
    blank_input,   // only blanks and newlines, so the name is empty
    one_argument,  // the name alone
};

struct FaultCase {
    const char* what = "";
    To to = To::every;
    Answers answers = Answers::usual;
    std::string name = "";         // the file name given
    std::string count = "1";       // the iteration count given
    std::string typed_count = "";  // the count typed, when it differs from the argument
    Who who = Who::all;            // the programs for which it is bad input
    std::string message = "";      // the error line; "@" stands for the program's prefix
    bool after_reading = false;    // the error comes after the file was read and the count
                                   // was asked for
    std::string echo = "";         // what spdial_trace echoes before the error
    bool no_memory = false;        // the child may get null from malloc under the sanitizer
};

const char* const chain4 = "p sp 4 4\na 1 2 1\na 1 3 5\na 2 3 1\na 3 4 1\n";

// The fixtures under inputs/.
const struct {
    const char* name;
    const char* text;
} fixtures[] = {
    {"chain4.gr", chain4},
    {"big.gr", "p sp 2 1\na 1 2 2147483648\n"},
    {"few.gr", "p sp 2 1\na 1 2\n"},
    {"pfew.gr", "c n only\np sp 7\n"},
    {"outside.gr", "p sp 2 2\na 1 2 5\na 1 3 1\n"},
    {"more.gr", "p sp 2 1\na 1 2 1\na 2 1 1\n"},
    {"zero.gr", "p sp 2 2\na 1 2 0\na 2 1 0\n"},
    {"range.gr", "p sp 3 1\na 1 2 1073741824\n"},
    {"huge.gr", "p sp 1000000000 1\na 1 2 1\n"},
    {"widest.gr", "p sp 2147483647 0\n"},
};

const std::string not_a_file = "cannot read network file '@': not a file";
const std::string no_memory =
    "out of memory: the network's tables do not fit in this machine's memory";

const FaultCase cases[] = {
    {.what = "missing file",
     .name = "nosuch.gr",
     .message = "cannot open network file '@nosuch.gr'"},
    {.what = "directory as file",
     .name = "folder",
     .message = "cannot read network file '@folder': not a file"},
    {.what = "empty name argument", .to = To::arguments, .name = "", .message = not_a_file},
    {.what = "empty typed name",
     .to = To::typed,
     .answers = Answers::blank_input,
     .message = not_a_file},
    {.what = "end of input before the name",
     .to = To::typed,
     .answers = Answers::no_input,
     .message = not_a_file},
    // The system would see only the part before the NUL byte, an existing file; a newline
    // would split the message in two. Both are shown as \xNN.
    {.what = "typed name holding a NUL byte",
     .to = To::typed,
     .name = std::string("chain4.gr\0x", 11),
     .message = "cannot open network file '@chain4.gr\\x00x': a file name cannot hold a NUL byte"},
    {.what = "name argument holding a newline",
     .to = To::arguments,
     .name = "chain4.gr\nx",
     .message = "cannot open network file '@chain4.gr\\x0ax'"},
    {.what = "digit run above 2147483647",
     .name = "big.gr",
     .message = "@big.gr, line 2: number 2147483648 is above 2147483647"},
    {.what = "arc line with too few numbers",
     .name = "few.gr",
     .message = "@few.gr, line 2: arc line has 2 number(s), needs 3"},
    {.what = "problem line with too few numbers",
     .name = "pfew.gr",
     .message = "@pfew.gr, line 2: problem line has 1 number(s), needs 2"},
    {.what = "node outside 0..n",
     .name = "outside.gr",
     .message = "@outside.gr, line 3: node 3 is outside 0..2",
     .echo = "5\n"},
    {.what = "too many arc lines for fwa",
     .name = "more.gr",
     .who = Who::fwa_programs,
     .message = "the file holds more arc lines than m = 1 of its problem line"},
    {.what = "zero-weight cycle",
     .name = "zero.gr",
     .who = Who::bucket_programs,
     .message = "node 1 lies on a cycle of zero-weight arcs; the bucket search cannot end",
     .after_reading = true,
     .echo = "0\n0\n"},
    // spdial takes the square root of the weight as C and runs.
    {.what = "bucket range beyond 32 bits",
     .name = "range.gr",
     .who = Who::spdial_trace,
     .message = "bucket range n*C + 1 = 3221225473 is above 2147483647 (n = 3, C = 1073741824)",
     .after_reading = true,
     .echo = "1073741824\n"},
    // A typed count is read by the formatted extraction: "abc" gives 0 iterations, and a
    // value beyond the range gives its limit (the lower one here, so nothing runs).
    {.what = "count abc",
     .name = "chain4.gr",
     .count = "abc",
     .who = Who::argument_programs,
     .message = "iteration count 'abc' is not a number"},
    {.what = "count beyond 32 bits",
     .name = "chain4.gr",
     .count = "4294967296",
     .typed_count = "-4294967296",
     .who = Who::argument_programs,
     .message = "iteration count '4294967296' is outside -2147483648..2147483647"},
    {.what = "one argument only",
     .to = To::arguments,
     .answers = Answers::one_argument,
     .name = "chain4.gr",
     .message = "Please provide the network filename and the total number of iterations as "
                "command-line arguments."},
    {.what = "table too large to allocate",
     .name = "huge.gr",
     .message = no_memory,
     .no_memory = true},
    {.what = "table beyond the address space",
     .name = "widest.gr",
     .message = no_memory,
     .no_memory = true},
};

// Standard error without the sanitizer's notes on allocations it refused (it writes one
// when it returns null); a build without the sanitizer writes none.
std::string without_allocator_notes(const std::string& err) {
    std::string result;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = std::min(err.find('\n', start), err.size() - 1);
        const std::string line = err.substr(start, end + 1 - start);
        if (line.rfind("==", 0) != 0 ||
            line.find("WARNING: AddressSanitizer failed to allocate") == std::string::npos) {
            result += line;
        }
        start = end + 1;
    }
    return result;
}

std::string with_prefix(const std::string& message, const std::string& prefix) {
    std::string result;
    for (const char c : message) {
        result += c == '@' ? prefix : std::string(1, c);
    }
    return result;
}

const char* const report_labels[] = {"start: ",
                                     "stop: ",
                                     "\nn: ",
                                     "\nm: ",
                                     "Sum of distances: ",
                                     "Running time",
                                     "Total number of nontrivial triple comparisons: "};

TEST(FaultMatrixTest, EveryProgramAnswersEveryClassOfBadInput) {
    TempDir dir;
    for (const auto& f : fixtures) {
        dir.write(std::string("inputs/") + f.name, f.text);
    }
    std::filesystem::create_directories(dir.path() / "inputs" / "folder");
    std::filesystem::create_directories(dir.path() / "run");

    const std::string name_prompt = "Please input network filename: \n";
    const std::string count_prompt = "Please input the total number of iteration: \n";
    for (const FaultCase& c : cases) {
        for (const Program& p : programs) {
            const bool typed = p.front_end != FrontEnd::arguments;
            if ((c.to == To::typed && !typed) || (c.to == To::arguments && typed)) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + ": " + p.name);
            std::vector<std::string> args;
            std::string input;
            const std::string count = typed && !c.typed_count.empty() ? c.typed_count : c.count;
            switch (c.answers) {
                case Answers::usual:
                    if (typed) {
                        input = c.name + " " + count + "\n";
                    } else {
                        args = {c.name, count};
                    }
                    break;
                case Answers::no_input:
                    break;
                case Answers::blank_input:
                    input = " \n\t\n";
                    break;
                case Answers::one_argument:
                    args = {c.name};
                    break;
            }
            const std::string prefix = p.prefix;
            const auto cwd = prefix == "./inputs/" ? dir.path() : dir.path() / "run";
            const ChildResult r = run_child(dir, cwd, std::string(APSP_BIN_DIR "/") + p.name, args,
                                            input, c.no_memory);
            ASSERT_EQ(r.signal, 0) << r.err;

            if (!rejects(c.who, p)) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_NE(r.out.find(testing::sum_label), std::string::npos);
                EXPECT_NE(r.out.find(testing::counter_label), std::string::npos);
                continue;
            }
            if (c.answers == Answers::one_argument) {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.out, c.message + "\n");
                EXPECT_EQ(r.err, "");
                continue;
            }
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(c.no_memory ? without_allocator_notes(r.err) : r.err,
                      with_prefix(c.message, prefix) + "\n");
            std::string before;  // what was printed before the error
            if (p.front_end == FrontEnd::prompted) {
                before = name_prompt + (c.after_reading ? count_prompt : "");
            } else if (std::string(p.name) == "spdial_trace") {
                before = c.echo;
            }
            EXPECT_EQ(r.out, before);
            for (const char* label : report_labels) {
                EXPECT_EQ(r.out.find(label), std::string::npos) << label;
            }
        }
    }
}

}  // namespace
}  // namespace apsp

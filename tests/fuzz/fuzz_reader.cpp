// Fuzz target: the network reader against a plain reference reading of the same bytes.
//
// The reference splits the text into lines, keeps the digit runs of each line and applies
// the rules directly: the first line that begins with 'p' gives n and m, every later line
// that begins with 'a' gives tail, head and weight; a run above 2147483647 or a missing
// field is an error on that line. The reader must deliver the same n, m and arcs, or fail
// on the same line with a message that names it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace {

struct Reading {
    apsp::ProblemLine problem;
    std::vector<apsp::Arc> arcs;
    std::optional<std::int64_t> error_line;  // set when the reading fails
};

bool same_arcs(const std::vector<apsp::Arc>& a, const std::vector<apsp::Arc>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].tail != b[i].tail || a[i].head != b[i].head || a[i].weight != b[i].weight) {
            return false;
        }
    }
    return true;
}

// The value of a digit run, or -1 when it is above 2147483647.
std::int64_t run_value(const std::string& run) {
    std::size_t first = run.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0;
    }
    const std::string digits = run.substr(first);
    if (digits.size() > 10) {
        return -1;
    }
    const std::int64_t value = std::stoll(digits);
    return value > 2147483647 ? -1 : value;
}

// Converts the first `count` runs of `line`; false when the line is bad.
bool reference_fields(const std::string& line, int count, std::int32_t* fields) {
    std::vector<std::string> runs;
    std::string current;
    for (const char c : line) {
        if (c >= '0' && c <= '9') {
            current += c;
        } else if (!current.empty()) {
            runs.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) {
        runs.push_back(current);
    }
    for (int f = 0; f < count; ++f) {
        if (static_cast<std::size_t>(f) >= runs.size()) {
            return false;
        }
        const std::int64_t value = run_value(runs[f]);
        if (value < 0) {
            return false;
        }
        fields[f] = static_cast<std::int32_t>(value);
    }
    return true;
}

Reading reference_reading(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    Reading r;
    bool seen_problem = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const char kind = line.empty() ? '\0' : line[0];
        if (!seen_problem && kind == 'p') {
            std::int32_t f[2];
            if (!reference_fields(line, 2, f)) {
                r.error_line = static_cast<std::int64_t>(i) + 1;
                return r;
            }
            r.problem = {f[0], f[1]};
            seen_problem = true;
        } else if (seen_problem && kind == 'a') {
            std::int32_t f[3];
            if (!reference_fields(line, 3, f)) {
                r.error_line = static_cast<std::int64_t>(i) + 1;
                return r;
            }
            r.arcs.push_back({f[0], f[1], f[2]});
        }
    }
    return r;
}

Reading reader_reading(const std::string& text) {
    std::istringstream in(text);
    apsp::NetworkSource source{in, "net.gr"};
    Reading r;
    try {
        r.problem = apsp::read_problem_line(source);
        apsp::read_arc_lines(source, [&](const apsp::Arc& arc) { r.arcs.push_back(arc); });
    } catch (const apsp::InputError& e) {
        r.error_line = source.line_number;
        const std::string prefix = "net.gr, line " + std::to_string(source.line_number) + ": ";
        const std::string message = e.what();
        if (message.rfind(prefix, 0) != 0 || message.size() == prefix.size() ||
            message.find('\n') != std::string::npos) {
            std::abort();  // the message must name the file and line, on one line
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Reading expected = reference_reading(text);
    const Reading actual = reader_reading(text);
    if (expected.error_line != actual.error_line) {
        std::abort();
    }
    // Arcs delivered before a failing line are compared too.
    if (expected.problem.n != actual.problem.n || expected.problem.m != actual.problem.m ||
        !same_arcs(expected.arcs, actual.arcs)) {
        std::abort();
    }
    return 0;
}

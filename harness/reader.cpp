/*
 * Turns network lines into 32-bit numbers. next_line counts lines and tells a read error apart
 * from the end of the stream, and scan_fields pulls digit runs and reports the failing line. The
 * two public readers run in sequence on one source: first up to the problem line, then every arc
 * line after it.
 */
#include "harness/reader.h"

#include <string>

namespace apsp {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void fail_at(const NetworkSource& source, const std::string& what) {
    throw InputError(source.path + ", line " + std::to_string(source.line_number) + ": " + what);
}

// Reads the next line into `line`; false at the end of the stream. A read error is not an end.
bool next_line(NetworkSource& source, std::string& line) {
    // getline also fails at a clean end; only badbit marks a lost read, which must not pass as a
    // short file.
    if (!std::getline(source.in, line)) {
        if (source.in.bad()) {
            throw InputError("cannot read " + source.path);
        }
        return false;
    }
    ++source.line_number;
    return true;
}

}  // namespace

void scan_fields(const NetworkSource& source, const std::string& line, std::int32_t* fields,
                 int count) {
    std::size_t pos = 0;
    for (int f = 0; f < count; ++f) {
        while (pos < line.size() && !is_digit(line[pos])) {
            ++pos;
        }
        if (pos == line.size()) {
            // Only the problem line asks for two fields, so count names the line's kind in the
            // message.
            const char* kind = count == 2 ? "problem" : "arc";
            fail_at(source, std::string(kind) + " line has " + std::to_string(f) +
                                " number(s), needs " + std::to_string(count));
        }
        const std::size_t start = pos;
        std::int64_t value = 0;
        bool too_large = false;
        for (; pos < line.size() && is_digit(line[pos]); ++pos) {
            value = value * 10 + (line[pos] - '0');
            if (value > INT32_MAX) {
                too_large = true;
                // Capping keeps value from overflowing on a long run, while pos still reaches the
                // run's end so the message shows the whole number.
                value = INT32_MAX;  // keep scanning the run, but stop growing
            }
        }
        if (too_large) {
            fail_at(source, "number " + line.substr(start, pos - start) + " is above 2147483647");
        }
        fields[f] = static_cast<std::int32_t>(value);
    }
}

ProblemLine read_problem_line(NetworkSource& source) {
    std::string line;
    while (next_line(source, line)) {
        if (!line.empty() && line[0] == 'p') {
            std::int32_t fields[2];
            scan_fields(source, line, fields, 2);
            // Any later problem line is left to read_arc_lines, which skips lines not starting
            // with 'a'.
            return {fields[0], fields[1]};
        }
    }
    return {};
}

void read_arc_lines(NetworkSource& source, const std::function<void(const Arc&)>& take_arc) {
    std::string line;
    while (next_line(source, line)) {
        if (!line.empty() && line[0] == 'a') {
            std::int32_t fields[3];
            scan_fields(source, line, fields, 3);
            take_arc(Arc{fields[0], fields[1], fields[2]});
        }
    }
}

}  // namespace apsp

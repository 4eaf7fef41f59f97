// Network file reader.
//
// A network file holds one problem line ("p sp n m") and one line per arc ("a tail head
// weight"). The reader looks only at the first character of a line and at its runs of the
// digits 0-9: every other character separates fields, so signs are never seen and every
// value is 0 or greater. Lines of any other kind (comments, blanks, upper-case letters) are
// skipped, as are arc lines before the first problem line and every later problem line.
//
// Errors: a digit run above 2147483647, or a problem or arc line with fewer digit runs than
// fields, throws InputError naming the file and line. A stream that fails while being read
// throws InputError too. The reader never reads past the line it is looking at.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>

namespace apsp {

inline constexpr std::int32_t INF = 9999999;

// One converted arc line: tail, head and weight, in file order.
struct Arc {
    std::int32_t tail = 0;
    std::int32_t head = 0;
    std::int32_t weight = 0;
};

// n and m of the first problem line; both 0 when the file has none.
struct ProblemLine {
    std::int32_t n = 0;
    std::int32_t m = 0;
};

// Bad input or a failed read: the message names the place ("inputs/x.gr, line 4: ...").
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An open network stream, the name it is reported under, and the number of the last line
// read from it (1-based; 0 before the first line).
struct NetworkSource {
    std::istream& in;
    std::string path;
    std::int64_t line_number = 0;
};

// Reads lines up to and including the first problem line and returns its n and m; returns
// {0, 0} with every line consumed when the stream ends first.
ProblemLine read_problem_line(NetworkSource& source);

// Reads the remaining lines and calls `take_arc` once per arc line, in file order, before it
// reads the next line.
void read_arc_lines(NetworkSource& source, const std::function<void(const Arc&)>& take_arc);

// Converts the first `count` digit runs of `line` into `fields`. Throws InputError (with
// `source`'s path and current line number) when a run exceeds 2147483647 or fewer than
// `count` runs exist. Digit runs after the last field are ignored.
void scan_fields(const NetworkSource& source, const std::string& line, std::int32_t* fields,
                 int count);

}  // namespace apsp

/*
 * Flags arc lines whose first three numbers a person would read differently from the suite's
 * digits-only reader, and wraps the arc-line loop so a tool can report them. misread_numbers walks
 * up to three digit runs and looks at the characters just around each run. read_arc_lines_noting
 * parses each arc line with scan_fields, keeps the first misread line in full and counts all of
 * them. misread_warning turns that record into a single message.
 */
#include "tools/read_as_written.h"

#include <string>

namespace apsp::io {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The line as a terminal may show it: control characters as '?', at most 80 characters.
std::string shown_line(const std::string& line) {
    std::string shown;
    for (const char c : line.substr(0, 80)) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and DEL become '?'; bytes from 0x80 up pass through unchanged.
        shown += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    // A 100-character line is shown as its first 80 characters followed by "...".
    return line.size() > 80 ? shown + "..." : shown;
}

}  // namespace

std::string misread_numbers(const std::string& line) {
    const std::size_t size = line.size();
    const auto digit_at = [&](std::size_t i) { return i < size && is_digit(line[i]); };
    std::size_t pos = 0;
    for (int field = 0; field < 3; ++field) {
        while (pos < size && !is_digit(line[pos])) {
            ++pos;
        }
        // With fewer than three digit runs, the runs already checked passed, so nothing is
        // misread; the leading 'a' is skipped as a non-digit.
        if (pos == size) {
            return "";
        }
        const std::size_t start = pos;
        while (digit_at(pos)) {
            ++pos;
        }
        // Positions outside the line count as a space, which none of the checks below match.
        const char before = start > 0 ? line[start - 1] : ' ';
        const char after = pos < size ? line[pos] : ' ';
        // In "a 3 2 -3" the third run has '-' just before it, so the line is flagged.
        if (before == '-') {
            return "a minus sign";
        }
        // A '.' before a run counts only when no digit precedes it, as in ".5"; in "a 3 2 2.5" the
        // run "2" is caught by the '.' after it followed by '5'. A ',' counts only after the
        // weight, because after the first two fields it can separate them.
        if ((before == '.' && (start < 2 || !is_digit(line[start - 2]))) ||
            ((after == '.' || (after == ',' && field == 2)) && digit_at(pos + 1))) {
            return "a decimal part";
        }
        // "1e3" and "1e-3" are flagged, but a trailing "1e" is not, since no digit follows.
        if ((after == 'e' || after == 'E') &&
            (digit_at(pos + 1) ||
             (pos + 2 < size && (line[pos + 1] == '-' || line[pos + 1] == '+') &&
              digit_at(pos + 2)))) {
            return "an exponent";
        }
    }
    return "";
}

void read_arc_lines_noting(NetworkSource& source, MisreadLines& misread,
                           const std::function<void(const Arc&)>& take_arc) {
    std::string line;
    for (;;) {
        if (!std::getline(source.in, line)) {
            if (source.in.bad()) {
                throw InputError("cannot read " + source.path);
            }
            return;
        }
        ++source.line_number;
        // Lines not starting with 'a' are skipped but still counted in line_number, so reported
        // line numbers match the file.
        if (line.empty() || line[0] != 'a') {
            continue;
        }
        std::int32_t fields[3];
        scan_fields(source, line, fields, 3);
        const Arc arc{fields[0], fields[1], fields[2]};
        if (std::string why = misread_numbers(line); !why.empty()) {
            // The post-increment records only the first misread line in full; count still includes
            // every one.
            if (misread.count++ == 0) {
                misread.first_line = source.line_number;
                misread.first_text = shown_line(line);
                misread.first_read = arc;
                misread.why = std::move(why);
            }
        }
        // Misread arcs are passed on like any other, so the network read is the same as
        // read_arc_lines gives.
        take_arc(arc);
    }
}

std::string misread_warning(const std::string& path, const MisreadLines& misread) {
    if (misread.count == 0) {
        return "";
    }
    const Arc& a = misread.first_read;
    std::string text = path + ", line " + std::to_string(misread.first_line) + ": '" +
                       misread.first_text + "' is read as the arc " + std::to_string(a.tail) +
                       " -> " + std::to_string(a.head) + " with weight " +
                       std::to_string(a.weight) + ": the programs read digits only, so " +
                       misread.why + " is dropped";
    // With a count of 3 the message adds " (3 arc lines in all are read so)".
    if (misread.count > 1) {
        text += " (" + std::to_string(misread.count) + " arc lines in all are read so)";
    }
    return text;
}

}  // namespace apsp::io

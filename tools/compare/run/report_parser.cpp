/*
 * Reads a report back from a program's output by label. Each value comes from the last line that
 * starts with its label, and the whole rest of that line must parse, so "12 " or "+12" fails.
 * parse_report requires the sum and counter lines, plus the time and, in the long form, n and m.
 * parse_own_report requires only the sum and takes the time and counter lines when they are
 * present. Every failure throws ReportError naming the label.
 */
#include "tools/compare/run/report_parser.h"

#include <charconv>
#include <cmath>
#include <string>

namespace apsp::compare {

namespace {

// The rest of the last line that starts with `label`, or nothing.
std::optional<std::string_view> last_value(std::string_view output, std::string_view label) {
    // Each match overwrites `found`, so the last matching line wins. A final line with no newline
    // is still read, because `end` falls back to the output's size. Empty output yields nothing.
    std::optional<std::string_view> found;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        const std::string_view line = output.substr(start, end - start);
        if (line.starts_with(label)) {
            found = line.substr(label.size());
        }
        start = end + 1;
    }
    return found;
}

std::string_view require_value(std::string_view output, std::string_view label) {
    const auto value = last_value(output, label);
    if (!value) {
        throw ReportError("the report has no line \"" + std::string(label) + "\"");
    }
    return *value;
}

std::int32_t read_integer(std::string_view output, std::string_view label) {
    const std::string_view text = require_value(output, label);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The check on `end` rejects trailing text: "7x" parses 7 but stops before 'x'. Values outside
    // 32 bits give an error code.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw ReportError("\"" + std::string(label) + "\" is followed by '" + std::string(text) +
                          "', not a 32-bit integer");
    }
    return value;
}

double read_seconds(std::string_view output, std::string_view label) {
    const std::string_view text = require_value(output, label);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // inf and nan read as numbers, but no run takes them; a results file could not hold them.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(value) || value < 0) {
        throw ReportError("\"" + std::string(label) + "\" is followed by '" + std::string(text) +
                          "', not a time in seconds");
    }
    return value;
}

constexpr std::string_view sum_label = "Sum of distances: ";
constexpr std::string_view counter_label = "Total number of nontrivial triple comparisons: ";

}  // namespace

ParsedReport parse_own_report(std::string_view output) {
    ParsedReport report;
    const std::string_view text = require_value(output, sum_label);
    std::int64_t sum = 0;
    // The sum is read as 64 bits so that an unwrapped sum such as 3000000000 gets the wrapping
    // message below rather than "not a whole number".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sum);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        // Only the first 40 characters are quoted, so a long line does not flood the message.
        throw ReportError("\"" + std::string(sum_label) + "\" is followed by '" +
                          std::string(text.substr(0, 40)) + "', not a whole number");
    }
    if (sum < INT32_MIN || sum > INT32_MAX) {
        throw ReportError("the sum " + std::to_string(sum) +
                          " is not wrapped to a signed 32-bit value as the nine print it");
    }
    report.sum = static_cast<std::int32_t>(sum);
    // "Running time of SP computation: " does not start with "Running time: ", so the two labels
    // never match the same line. When both are present, the short label wins.
    if (last_value(output, "Running time: ")) {
        report.seconds = read_seconds(output, "Running time: ");
    } else if (last_value(output, "Running time of SP computation: ")) {
        report.seconds = read_seconds(output, "Running time of SP computation: ");
    } else {
        report.timed = false;
    }
    if (last_value(output, counter_label)) {
        report.counter = read_integer(output, counter_label);
    } else {
        report.counted = false;
    }
    return report;
}

ParsedReport parse_report(std::string_view output, ReportForm form) {
    ParsedReport report;
    report.sum = read_integer(output, sum_label);
    // The counter line is required even when it is not counted; `counter` then stays 0.
    if (require_value(output, counter_label).starts_with("not counted by ")) {
        report.counted = false;
    } else {
        report.counter = read_integer(output, counter_label);
    }
    // The short form leaves n and m empty.
    if (form == ReportForm::long_form) {
        report.seconds = read_seconds(output, "Running time of SP computation: ");
        report.n = read_integer(output, "n: ");
        report.m = read_integer(output, "m: ");
    } else {
        report.seconds = read_seconds(output, "Running time: ");
    }
    return report;
}

}  // namespace apsp::compare

// Reading a program's report back from its standard output.
//
// The report is the last lines a program prints; prompts, the weight echo and "C = " lines
// may come before it. Each value is taken from the last line that starts with its label,
// and the whole rest of that line must be the value. A library baseline's counter line says
// "not counted by LIBRARY" instead of a number.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "harness/run_benchmark.h"

namespace apsp::compare {

struct ParsedReport {
    std::int32_t sum = 0;
    double seconds = 0;             // processor seconds over all iterations
    std::int32_t counter = 0;       // work counter over all iterations, as printed (wraps)
    bool counted = true;            // false when the line says "not counted by ..." (0 then)
    bool timed = true;              // false when a user's program printed no time line
    std::optional<std::int32_t> n;  // long report only
    std::optional<std::int32_t> m;
};

struct ReportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ReportError naming the label that is missing or whose value does not read.
ParsedReport parse_report(std::string_view output, ReportForm form);

// The contract of a user's program: "Sum of distances: N" required (an integer wrapped to
// a signed 32-bit value, as the nine print theirs); "Running time: S" or "Running time of SP
// computation: S" and the work counter line optional.
ParsedReport parse_own_report(std::string_view output);

}  // namespace apsp::compare

/*
 * Formats numbers as short strings for tables and longer ones for files, each through snprintf
 * into a 32-byte buffer.
 */
#include "tools/compare/present/format.h"

#include <algorithm>
#include <cstdio>

namespace apsp::compare {

std::string format_seconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", seconds);
    return buffer;
}

std::string number_text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string multiple_text(double ratio) {
    char buffer[32];
    // The switch at 9.95 keeps one decimal only while it would not round to 10: 9.94 gives "x9.9",
    // 9.96 gives "x10".
    std::snprintf(buffer, sizeof buffer, ratio < 9.95 ? "x%.1f" : "x%.0f", ratio);
    return buffer;
}

std::string work_text(std::uint32_t work) {
    if (work < 1000) {
        return std::to_string(work);
    }
    const char* const units[] = {"k", "M", "G"};
    double value = work;
    int unit = -1;
    // The bound is 999.5 rather than 1000, so 999,600 becomes 0.9996 and prints "1M", not
    // "1e+03k".
    while (value >= 999.5 && unit < 2) {
        value /= 1000;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g%s", value, units[unit]);
    return buffer;
}

}  // namespace apsp::compare

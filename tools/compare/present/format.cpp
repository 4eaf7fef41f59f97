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
    while (value >= 999.5 && unit < 2) {
        value /= 1000;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g%s", value, units[unit]);
    return buffer;
}

std::string seconds_per_iteration_text(const RunRecord& record) {
    const stats::CellSummary& cell = record.summary;
    if (record.outcome != Outcome::ok || record.samples.empty()) {
        return "-";
    }
    // A program without a time line is timed by the operating system, start-up included.
    const std::string mark = record.process_time ? " (process)" : "";
    if (!cell.timing) {
        // Below the clock's resolution: less than one step of the clock per iteration.
        std::string text = "<";  // piece by piece: g++ 12 warns falsely (-Wrestrict) on "<" + s
        text += format_seconds(cell.resolution);
        return text + mark;
    }
    const stats::SampleSummary& timing = *cell.timing;
    if (timing.count == 1) {
        return format_seconds(timing.median) + mark;
    }
    return format_seconds(timing.median) + " [" + format_seconds(timing.interval.low) + ".." +
           format_seconds(timing.interval.high) + "]" + mark;
}

}  // namespace apsp::compare

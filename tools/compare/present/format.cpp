#include "tools/compare/present/format.h"

#include <algorithm>
#include <cstdio>

#include "tools/compare/stats/statistics.h"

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
    if (record.outcome != Outcome::ok || record.seconds.empty() || record.iterations < 1) {
        return "-";
    }
    const double count = record.iterations;
    const auto per = [count](double s) { return s / count; };
    // A program without a time line is timed by the operating system, start-up included.
    const std::string mark = record.process_time ? " (process)" : "";
    if (record.seconds.size() == 1) {
        // The clock has millisecond steps: a run that shows 0 took less than one step.
        return (record.seconds[0] > 0 ? format_seconds(per(record.seconds[0]))
                                      : std::string("<") + format_seconds(per(0.001))) +
               mark;
    }
    const stats::Interval interval = stats::median_interval(record.seconds);
    return format_seconds(per(stats::median(record.seconds))) + " [" +
           format_seconds(per(interval.low)) + ".." + format_seconds(per(interval.high)) + "]" +
           mark;
}

}  // namespace apsp::compare

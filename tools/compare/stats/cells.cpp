#include "tools/compare/stats/cells.h"

#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

std::optional<double> seconds_per_iteration(const RunRecord& record) {
    if (record.outcome != Outcome::ok || record.seconds.empty() || record.iterations < 1) {
        return std::nullopt;
    }
    const double seconds = stats::median(record.seconds);
    if (seconds <= 0) {
        return std::nullopt;
    }
    return seconds / record.iterations;
}

bool wants_another_sample(const RunRecord& record, const RunSettings& settings) {
    return static_cast<int>(record.seconds.size()) < settings.repeat;
}

}  // namespace apsp::compare

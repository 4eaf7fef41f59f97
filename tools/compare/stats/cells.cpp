#include "tools/compare/stats/cells.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>

namespace apsp::compare {

namespace {

constexpr double clock_step = 0.001;  // the programs' processor clock: millisecond steps

bool all_measured(const std::vector<double>& seconds) {
    return std::all_of(seconds.begin(), seconds.end(), [](double s) { return s > 0; });
}

}  // namespace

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

std::optional<stats::SampleSummary> cell_summary(const RunRecord& record) {
    if (record.outcome != Outcome::ok || record.seconds.empty() || record.iterations < 1 ||
        !all_measured(record.seconds)) {
        return std::nullopt;
    }
    std::vector<double> per_iteration;
    for (const double seconds : record.seconds) {
        per_iteration.push_back(seconds / record.iterations);
    }
    return stats::summarize(per_iteration);
}

stats::SamplingRule sampling_rule(const RunSettings& settings) {
    stats::SamplingRule rule;
    rule.max_samples = std::max(settings.repeat, 1);
    rule.min_samples = settings.adaptive ? std::clamp(settings.min_samples, 1, rule.max_samples)
                                         : rule.max_samples;
    rule.target_half_width = settings.target_width;
    rule.budget_seconds = settings.cell_budget > 0 ? settings.cell_budget : 1e300;
    return rule;
}

bool wants_another_sample(const RunRecord& record, const RunSettings& settings) {
    const stats::SamplingRule rule = sampling_rule(settings);
    const int count = static_cast<int>(record.seconds.size());
    if (count < rule.min_samples) {
        return true;
    }
    if (!settings.adaptive || count >= rule.max_samples || !all_measured(record.seconds)) {
        return false;
    }
    const double spent = std::accumulate(record.seconds.begin(), record.seconds.end(), 0.0);
    return stats::needs_more_samples(record.seconds, rule, spent);
}

std::string sample_mark(const Sample& sample) {
    if (sample.child_seconds < 0 || sample.wall_seconds < 0) {
        return "";
    }
    if (sample.seconds > sample.child_seconds + clock_step) {
        return "clocks disagree";
    }
    if (sample.child_seconds < 0.9 * sample.wall_seconds - clock_step) {
        return "waited";
    }
    return "";
}

double stolen_seconds_now() {
    std::ifstream stat("/proc/stat");
    std::string line;
    if (!std::getline(stat, line) || !line.starts_with("cpu ")) {
        return -1;
    }
    std::istringstream fields(line.substr(4));
    long long value = 0;
    long long steal = -1;
    for (int column = 0; column < 8 && fields >> value; ++column) {
        steal = column == 7 ? value : steal;
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return steal < 0 || ticks <= 0 ? -1 : static_cast<double>(steal) / static_cast<double>(ticks);
}

}  // namespace apsp::compare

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

namespace {

// The samples' seconds per iteration; empty when the cell did not run cleanly or a sample
// reads 0 on the clock.
std::vector<double> clean_samples(const RunRecord& record) {
    if (record.outcome != Outcome::ok || record.seconds.empty() || record.iterations < 1 ||
        !all_measured(record.seconds)) {
        return {};
    }
    std::vector<double> per_iteration;
    for (const double seconds : record.seconds) {
        per_iteration.push_back(seconds / record.iterations);
    }
    return per_iteration;
}

}  // namespace

std::optional<stats::SampleSummary> cell_summary(const RunRecord& record) {
    const std::vector<double> samples = clean_samples(record);
    if (samples.empty()) {
        return std::nullopt;
    }
    return stats::summarize(samples);
}

std::optional<CellRatio> cell_ratio(const RunRecord& numerator, const RunRecord& denominator) {
    const std::vector<double> top = clean_samples(numerator);
    const std::vector<double> bottom = clean_samples(denominator);
    if (top.empty() || bottom.empty()) {
        return std::nullopt;
    }
    constexpr int resamples = 2000;
    const std::vector<double> sorted =
        stats::bootstrap_ratios(bottom, top, resamples, stats::default_seed);
    return CellRatio{stats::median(top) / stats::median(bottom),
                     stats::percentile_interval(sorted, 0.95)};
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

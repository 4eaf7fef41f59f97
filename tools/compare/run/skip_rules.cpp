/*
 * Decides from the records of earlier networks whether a program should be skipped on the next
 * one. Each rule returns the reason as text, or an empty string to run the program.
 * skip_after_timeout looks for any timeout of the program. skip_by_estimate stays within one
 * family and stops at a timeout at a smaller size; otherwise it fits a power law to the
 * per-iteration medians from seconds_so_far and words the estimate with seconds_text.
 */
#include "tools/compare/run/skip_rules.h"

#include <cmath>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

std::string skip_after_timeout(const std::vector<RunRecord>& before,
                               const std::vector<Network>& networks, const std::string& program) {
    // Every earlier record is searched, whatever its network's size or family; the first timeout
    // of this program that is found gives its network's n.
    for (const RunRecord& record : before) {
        if (record.program == program && record.outcome == Outcome::timeout) {
            return "timed out at n = " + std::to_string(networks[record.network].facts.n);
        }
    }
    return "";
}

namespace {

// The median of a record's seconds per iteration so far (its calibration at least), or nothing.
std::optional<double> seconds_so_far(const RunRecord& record) {
    // Failed, skipped or unsampled records give nothing, and iterations > 0 also keeps the
    // division below finite.
    if (record.outcome != Outcome::ok || record.iterations <= 0 || record.samples.empty()) {
        return std::nullopt;
    }
    std::vector<double> values;
    for (const Sample& sample : record.samples) {
        values.push_back(sample.seconds / record.iterations);
    }
    return stats::median(values);
}

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text.precision(2);
    // Each branch sets its own precision: 9000 s reads "2.5 hours", 600 s reads "10 minutes" and
    // 45.4 s reads "45 s".
    if (seconds >= 7200) {
        text << std::fixed << std::setprecision(1) << seconds / 3600 << " hours";
    } else if (seconds >= 120) {
        text << std::fixed << std::setprecision(0) << seconds / 60 << " minutes";
    } else {
        text << std::fixed << std::setprecision(0) << seconds << " s";
    }
    return text.str();
}

}  // namespace

std::string skip_by_estimate(const std::vector<RunRecord>& before,
                             const std::vector<Network>& networks, std::size_t network,
                             const std::string& program, double timeout) {
    const Network& target = networks[network];
    // Without a family or a positive size there is nothing to compare against, so the program
    // runs.
    if (target.family.empty() || target.size <= 0) {
        return "";
    }
    // The program's seconds per iteration at each size of the same family below the target.
    std::map<std::int32_t, std::vector<double>> seconds_at;
    for (const RunRecord& record : before) {
        const Network& other = networks[record.network];
        if (record.program != program || other.family != target.family ||
            other.size >= target.size || other.size <= 0) {
            continue;
        }
        // A timeout at a smaller size of the family skips the program at once, even when the
        // timeout argument is 0.
        if (record.outcome == Outcome::timeout) {
            return "timed out at n = " + std::to_string(other.size);
        }
        if (const auto seconds = seconds_so_far(record); seconds && *seconds > 0) {
            seconds_at[other.size].push_back(*seconds);
        }
    }
    // The map is keyed by size, so two entries mean two distinct sizes; many instances of a single
    // size give no slope.
    if (timeout <= 0 || seconds_at.size() < 2) {
        return "";
    }
    std::vector<stats::Point> points;
    for (const auto& [size, values] : seconds_at) {
        for (const double value : values) {
            points.push_back({static_cast<double>(size), value});
        }
    }
    const std::optional<double> exponent = stats::growth_exponent(points);
    if (!exponent) {
        return "";
    }
    // The geometric mean over the instances of the largest size, carried along the growth.
    const auto& [largest, values] = *seconds_at.rbegin();
    double mean_log = 0;
    for (const double value : values) {
        mean_log += std::log(value) / static_cast<double>(values.size());
    }
    // E.g. a geometric mean of 2 s at size 1000 with exponent 3 gives 2 * (2000 / 1000)^3 = 16 s
    // at size 2000, which skips the program under a 10 s timeout.
    const double estimate =
        std::exp(mean_log) * std::pow(static_cast<double>(target.size) / largest, *exponent);
    if (estimate <= timeout) {
        return "";
    }
    std::ostringstream why;
    why.precision(2);
    why << std::fixed << "estimated " << seconds_text(estimate) << " an iteration (n^" << *exponent
        << " from n = " << seconds_at.begin()->first << ".." << largest << "), over the "
        << seconds_text(timeout) << " limit";
    return why.str();
}

}  // namespace apsp::compare

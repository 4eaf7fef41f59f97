// Statistics of samples, independent of where the samples come from.
#pragma once

#include <optional>
#include <vector>

namespace apsp::stats {

double median(std::vector<double> values);

struct Interval {
    double low = 0;
    double high = 0;
};

// The distribution-free interval of the median from order statistics: the sorted samples
// x(k) and x(n+1-k) for the largest k whose coverage, 1 - 2 P(Binomial(n, 1/2) < k), is at
// least `confidence`; [min, max] when no k reaches it (five samples or fewer at 95 %).
Interval median_interval(const std::vector<double>& values, double confidence = 0.95);

// The least-squares slope of log(seconds) over log(n), or nothing with fewer than two points.
struct Point {
    double n = 0;
    double seconds = 0;
};
std::optional<double> growth_exponent(const std::vector<Point>& points);

}  // namespace apsp::stats

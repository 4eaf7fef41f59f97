#include "tools/compare/stats/statistics.h"

#include <algorithm>
#include <cmath>

namespace apsp::stats {

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

Interval median_interval(const std::vector<double>& values, double confidence) {
    if (values.empty()) {
        return {};
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // P(Binomial(n, 1/2) <= j) for j = 0, 1, ...: coverage of rank k is 1 - 2 * cdf[k - 1].
    std::vector<double> cdf(n + 1);
    double term = std::pow(0.5, static_cast<double>(n));
    double total = 0;
    for (std::size_t j = 0; j <= n; ++j) {
        total += term;
        cdf[j] = total;
        term = term * static_cast<double>(n - j) / static_cast<double>(j + 1);
    }
    std::size_t k = 1;
    for (std::size_t candidate = 2; 2 * candidate <= n + 1; ++candidate) {
        if (1 - 2 * cdf[candidate - 1] >= confidence) {
            k = candidate;
        }
    }
    return {sorted[k - 1], sorted[n - k]};
}

std::optional<double> growth_exponent(const std::vector<Point>& points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::size_t count = 0;
    for (const Point& p : points) {
        if (p.n <= 0 || p.seconds <= 0) {
            continue;
        }
        const double x = std::log(p.n);
        const double y = std::log(p.seconds);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++count;
    }
    const double spread = count * sxx - sx * sx;
    if (count < 2 || spread <= 0) {
        return std::nullopt;
    }
    return (count * sxy - sx * sy) / spread;
}

}  // namespace apsp::stats

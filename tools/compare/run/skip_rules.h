// Why a program is not run on a network, from what it did on the networks before: the rules a
// run's settings may carry (RunSettings::skip). A skipped cell states its reason in the table.
#pragma once

#include <string>
#include <vector>

#include "tools/compare/model/results.h"

namespace apsp::compare {

// A scaling series: a program that timed out on a network is not run on the larger ones.
std::string skip_after_timeout(const std::vector<RunRecord>& before,
                               const std::vector<Network>& networks, const std::string& program);

// A study: on a network of a family the program ran on at smaller sizes, the program is skipped
// when it timed out there, or when one iteration is estimated to take longer than `timeout`
// seconds. The estimate carries the program's time at the largest size before (the geometric
// mean over its instances) to the new size along the growth exponent fitted over every size
// before (at least two sizes); with fewer sizes nothing is estimated and the program runs.
std::string skip_by_estimate(const std::vector<RunRecord>& before,
                             const std::vector<Network>& networks, std::size_t network,
                             const std::string& program, double timeout);

}  // namespace apsp::compare

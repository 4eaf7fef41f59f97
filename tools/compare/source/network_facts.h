// Reading a network's facts (model/results.h: its size, the memory its tables take, and the
// features on which the programs' sums are known to differ or on which a program refuses the
// network) with the suite's own reader.
#pragma once

#include <string>

#include "tools/compare/model/results.h"

namespace apsp::compare {

// Reads the file with the suite's own reader. Throws InputError when the file cannot be read
// or a line does not convert.
NetworkFacts read_network_facts(const std::string& path);

}  // namespace apsp::compare

// How much memory the tools may still use before they start a program or build a network.
#pragma once

#include <cstdint>

namespace apsp::io {

// The system's available memory, or what the control group still allows when that is lower.
std::uint64_t available_memory();

}  // namespace apsp::io

// How numbers read in tables, summaries and files.
#pragma once

#include <cstdint>
#include <string>

#include "tools/compare/model/results.h"

namespace apsp::compare {

// Three significant digits: "0.00312", "1.5e+03".
std::string format_seconds(double seconds);
// Nine significant digits, for files that are read back.
std::string number_text(double value);
// "x1.0", "x2.4", "x37": a time as a multiple of the fastest.
std::string multiple_text(double ratio);
// 802, "1.21M", "1.92G": a work count in three significant digits.
std::string work_text(std::uint32_t work);
// A record's seconds per iteration from its summary: "0.003", with several samples the
// median and its interval "0.003 [0.0029..0.0031]", "<0.0001" below the clock's resolution
// (a sample read 0), "-" without a run.
std::string seconds_per_iteration_text(const RunRecord& record);

}  // namespace apsp::compare

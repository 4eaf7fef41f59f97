// How numbers read in tables, summaries and files.
#pragma once

#include <cstdint>
#include <string>

namespace apsp::compare {

// Three significant digits: "0.00312", "1.5e+03".
std::string format_seconds(double seconds);
// Nine significant digits, for files that are read back.
std::string number_text(double value);
// "x1.0", "x2.4", "x37": a time as a multiple of the fastest.
std::string multiple_text(double ratio);
// 802, "1.21M", "1.92G": a work count in three significant digits.
std::string work_text(std::uint32_t work);

}  // namespace apsp::compare

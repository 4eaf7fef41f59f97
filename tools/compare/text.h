// Small text helpers every part of the tool shares: the first line of a message, a short
// hash of a text, the current time, and how wide a text shows in a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace apsp::compare {

// The first line of `text` without trailing blanks and carriage returns.
std::string first_line(std::string_view text);
// The last line of `text` that holds more than blanks, without them.
std::string last_line(std::string_view text);

// 16 hexadecimal digits of the 64-bit FNV-1a hash of the parts, each followed by a zero byte
// when `separate` is set (so that "a b" and "ab" differ).
std::string hash_text(const std::vector<std::string>& parts, bool separate);

// Now, UTC, as "2026-12-12T20:41:07Z".
std::string utc_now();

// `text` made fit for one cell of a table or one line of a message: control characters
// (newlines among them) become '?', invalid UTF-8 bytes '?', so that a hostile name can
// neither break a row nor fool the terminal.
std::string printable(std::string_view text);

// The columns `text` takes in a terminal: one per UTF-8 character (wide characters are not
// told apart).
std::size_t display_width(std::string_view text);

}  // namespace apsp::compare

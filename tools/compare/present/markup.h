// Text from outside (labels, file names, program names, the command, the date) made inert for
// the report's two languages: in Markdown it can start no link, image, tag or code span, in
// HTML no element, attribute or entity. Each function first passes the text through
// printable(), so that no control character (ESC, a newline) reaches the file.
#pragma once

#include <string>
#include <string_view>

namespace apsp::compare {

// Markdown's active characters (\ ` * < > [ ] & |) escaped with a backslash.
std::string markdown_text(std::string_view text);

// A whole code span: a run of backticks longer than any inside the text on each side (and a
// blank where the text starts or ends with one), so that a backtick cannot end it early.
std::string markdown_code(std::string_view text);

// & < > " ' as character references: safe in an element's text and in a quoted attribute.
std::string html_text(std::string_view text);

}  // namespace apsp::compare

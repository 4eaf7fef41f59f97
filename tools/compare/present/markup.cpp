/*
 * Escapes outside text for Markdown and HTML, always starting from the printable() form.
 */
#include "tools/compare/present/markup.h"

#include <algorithm>

#include "tools/compare/text.h"

namespace apsp::compare {

std::string markdown_text(std::string_view text) {
    std::string escaped;
    for (const char c : printable(text)) {
        // Each active character gets one backslash, so [x] becomes \[x\].
        if (std::string_view("\\`*<>[]&|").find(c) != std::string_view::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string markdown_code(std::string_view text) {
    const std::string shown = printable(text);
    std::size_t longest = 0;
    // Finds the longest run of backticks: for a``b it is 2, so the fence is ``` on each side.
    for (std::size_t at = 0; at < shown.size();) {
        const std::size_t start = shown.find('`', at);
        if (start == std::string::npos) {
            break;
        }
        // A run that reaches the end yields npos, clamped here to the text's size.
        const std::size_t end = std::min(shown.find_first_not_of('`', start), shown.size());
        longest = std::max(longest, end - start);
        at = end;
    }
    const std::string fence(longest + 1, '`');
    // A blank keeps a leading or trailing backtick from joining the fence; empty text is padded
    // too.
    const bool pad = shown.empty() || shown.front() == '`' || shown.back() == '`';
    return fence + (pad ? " " : "") + shown + (pad ? " " : "") + fence;
}

std::string html_text(std::string_view text) {
    std::string escaped;
    for (const char c : printable(text)) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace apsp::compare

/*
 * Text helpers shared by the tool: cutting a message down to its first or last line that holds
 * text, an FNV-1a hash written as 16 hex digits, the current UTC time stamp, and making untrusted
 * text printable and measuring how wide it shows. printable uses utf8_length to step over whole
 * UTF-8 sequences and puts a single '?' in place of anything it rejects. display_width counts one
 * column per byte that is not a continuation byte, which matches printable's output, where each
 * character is either one valid sequence or a '?'.
 */
#include "tools/compare/text.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace apsp::compare {

std::string first_line(std::string_view text) {
    // With no newline, find returns npos and substr takes the whole text.
    std::string line(text.substr(0, text.find('\n')));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

std::string last_line(std::string_view text) {
    while (!text.empty()) {
        // Each pass looks at the text after the last newline. A blank tail, such as the empty
        // piece after a trailing newline, is dropped and the search moves one line back. Example:
        // "error\n  \n" skips "" and "  " and returns "error".
        const std::size_t start = text.find_last_of('\n', text.size() - 1);
        const std::string line =
            first_line(text.substr(start == std::string_view::npos ? 0 : start + 1));
        if (line.find_first_not_of(" \t") != std::string::npos) {
            return line.substr(line.find_first_not_of(" \t"));
        }
        if (start == std::string_view::npos) {
            break;
        }
        text = text.substr(0, start);
    }
    return {};
}

std::string hash_text(const std::vector<std::string>& parts, bool separate) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const std::string& part : parts) {
        for (const char c : part) {
            mix(static_cast<unsigned char>(c));
        }
        if (separate) {
            mix(0);
        }
    }
    // 16 digits plus the terminating null; %016llx zero-pads to exactly 16.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // gmtime_r is the POSIX reentrant form, writing into the local parts.
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
    } else {
        return 0;
    }
    // A lead byte near the end whose sequence would run past the text is invalid.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((lead == 0xe0 && byte(at + 1) < 0xa0) || (lead == 0xed && byte(at + 1) > 0x9f) ||
        (lead == 0xf0 && byte(at + 1) < 0x90) || (lead == 0xf4 && byte(at + 1) > 0x8f)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // An invalid byte is replaced and skipped on its own, so the next byte is tried as a fresh
        // lead: 0xff 'a' becomes "?a".
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            shown += '?';
            ++at;
            continue;
        }
        // C1 control characters, U+0080..U+009F, are two bytes: 0xc2 0x80..0x9f.
        if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
            shown += '?';
            at += 2;
            continue;
        }
        shown.append(text.substr(at, length));
        at += length;
    }
    return shown;
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        // Counts every byte that is not of the form 10xxxxxx: "é", 0xc3 0xa9, counts as one.
        width += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    }
    return width;
}

}  // namespace apsp::compare

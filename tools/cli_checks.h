// Option checks shared by apsp-gen and apsp-compare.
//
// CLI11's own number conversion reads "010" as octal, turns "-1" into the largest unsigned
// seed and lets "nan" pass its range checks. These checks accept plain decimal text only,
// and their message names the range the option allows. Parse errors end the tools with
// status 2, the status of every other kind of bad use.
#pragma once

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace apsp::cli {

// A whole decimal number in low..high; the text is rewritten without leading zeros, so
// that CLI11 never reads it as octal. Use with Option::transform.
inline CLI::Validator integer_in(std::uint64_t low, std::uint64_t high) {
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || stop != end || value < low || value > high) {
                return "'" + text + "' is not a whole number in " + range;
            }
            text = std::to_string(value);
            return std::string();
        },
        "in " + range);
}

// True when `text` is a finite decimal number, then in `value`.
inline bool finite_number(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && stop == end && std::isfinite(value);
}

// A finite decimal number in low..high. Use with Option::check.
inline CLI::Validator number_in(double low, double high) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g..%g", low, high);
    const std::string range = buffer;
    return CLI::Validator(
        [low, high, range](std::string& text) {
            double value = 0;
            if (!finite_number(text, value) || value < low || value > high) {
                return "'" + text + "' is not a number in " + range;
            }
            return std::string();
        },
        "in " + range);
}

// A finite number in low..high, or exactly 0 (which means "none" to the option). Use with
// Option::check.
inline CLI::Validator zero_or_number_in(double low, double high) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "0 or a number in %g..%g", low, high);
    const std::string range = buffer;
    return CLI::Validator(
        [low, high, range](std::string& text) {
            double value = 0;
            if (!finite_number(text, value) || (value != 0 && (value < low || value > high))) {
                return "'" + text + "' is not " + range;
            }
            return std::string();
        },
        range);
}

// One of `names`, said in the tool's own words. Use with Option::check.
inline CLI::Validator one_of(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return CLI::Validator(
        [names, list](std::string& text) {
            for (const std::string& name : names) {
                if (text == name) {
                    return std::string();
                }
            }
            return "'" + text + "' is not one of " + list;
        },
        "one of " + list);
}

// One of `words`, in any case, stored as its enumeration's value; anything else is refused
// as one_of refuses it. Use with Option::transform on an option of the enumeration.
template <typename Enum>
CLI::Validator word_of(const std::vector<std::pair<std::string, Enum>>& words) {
    std::string list;
    std::string choices;
    for (const auto& word : words) {
        list += (list.empty() ? "" : ", ") + word.first;
        choices += (choices.empty() ? "" : "|") + word.first;
    }
    return CLI::Validator(
        [words, list](std::string& text) {
            std::string lower = text;
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            for (const auto& [word, value] : words) {
                if (lower == word) {
                    text = std::to_string(static_cast<long long>(value));  // what CLI11 stores
                    return std::string();
                }
            }
            return "'" + text + "' is not one of " + list;
        },
        choices);
}

// Options that name files to write: no two may name the same file (the later one would
// replace the earlier's text), by identity: the same path once resolved (links followed, "."
// and ".." gone), or the same device and inode when both exist (a hard link); "-", standard
// output, is left to the caller. Throws std::runtime_error naming both options.
inline void check_distinct_outputs(
    const std::vector<std::pair<std::string, std::string>>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const std::string& a = outputs[i].second;
            const std::string& b = outputs[j].second;
            if (a.empty() || b.empty() || a == "-" || b == "-") {
                continue;
            }
            // Absolute first: libstdc++ leaves a relative name that does not exist as it is.
            const auto resolved = [](const std::string& path) {
                std::error_code ec;
                const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
                const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
                return ec ? absolute.lexically_normal() : real;
            };
            struct stat sa {};
            struct stat sb {};
            const bool same_inode = stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
                                    sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
            const bool same = a == b || same_inode || resolved(a) == resolved(b);
            if (same) {
                throw std::runtime_error(outputs[i].first + " and " + outputs[j].first +
                                         " name the same file; give each its own");
            }
        }
    }
}

// A file name that goes into a plotting script or a message whole: control characters
// (a newline among them) are refused before any work starts. Throws std::runtime_error.
inline void check_plain_path(const std::string& option, const std::string& path) {
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            throw std::runtime_error(option +
                                     ": a file name with a control character (a newline, an "
                                     "escape) is refused");
        }
    }
}

// A parse error in one line: CLI11's second line ("Run with --help ...") goes.
inline std::string parse_error_line(const CLI::ParseError& e) {
    std::string text = e.what();
    return text.substr(0, text.find('\n'));
}

// Parses the command line; prints help (status 0) or the error (status 2) when parsing
// ends the run. Returns -1 when the run goes on. When a subcommand is required, a first word
// that is none of them is named as such, with the list of subcommands.
inline int parse_or_status(CLI::App& app, int argc, char** argv) {
    if (app.get_require_subcommand_min() > 0 && argc > 1 && argv[1][0] != '-') {
        const std::string word = argv[1];
        std::string known;
        bool found = false;
        const CLI::App& defined = app;
        for (const CLI::App* command :
             defined.get_subcommands(std::function<bool(const CLI::App*)>())) {
            found = found || command->check_name(word);
            known += (known.empty() ? "" : ", ") + command->get_name();
        }
        if (!found) {
            const std::string tool = std::filesystem::path(argv[0]).filename().string();
            std::cerr << tool << ": unknown subcommand '" << word << "' (" << known << ")\n";
            return 2;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e);  // --help
        }
        const std::string tool = std::filesystem::path(argv[0]).filename().string();
        std::cerr << tool << ": " << parse_error_line(e) << '\n';
        return 2;
    }
    return -1;
}

}  // namespace apsp::cli

// Option checks shared by apsp-gen and apsp-compare.
//
// CLI11's own number conversion reads "010" as octal, turns "-1" into the largest unsigned
// seed and lets "nan" pass its range checks. These checks accept plain decimal text only,
// and their message names the range the option allows. Parse errors end the tools with
// status 2, the status of every other kind of bad use.
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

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

// A finite decimal number in low..high. Use with Option::check.
inline CLI::Validator number_in(double low, double high) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g..%g", low, high);
    const std::string range = buffer;
    return CLI::Validator(
        [low, high, range](std::string& text) {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value) ||
                value < low || value > high) {
                return "'" + text + "' is not a number in " + range;
            }
            return std::string();
        },
        "in " + range);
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
        return app.exit(e) == 0 ? 0 : 2;
    }
    return -1;
}

}  // namespace apsp::cli

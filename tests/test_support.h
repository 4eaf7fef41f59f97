// Helpers shared by the tests: scratch folders, in-process runs of the driver, and the
// reports with their clock values masked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/run_benchmark.h"

namespace apsp::testing {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "apsp-test-XXXXXX");
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the driver in-process with `profile`'s front end and report form, reading networks
// from `dir` instead of the profile's own prefix.
inline RunResult run_in_process(RunProfile profile, AlgorithmModule& module,
                                const std::filesystem::path& dir,
                                const std::vector<std::string>& args, const std::string& input) {
    const std::string prefix = dir.string() + "/";
    profile.dir_prefix = prefix;
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    RunResult result;
    result.status = run_benchmark(profile, module, args, in, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The report with clock readings and running time replaced by "T", so that it can be
// compared byte for byte.
inline std::string mask_clock(const std::string& report) {
    static const char* const clock_labels[] = {
        "start: ", "stop: ", "Running time of SP computation: ", "Running time: "};
    std::string masked;
    std::size_t begin = 0;
    while (begin < report.size()) {
        std::size_t end = report.find('\n', begin);
        end = end == std::string::npos ? report.size() : end + 1;
        std::string line = report.substr(begin, end - begin);
        for (const std::string label : clock_labels) {
            const bool has_newline = line.ends_with('\n');
            const std::string value = line.substr(
                std::min(label.size(), line.size()),
                line.size() - std::min(label.size(), line.size()) - (has_newline ? 1 : 0));
            if (line.starts_with(label) && !value.empty() &&
                value.find_first_not_of("-0123456789.e+") == std::string::npos) {
                line = label + "T" + (has_newline ? "\n" : "");
                break;
            }
        }
        masked += line;
        begin = end;
    }
    return masked;
}

// Value printed after `label` in a report, as a signed integer.
inline std::int64_t report_value(const std::string& report, const std::string& label) {
    const auto at = report.find(label);
    if (at == std::string::npos) {
        return INT64_MIN;
    }
    return std::stoll(report.substr(at + label.size()));
}

inline const std::string sum_label = "Sum of distances: ";
inline const std::string counter_label = "Total number of nontrivial triple comparisons: ";

}  // namespace apsp::testing

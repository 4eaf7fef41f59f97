#include "tools/compare/present/gnuplot.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

std::string find_executable(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0 ? name : "";
    }
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

std::vector<std::string> plot_terminals(const std::string& plot, int width, int height) {
    const std::string extension = fs::path(plot).extension().string();
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    if (extension == ".png") {
        return {"pngcairo size " + size + " noenhanced font ',11'",
                "png size " + size + " noenhanced"};
    }
    if (extension == ".svg") {
        return {"svg size " + size + " dynamic noenhanced font ',11'"};
    }
    throw std::runtime_error("--plot '" + printable(plot) + "' must end in .png or .svg");
}

std::string gnuplot_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : printable(text)) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

namespace {

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// gnuplot echoes the failing command and a caret before its message: the last line that
// holds more than blanks and carets says what went wrong.
std::string gnuplot_reason(const ProcessResult& result) {
    if (!result.launch_error.empty()) {
        return result.launch_error;
    }
    std::string why;
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t^") != std::string::npos) {
            why = line;
        }
    }
    if (!why.empty()) {
        return printable(why);
    }
    return result.timed_out     ? "no plot after 60 s"
           : result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                : "exit status " + std::to_string(result.exit_status);
}

}  // namespace

void draw_plot(const std::string& gnuplot, const Plot& plot, const fs::path& target,
               const fs::path& scratch) {
    for (const auto& [name, contents] : plot.data) {
        write_text(scratch / name, contents);
    }
    std::string pattern =
        (target.parent_path() / (std::string(".") + target.filename().string() + ".XXXXXX"))
            .string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write in " + target.parent_path().string());
    }
    close(fd);
    const fs::path temporary = pattern;
    const fs::path script_file = scratch / (target.filename().string() + ".gp");
    std::string why;
    for (const std::string& terminal : plot_terminals(plot.file, plot.width, plot.height)) {
        write_text(script_file, "set terminal " + terminal + "\nset output " +
                                    gnuplot_quoted(temporary.string()) + "\n" + plot.script);
        const ProcessResult result =
            run_process(gnuplot, {script_file.string()}, "", scratch.string(), 60);
        std::error_code ec;
        if (result.exit_status == 0 && fs::file_size(temporary, ec) > 0 && !ec) {
            fs::rename(temporary, target, ec);
            if (!ec) {
                return;
            }
            why = "cannot rename the plot: " + ec.message();
            break;
        }
        why = gnuplot_reason(result);
        if (result.interrupted) {
            break;
        }
    }
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error("gnuplot failed on " + plot.file + ": " + why);
}

}  // namespace apsp::compare

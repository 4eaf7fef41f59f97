/*
 * Drives gnuplot to turn a Plot into checked file bytes. draw_plot writes the plot's data files
 * into a scratch folder. Then, for each terminal from plot_terminals, it writes a script that sets
 * that terminal and a fixed output file, runs gnuplot there with a 60-second limit and reads the
 * output back, and incomplete_plot decides whether those bytes are whole. The first whole result
 * is returned; otherwise the last reason, from incomplete_plot or gnuplot_reason, goes into the
 * exception. ScratchFolder owns the folder and deletes it when destroyed.
 */
#include "tools/compare/present/gnuplot.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
    // mkdtemp replaces the six X's in place, so the pattern must end in them and be writable.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Errors are swallowed so the destructor never throws, even while an exception unwinds.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::vector<std::string> plot_terminals(const std::string& plot, int width, int height) {
    const std::string extension = fs::path(plot).extension().string();
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    if (extension == ".png") {
        // pngcairo is tried first; if it fails, draw_plot falls back to the plain png terminal.
        return {"pngcairo size " + size + " noenhanced font ',11'",
                "png size " + size + " noenhanced"};
    }
    if (extension == ".svg") {
        return {"svg size " + size + " dynamic noenhanced font ',11'"};
    }
    // The extension comparison is exact, so ".PNG" also throws here.
    throw std::runtime_error("--plot '" + printable(plot) + "' must end in .png or .svg");
}

std::string gnuplot_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : printable(text)) {
        // A quote is doubled: it's becomes 'it''s'.
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

namespace {

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Closing first flushes, so a failure while writing the last bytes also shows in the stream
    // state.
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
        // Later meaningful lines overwrite earlier ones, so the message after the caret line wins.
        if (line.find_first_not_of(" \t^") != std::string::npos) {
            why = line;
        }
    }
    if (!why.empty()) {
        return printable(why);
    }
    // With no stderr text the status explains the failure: timeout first, then signal, then exit
    // status.
    return result.timed_out     ? "no plot after 60 s"
           : result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                : "exit status " + std::to_string(result.exit_status);
}

}  // namespace

std::string incomplete_plot(const std::string& bytes, const std::string& extension) {
    if (extension == ".png") {
        static const std::string signature = "\x89PNG\r\n\x1a\n";
        // The end chunk: length 0, type IEND, and its fixed checksum.
        static const std::string end = std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
        if (!bytes.starts_with(signature)) {
            return "the file is no PNG";
        }
        return bytes.ends_with(end) ? "" : "the PNG is cut short (no end chunk)";
    }
    // Blanks and newlines after the closing tag are allowed.
    const std::size_t last = bytes.find_last_not_of(" \t\r\n");
    if (bytes.find("<svg") == std::string::npos) {
        return "the file is no SVG";
    }
    return last != std::string::npos &&
                   std::string_view(bytes).substr(0, last + 1).ends_with("</svg>")
               ? ""
               : "the SVG is cut short (no closing tag)";
}

std::string draw_plot(const std::string& gnuplot, const Plot& plot, const std::string& extension,
                      const fs::path& scratch) {
    for (const auto& [name, contents] : plot.data) {
        write_text(scratch / name, contents);
    }
    const std::string shown = fs::path(plot.file).replace_extension(extension).string();
    const fs::path drawn = scratch / ("drawn" + extension);
    const fs::path script_file = scratch / (shown + ".gp");
    std::string why;
    for (const std::string& terminal : plot_terminals(shown, plot.width, plot.height)) {
        std::error_code ignored;
        // Removing the previous output keeps bytes from an earlier terminal's attempt from being
        // read as this one's.
        fs::remove(drawn, ignored);
        write_text(script_file, "set terminal " + terminal + "\nset output " +
                                    gnuplot_quoted(drawn.string()) + "\n" + plot.script);
        // gnuplot runs inside the scratch folder, so the bare data file names in the script
        // resolve there.
        const ProcessResult result =
            run_process(gnuplot, {script_file.string()}, "", scratch.string(), 60);
        if (result.exit_status == 0 && !result.interrupted && !result.timed_out &&
            result.signal == 0) {
            std::ifstream in(drawn, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            why = incomplete_plot(bytes.str(), extension);
            if (why.empty()) {
                fs::remove(drawn, ignored);
                return bytes.str();
            }
            // An incomplete file falls through to the next terminal, with its reason kept.
            continue;
        }
        why = gnuplot_reason(result);
        // After an interrupt no further terminal is tried.
        if (result.interrupted) {
            break;
        }
    }
    std::error_code ignored;
    fs::remove(drawn, ignored);
    throw std::runtime_error("gnuplot failed on " + shown + ": " + why);
}

}  // namespace apsp::compare

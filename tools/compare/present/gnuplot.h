// The one gnuplot driver: the terminals for a file type, quoting text for a
// script, and drawing a plot into bytes that are checked whole. gnuplot draws into a scratch
// folder; the bytes reach their file only through the output set (exporters.h), so a plot is
// written with the rest of a run's files or not at all.
//
// Nothing from an input reaches gnuplot as a command: labels, titles and file names enter a
// script only through gnuplot_quoted (a single-quoted string, in which gnuplot expands
// nothing, with control characters replaced, so that no newline can end the string's command
// and start another), and plot data goes through data files.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apsp::compare {

// A temporary folder for gnuplot to draw in, made under the temporary directory with
// `prefix` and a random part, and removed with everything in it when it goes.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The gnuplot terminals that can draw the plot file `plot`, best first, chosen by its
// extension (.png or .svg), `width` x `height` pixels; throws std::runtime_error for any
// other file name.
std::vector<std::string> plot_terminals(const std::string& plot, int width = 960, int height = 640);

// `text` as a gnuplot string in single quotes ('' stands for one quote), control characters
// and invalid UTF-8 replaced by '?'.
std::string gnuplot_quoted(const std::string& text);

struct Plot {
    std::string file;     // the plot's file name (its extension picks the terminal)
    std::string caption;  // for report.md
    std::string script;   // gnuplot commands after "set terminal" and "set output"
    // Data files the script reads: name inside the scratch folder, and contents.
    std::vector<std::pair<std::string, std::string>> data;
    int width = 960;  // pixels
    int height = 640;
};

// Draws the plot with the terminal for `extension` (".png" or ".svg", whatever plot.file says)
// in `scratch` and returns the file's bytes, checked whole: a PNG must end in its end chunk and
// an SVG in its closing tag, so that a plot cut short (a full disk, a killed gnuplot, which
// may still exit 0) is never taken for one. Throws std::runtime_error("gnuplot failed on
// FILE: why").
std::string draw_plot(const std::string& gnuplot, const Plot& plot, const std::string& extension,
                      const std::filesystem::path& scratch);

// Why `bytes` are not a whole plot of type `extension` (".png" or ".svg"), or empty.
std::string incomplete_plot(const std::string& bytes, const std::string& extension);

}  // namespace apsp::compare

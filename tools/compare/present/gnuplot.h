// The one gnuplot driver: finding gnuplot, the terminals for a file type, quoting text for a
// script, and drawing a plot into its file whole or not at all.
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

// The absolute path of `name` on PATH (or `name` itself when it holds a '/'), or empty.
std::string find_executable(const std::string& name);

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

// Writes the plot's data and script into `scratch` and draws it into `target` under a
// temporary name in the same folder, renamed once gnuplot succeeded. Throws
// std::runtime_error("gnuplot failed on FILE: why") and leaves no temporary file.
void draw_plot(const std::string& gnuplot, const Plot& plot, const std::filesystem::path& target,
               const std::filesystem::path& scratch);

}  // namespace apsp::compare

/*
 * Keeps the ordered list of exporters and the two steps around them. check_outputs runs before a
 * run: it asks each exporter's targets function for its files, tests each one for writability, and
 * rejects two outputs that resolve to one file. export_document renders every exporter in list
 * order, prints terminal text at once and holds everything else. Unless an interrupt was
 * requested, it then prints the "-" outputs and writes the files as one set. Document draws the
 * report's plots only when first asked and caches them.
 */
#include "tools/compare/present/exporters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/compare/present/plots.h"
#include "tools/compare/present/report_folder.h"
#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

// This order is the order of rendering and of terminal text; check_outputs walks the same list and
// skips entries whose targets is null.
const std::vector<Exporter>& exporters() {
    static const std::vector<Exporter> list = {
        {"text table", nullptr, render_terminal},
        {"CSV", file_targets, render_csv},
        {"JSON", nullptr, render_json},
        {"Markdown table", nullptr, render_markdown},
        {"plots", report_targets, render_plot_files},
        {"Markdown report", nullptr, render_report_markdown},
        {"HTML report", nullptr, render_report_html},
        {"scale's plot", series_plot_targets, render_series_plot},
    };
    return list;
}

Document::Document(const Results& results_, const Findings& findings_,
                   const ResultOutputs& outputs_, const DiffView* diff_, std::ostream& warnings)
    : results(results_), findings(findings_), outputs(outputs_), diff(diff_), warnings_(warnings) {}

const std::vector<DrawnPlot>& Document::report_plots() const {
    if (!plots_) {
        plots_ = std::make_unique<std::vector<DrawnPlot>>();
        // A diff document, or a run with no report folder, caches an empty list, so later calls
        // skip drawing too.
        if (diff == nullptr && !outputs.report.folder.empty()) {
            *plots_ = draw_report_plots(results, findings, outputs.report.gnuplot, warnings_);
            gnuplot_missing_ = find_executable(outputs.report.gnuplot).empty();
        }
    }
    return *plots_;
}

// report_plots runs first so the flag is set before it is read; otherwise it would stay false.
bool Document::gnuplot_missing() const {
    report_plots();
    return gnuplot_missing_;
}

namespace {

// Returns "" when the path looks writable, else the reason. A message from written_path keeps only
// the text after its last ": ", so "a: b" becomes "b".
std::string why_not_writable(const std::string& path) {
    fs::path target;
    try {
        target = io::written_path(fs::absolute(path));
    } catch (const std::exception& e) {
        const std::string what = e.what();
        const std::size_t colon = what.rfind(": ");
        return colon == std::string::npos ? what : what.substr(colon + 2);
    }
    struct stat info {};
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return "it is a folder";
    }
    if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A FIFO or device is written in place.
        return access(target.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    }
    // A regular or absent file needs a folder that exists and is writable and searchable, and, if
    // the file exists, write access to it.
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (!fs::is_directory(folder, ec)) {
        return "the folder " + folder.string() + " does not exist";
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write in " + folder.string() + ": " + std::strerror(errno);
    }
    if (fs::exists(target, ec) && access(target.c_str(), W_OK) != 0) {
        return std::strerror(errno);
    }
    return "";
}

}  // namespace

void check_outputs(const ResultOutputs& outputs) {
    if (!outputs.report.folder.empty()) {
        prepare_report_folder(outputs.report.folder);
    }
    // Resolved paths already claimed; weakly_canonical makes two spellings of one file compare
    // equal, and a path it cannot resolve is not checked for duplicates.
    std::set<fs::path> seen;
    for (const Exporter& exporter : exporters()) {
        if (exporter.targets == nullptr) {
            continue;
        }
        for (const std::string& path : exporter.targets(outputs)) {
            // Neither the terminal nor standard output is a file to check.
            if (path.empty() || path == "-") {
                continue;
            }
            const std::string why = why_not_writable(path);
            if (!why.empty()) {
                throw std::runtime_error("cannot write '" + printable(path) + "': " + why);
            }
            // Two outputs into one file: one of them would be lost.
            std::error_code ec;
            const fs::path written = fs::weakly_canonical(io::written_path(fs::absolute(path)), ec);
            if (!ec && !seen.insert(written).second) {
                throw std::runtime_error("two outputs would be written to '" + printable(path) +
                                         "'");
            }
        }
    }
}

bool export_document(const Document& document, std::ostream& out, std::ostream& warnings) {
    std::vector<Rendered> held;
    for (const Exporter& exporter : exporters()) {
        std::vector<Rendered> rendered;
        try {
            exporter.render(document, rendered);
        } catch (const std::exception&) {
            if (!interrupt_requested()) {
                throw;
            }
            break;  // gnuplot was stopped by the interrupt: nothing is written
        }
        for (Rendered& output : rendered) {
            // Terminal text goes out immediately, so it is printed even when an interrupt later
            // stops the files.
            if (output.target.empty()) {
                out << output.bytes;
                out.flush();
            } else {
                held.push_back(std::move(output));
            }
        }
    }
    if (interrupt_requested()) {
        // An interrupted run has no complete results: the files of an earlier run stay.
        if (!held.empty()) {
            warnings << "apsp-compare: interrupted: no file written, earlier files left as they "
                        "were"
                     << std::endl;
        }
        return false;
    }
    std::vector<io::FileText> files;
    // Standard-output pieces are printed only here, after the interrupt check, so they appear only
    // when the files are written too.
    for (Rendered& output : held) {
        if (output.target == "-") {
            out << output.bytes;
        } else {
            files.push_back({output.target, std::move(output.bytes)});
        }
    }
    out.flush();
    io::write_files_atomically(files);
    const ResultOutputs& asked = document.outputs;
    if (!asked.report.folder.empty()) {
        out << "\nReport written to " << printable(fs::absolute(asked.report.folder).string())
            << '\n';
    }
    // diff never reports a plot file, even when one was named.
    if (!asked.plot.file.empty() && document.diff == nullptr) {
        out << "\nPlot written to " << fs::absolute(asked.plot.file).string() << '\n';
    }
    out.flush();
    return true;
}

}  // namespace apsp::compare

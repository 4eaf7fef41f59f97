#include "tools/compare/present/report_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "tools/atomic_file.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/plots.h"
#include "tools/compare/present/views.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

void prepare_report_folder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw std::runtime_error("cannot create the report folder '" + printable(folder) + "'" +
                                 (ec ? ": " + ec.message() : std::string(": not a folder")));
    }
    std::string probe = (fs::path(folder) / ".write-test-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write in the report folder '" + printable(folder) + "'");
    }
    close(fd);
    fs::remove(probe, ec);
}

namespace {

// A scratch folder for plot data and scripts, removed with everything in it.
struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "apsp-report-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

std::string load_text() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) {
        return "";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ", load average %.2f at the end", load[0]);
    return buffer;
}

}  // namespace

void write_report(const ReportSettings& settings, const std::vector<RunRecord>& records,
                  const std::vector<Network>& networks, std::ostream& warnings) {
    prepare_report_folder(settings.folder);
    const fs::path folder = fs::absolute(settings.folder);  // gnuplot runs in another folder
    Scratch scratch;

    std::vector<Plot> plots = {time_bar_plot(records, networks), work_bar_plot(records, networks)};
    for (const std::string& series : series_in(networks)) {
        // The file's name keeps only plain characters of the series: no folder, no dots first.
        std::string name = "scaling-" + series;
        for (char& c : name) {
            const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' ||
                               c == '_' || c == '.';
            c = plain ? c : '_';
        }
        Plot plot = series_plot(series, name + ".png", "Seconds per iteration against n, " + series,
                                records, networks);
        if (!plot.file.empty()) {
            plot.caption = "Scaling of " + series + " (log-log)";
            plots.push_back(plot);
        }
    }

    const std::string gnuplot = find_executable(settings.gnuplot);
    std::vector<const Plot*> drawn;
    std::vector<std::string> failed;
    if (gnuplot.empty()) {
        warnings << "apsp-compare: the report has no plots: gnuplot ('"
                 << printable(settings.gnuplot)
                 << "') was not found (Debian or Ubuntu: apt-get install gnuplot-nox)" << std::endl;
    } else {
        for (const Plot& plot : plots) {
            try {
                draw_plot(gnuplot, plot, folder / plot.file, scratch.path);
                drawn.push_back(&plot);
            } catch (const std::exception& e) {
                failed.push_back(e.what());
                warnings << "apsp-compare: " << e.what() << "; the report says so" << std::endl;
            }
        }
    }

    const bool this_run = settings.machine.processor.empty();
    const Machine machine = this_run ? this_machine() : settings.machine;
    const std::string date = settings.date.empty() ? utc_now() : settings.date;
    io::write_file_atomically(folder / "report.md", [&](std::ostream& out) {
        out << "# " << printable(settings.title) << "\n\n";
        if (!settings.command.empty()) {
            out << "Command: `" << printable(settings.command) << "`\n\n";
        }
        out << "Machine: " << printable(machine_text(machine)) << (this_run ? load_text() : "")
            << "; " << date << ".\n\n";
        out << "## Networks\n\n";
        Rows rows = {{"network", "n", "m", "what it is"}};
        for (std::size_t index = 0; index < networks.size(); ++index) {
            const Network& network = networks[index];
            const bool known = network.facts_error.empty();
            rows.push_back({network.label, known ? std::to_string(network.facts.n) : "?",
                            known ? std::to_string(network.facts.m) : "?",
                            index < settings.network_notes.size() ? settings.network_notes[index]
                                                                  : network.path});
        }
        print_markdown_table(out, rows, "lrrl");
        for (const std::string& line : network_warnings(networks)) {
            out << "\n**Note:** " << printable(line) << ".\n";
        }
        for (const std::string& line : own_program_notes(records, networks)) {
            out << "\n**Note:** " << printable(line) << ".\n";
        }
        out << "\n## Summary\n\n" << time_summary_heading << "\n\n";
        print_markdown_table(out, time_summary_rows(records, networks), time_summary_align);
        out << '\n' << work_summary_heading << "\n\n";
        print_markdown_table(out, work_summary_rows(records, networks), "l");
        out << "\n## Plots\n\n";
        if (gnuplot.empty()) {
            out << "No plots: gnuplot was not found (`apt-get install gnuplot-nox`).\n";
        }
        for (const std::string& why : failed) {
            out << "Not drawn: " << printable(why) << ".\n\n";
        }
        for (const Plot* plot : drawn) {
            out << "![" << printable(plot->caption) << "](" << plot->file << ")\n\n";
        }
        out << "\n## Every run\n\n";
        write_markdown(out, records, networks);
    });
}

}  // namespace apsp::compare

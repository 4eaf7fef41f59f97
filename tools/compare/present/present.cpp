#include "tools/compare/present/present.h"

#include <filesystem>
#include <ostream>

#include "tools/compare/present/views.h"
#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare {

void check_result_outputs(const ResultOutputs& outputs) {
    check_outputs(outputs.files);
    if (!outputs.report.folder.empty()) {
        prepare_report_folder(outputs.report.folder);
    }
}

void print_table(std::ostream& out, const std::vector<RunRecord>& records,
                 const std::vector<Network>& networks) {
    const Table runs = runs_table(records, networks);
    print_aligned_table(out, runs.rows, runs.align);
}

void print_summary(std::ostream& out, const std::vector<RunRecord>& records,
                   const std::vector<Network>& networks) {
    if (records.empty()) {
        return;
    }
    out << time_summary_heading << "\n\n";
    print_aligned_table(out, time_summary_rows(records, networks), time_summary_align);
    out << '\n' << work_summary_heading << "\n\n";
    print_aligned_table(out, work_summary_rows(records, networks), "l");
}

void present_results(std::ostream& out, std::ostream& warnings, const Results& results,
                     const ResultOutputs& outputs) {
    print_table(out, results.records, results.networks);
    const std::vector<std::string> warnings_of_networks = network_warnings(results.networks);
    for (const std::string& line : warnings_of_networks) {
        out << "NOTE: " << printable(line) << '\n';
    }
    if (const std::vector<TwinCheck> twins = twin_checks(results.records); !twins.empty()) {
        const Table table = twins_table(twins, results.networks);
        out << '\n' << twins_heading << '\n';
        print_aligned_table(out, table.rows, table.align);
    }
    if (any_baseline(results.records)) {
        const Table ratios = ratios_table(results.records, results.networks);
        out << '\n' << ratios_heading << '\n';
        print_aligned_table(out, ratios.rows, ratios.align);
    }
    const bool with_report = !outputs.report.folder.empty();
    if (outputs.summary || with_report) {
        out << '\n';
        print_summary(out, results.records, results.networks);
        for (const std::string& line : warnings_of_networks) {
            out << "NOTE: " << printable(line) << '\n';
        }
    }
    if (const std::string noise = noise_paragraph(results); !noise.empty()) {
        out << '\n' << noise << '\n';
    }
    for (const std::string& series : series_in(results.networks)) {
        out << "\nGrowth exponents k over " << series
            << " (seconds per iteration ~ n^k, least-squares fit on log-log):\n";
        print_growth(out, growth_of(series, results.records, results.networks));
    }
    out.flush();
    if (interrupt_requested()) {
        // An interrupted run has no complete results: the files of an earlier run stay.
        const OutputFiles& f = outputs.files;
        if (!f.csv.empty() || !f.json.empty() || !f.markdown.empty() ||
            !outputs.report.folder.empty()) {
            warnings << "apsp-compare: interrupted: no file written, earlier files left as they "
                        "were"
                     << std::endl;
        }
        return;
    }
    write_outputs(outputs.files, results);
    if (with_report) {
        ReportSettings report = outputs.report;
        report.title = results.title;
        report.command = results.command;
        report.machine = results.machine;
        report.date = results.date;
        report.network_notes = results.network_notes;
        write_report(report, results.records, results.networks, warnings);
        out << "\nReport written to " << std::filesystem::absolute(report.folder).string() << '\n';
    }
}

}  // namespace apsp::compare

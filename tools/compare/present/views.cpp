#include "tools/compare/present/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "tools/compare/present/format.h"
#include "tools/compare/stats/cells.h"
#include "tools/compare/stats/statistics.h"
#include "tools/compare/text.h"

namespace apsp::compare {

std::vector<std::string> programs_of(const std::vector<RunRecord>& records) {
    std::vector<std::string> programs;
    for (const RunRecord& record : records) {
        if (std::find(programs.begin(), programs.end(), record.program) == programs.end()) {
            programs.push_back(record.program);
        }
    }
    return programs;
}

const RunRecord* find_record(const std::vector<RunRecord>& records, std::size_t network,
                             const std::string& program) {
    for (const RunRecord& record : records) {
        if (record.network == network && record.program == program) {
            return &record;
        }
    }
    return nullptr;
}

namespace {

std::string n_text(const Network& network, bool m) {
    if (!network.facts_error.empty()) {
        return "?";
    }
    return std::to_string(m ? network.facts.m : network.facts.n);
}

// What a cell shows for a run that has no time.
std::string no_time_text(const RunRecord* record) {
    if (record == nullptr) {
        return "";
    }
    switch (record->outcome) {
        case Outcome::ok:
            return "<clock";  // ran, but below the clock's millisecond step
        case Outcome::failed:
            return "FAILED";
        case Outcome::interrupted:
            return "-";
        default:
            return std::string(outcome_name(record->outcome));
    }
}

}  // namespace

std::int64_t peak_of(const RunRecord& record) {
    std::int64_t peak = -1;
    for (const Sample& sample : record.samples) {
        peak = std::max(peak, sample.peak_bytes);
    }
    return peak;
}

std::string mebibytes_text(std::int64_t bytes) {
    if (bytes < 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
    return text;
}

std::optional<std::size_t> largest_network(const std::vector<RunRecord>& records,
                                           const std::vector<Network>& networks) {
    std::optional<std::size_t> largest;
    for (const RunRecord& record : records) {
        const NetworkFacts& facts = networks[record.network].facts;
        if (peak_of(record) < 0) {
            continue;
        }
        if (!largest || std::pair(facts.n, facts.m) >
                            std::pair(networks[*largest].facts.n, networks[*largest].facts.m)) {
            largest = record.network;
        }
    }
    return largest;
}

std::string memory_summary_heading(const std::vector<RunRecord>& records,
                                   const std::vector<Network>& networks) {
    const std::optional<std::size_t> largest = largest_network(records, networks);
    if (!largest) {
        return "";
    }
    const Network& network = networks[*largest];
    return "Peak resident memory on the largest network, " + network.label +
           " (n = " + std::to_string(network.facts.n) +
           "), the most of any sample as the operating system counted it, beside the estimate "
           "the skip rule uses (MiB; a program skipped there has none measured):";
}

Rows memory_summary_rows(const std::vector<RunRecord>& records,
                         const std::vector<Network>& networks) {
    const std::optional<std::size_t> largest = largest_network(records, networks);
    if (!largest) {
        return {};
    }
    Rows rows = {{"program", "peak MiB", "estimate MiB", "peak / estimate"}};
    for (const std::string& program : programs_of(records)) {
        const RunRecord* record = find_record(records, *largest, program);
        const ProgramInfo* info = find_program(program);
        if (info == nullptr) {
            info = find_baseline(program);
        }
        const std::int64_t peak = record != nullptr ? peak_of(*record) : -1;
        const auto estimate =
            info != nullptr && info->memory != MemoryModel::unknown
                ? static_cast<std::int64_t>(estimate_memory(*info, networks[*largest].facts))
                : std::int64_t{-1};
        std::string share = "-";
        if (peak >= 0 && estimate > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f",
                          static_cast<double>(peak) / static_cast<double>(estimate));
            share = text;
        }
        rows.push_back({program, mebibytes_text(peak), mebibytes_text(estimate), share});
    }
    return rows;
}

Table runs_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    Table table;
    table.align = "lrrlrrrrrl";  // columns that hold numbers are aligned right
    table.rows.push_back({"network", "n", "m", "program", "iterations", "sum", "s/iteration",
                          "work/iteration", "peak MiB", "agrees"});
    for (const RunRecord& record : records) {
        const Network& network = networks[record.network];
        const bool ok = record.outcome == Outcome::ok;
        table.rows.push_back({
            network.label,
            n_text(network, false),
            n_text(network, true),
            record.program,
            ok ? std::to_string(record.iterations) : "-",
            ok ? std::to_string(record.sum) : "-",
            seconds_per_iteration_text(record),
            ok && record.work_per_iteration ? std::to_string(*record.work_per_iteration) : "-",
            mebibytes_text(peak_of(record)),
            record.agreement,
        });
    }
    return table;
}

// ---- summary ------------------------------------------------------------------------------

const char* const time_summary_align = "lrrlr";
const char* const time_summary_heading =
    "Time per iteration as a multiple of the fastest program on each network (x1.0 = fastest; "
    "processor seconds):";
const char* const work_summary_heading =
    "Work per iteration, each program's own counter (improvements, passing offers, lowered "
    "entries or counted triples; k = 10^3, M = 10^6, G = 10^9; the 32-bit counters wrap above "
    "4.29G):";

namespace {

// "x2.0 [1.9-2.1]": the multiple of the fastest with its interval when both cells have
// several samples; "x1.0 (tie)" when the two intervals overlap.
std::string multiple_cell(const stats::SampleSummary& own, const stats::SampleSummary& fastest,
                          bool is_fastest, bool is_tied) {
    const stats::Multiple multiple = stats::multiple_of_fastest(own, fastest);
    std::string text = multiple_text(multiple.ratio);
    if (is_fastest) {
        return text;
    }
    if (is_tied) {
        return text + " (tie)";
    }
    if (own.count > 1 && fastest.count > 1) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer,
                      multiple.interval.high < 9.95 ? " [%.1f-%.1f]" : " [%.0f-%.0f]",
                      multiple.interval.low, multiple.interval.high);
        text += buffer;
    }
    return text;
}

}  // namespace

namespace {

// A cell that ran cleanly but whose sum differs with no known reason.
bool wrong_sum(const RunRecord* record) {
    return record != nullptr && record->outcome == Outcome::ok && record->unexplained;
}

// A cell that ran cleanly and whose sum agrees, but reads <clock: its time per iteration
// lies anywhere below one clock step, so no other cell can be called faster than it.
bool below_clock(const RunRecord* record) {
    return record != nullptr && record->outcome == Outcome::ok && !record->unexplained &&
           !record->summary.timing;
}

// The cells of one network in the programs' order.
std::vector<const RunRecord*> network_cells(const std::vector<RunRecord>& records,
                                            std::size_t network,
                                            const std::vector<std::string>& programs) {
    std::vector<const RunRecord*> cells;
    for (const std::string& program : programs) {
        cells.push_back(find_record(records, network, program));
    }
    return cells;
}

// A wrong sum's cell: its multiple of the fastest when both have a time, and the mark.
std::string wrong_sum_cell(const RunRecord& record, const stats::SampleSummary* best) {
    if (best == nullptr || !record.summary.timing) {
        return wrong_sum_mark;
    }
    return multiple_text(stats::multiple_of_fastest(*record.summary.timing, *best).ratio) + " " +
           wrong_sum_mark;
}

}  // namespace

Rows time_summary_rows(const std::vector<RunRecord>& records,
                       const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    Rows rows;
    rows.push_back({"network", "n", "m", "fastest", "s/iteration"});
    rows[0].insert(rows[0].end(), programs.begin(), programs.end());
    for (std::size_t index = 0; index < networks.size(); ++index) {
        const std::vector<const RunRecord*> cells = network_cells(records, index, programs);
        // A wrong sum takes no part; a cell below the clock leaves no program fastest.
        std::vector<const stats::CellSummary*> summaries;
        for (const RunRecord* cell : cells) {
            summaries.push_back(cell != nullptr && !wrong_sum(cell) ? &cell->summary : nullptr);
        }
        const bool unknown = std::any_of(cells.begin(), cells.end(), below_clock);
        // The fastest and every program whose interval overlaps its interval.
        const stats::Fastest fastest = unknown ? stats::Fastest{} : stats::fastest_cells(summaries);
        const stats::SampleSummary* best =
            fastest.best >= 0 ? &*summaries[static_cast<std::size_t>(fastest.best)]->timing
                              : nullptr;
        std::string tied_set =
            best != nullptr ? programs[static_cast<std::size_t>(fastest.best)] : "-";
        for (const int cell : fastest.set) {
            if (cell != fastest.best) {
                tied_set += ", " + programs[static_cast<std::size_t>(cell)];
            }
        }
        std::vector<std::string> row = {networks[index].label, n_text(networks[index], false),
                                        n_text(networks[index], true), tied_set,
                                        best != nullptr ? format_seconds(best->median) : "-"};
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const int cell = static_cast<int>(p);
            const bool tied =
                std::find(fastest.set.begin(), fastest.set.end(), cell) != fastest.set.end();
            if (wrong_sum(cells[p])) {
                row.push_back(wrong_sum_cell(*cells[p], best));
            } else if (best != nullptr && summaries[p] != nullptr && summaries[p]->timing) {
                row.push_back(
                    multiple_cell(*summaries[p]->timing, *best, cell == fastest.best, tied));
            } else if (unknown && summaries[p] != nullptr && summaries[p]->timing) {
                row.push_back(format_seconds(summaries[p]->timing->median));
            } else {
                row.push_back(no_time_text(cells[p]));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> summary_notes(const std::vector<RunRecord>& records,
                                       const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::string clocked;
        for (const RunRecord* cell : network_cells(records, index, programs)) {
            if (below_clock(cell)) {
                clocked += (clocked.empty() ? "" : ", ") + cell->program;
            }
        }
        if (!clocked.empty()) {
            lines.push_back(networks[index].label + ": no program is named fastest, since " +
                            clocked +
                            " read <clock (below the clock's step per iteration, its time "
                            "unknown below it); times are shown as seconds per iteration");
        }
    }
    return lines;
}

std::string wrong_sums_line(const std::vector<RunRecord>& records,
                            const std::vector<Network>& networks) {
    std::string line;
    for (const RunRecord& record : records) {
        if (wrong_sum(&record)) {
            line += (line.empty() ? "" : "; ") + networks[record.network].label + " " +
                    record.program + " (" + record.agreement + ")";
        }
    }
    if (line.empty()) {
        return line;
    }
    return std::string(wrong_sum_mark) +
           ", a sum that differs with no known reason, its time neither fastest nor a "
           "reference: " +
           line;
}

std::vector<std::string> network_warnings(const std::vector<Network>& networks) {
    std::vector<std::string> lines;
    for (const Network& network : networks) {
        const NetworkFacts& f = network.facts;
        if (!network.facts_error.empty()) {
            continue;
        }
        if (f.arc_lines == 0) {
            lines.push_back(network.label +
                            " has no arcs: every sum is 0 and a time measures only "
                            "the programs' set-up");
        }
        if (f.arc_lines < f.m) {
            lines.push_back(network.label + ": its problem line promises " + std::to_string(f.m) +
                            " arcs, the file holds " + std::to_string(f.arc_lines) +
                            " arc lines; it may be cut short or damaged");
        }
        if (f.may_reach_inf) {
            std::string line = network.label +
                               ": a shortest path may weigh 9999999 or more (n - 1 times the "
                               "largest weight is " +
                               std::to_string(std::int64_t{f.n - 1} * f.largest_weight) +
                               "), and the programs count such a pair as having no path";
            if (f.pairs_beyond_inf == 0) {
                line += "; a 64-bit search finds no such pair, so the sums are whole";
            } else if (f.pairs_beyond_inf > 0) {
                line += "; a 64-bit search finds " + std::to_string(f.pairs_beyond_inf) +
                        " such pairs: the true sum of finite distances is " +
                        std::to_string(f.true_sum) + ", the programs' sums leave those pairs out";
            }
            lines.push_back(line);
        }
    }
    return lines;
}

const char* const twins_heading =
    "Twins, the same computation in two forms: the second's time over the first's, with the "
    "ratio's 95 % interval (an exact rank interval; a lower coverage shown where the samples "
    "allow no more). Apart from 1, a bias of this run that the intervals do not see:";

std::vector<TwinCheck> twin_checks(const std::vector<RunRecord>& records) {
    std::vector<TwinCheck> twins;
    for (const RunRecord& record : records) {
        for (const TwinPair& pair : twin_pairs()) {
            if (record.program != pair.first) {
                continue;
            }
            const RunRecord* other = find_record(records, record.network, std::string(pair.second));
            if (other == nullptr || other->unexplained || record.unexplained) {
                continue;
            }
            const std::optional<stats::TwinRatio> ratio =
                stats::twin_ratio(record.summary, other->summary, twin_threshold);
            if (!ratio) {
                continue;
            }
            TwinCheck twin;
            static_cast<stats::TwinRatio&>(twin) = *ratio;
            twin.network = record.network;
            twin.first = record.program;
            twin.second = other->program;
            twins.push_back(twin);
        }
    }
    return twins;
}

namespace {

std::string twin_interval_text(const stats::RatioInterval& interval) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%.3f-%.3f]", interval.interval.low,
                  interval.interval.high);
    std::string text = buffer;
    if (!interval.reached) {
        std::snprintf(buffer, sizeof buffer, " %.0f %%", interval.coverage * 100);
        text += buffer;
    }
    return text;
}

}  // namespace

std::string twin_text(const TwinCheck& twin, const std::vector<Network>& networks) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.3f ", twin.ratio);
    return twin.second + " / " + twin.first + " on " + networks[twin.network].label + ": " + ratio +
           twin_interval_text(twin.interval);
}

Table twins_table(const std::vector<TwinCheck>& twins, const std::vector<Network>& networks) {
    Table table;
    table.align = "llrll";
    table.rows.push_back({"network", "twins", "ratio", "95 % interval", ""});
    for (const TwinCheck& twin : twins) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.3f", twin.ratio);
        table.rows.push_back({networks[twin.network].label, twin.second + " / " + twin.first, ratio,
                              twin_interval_text(twin.interval),
                              twin.apart    ? "APART"
                              : twin.judged ? ""
                                            : "too few samples"});
    }
    return table;
}

std::vector<std::string> own_program_notes(const std::vector<RunRecord>& records,
                                           const std::vector<Network>& networks) {
    std::vector<std::string> lines;
    std::vector<std::string> untimed;
    for (const RunRecord& record : records) {
        if (record.process_time &&
            std::find(untimed.begin(), untimed.end(), record.program) == untimed.end()) {
            untimed.push_back(record.program);
        }
    }
    for (const std::string& program : untimed) {
        lines.push_back(program +
                        " prints no time line: its times (marked \"process\") are the "
                        "processor time of its whole process from the operating system, "
                        "reading the network and starting up included");
    }
    std::string judged;
    for (const Network& network : networks) {
        if (network.reference_sum) {
            judged += (judged.empty() ? "" : ", ") + network.label;
        }
    }
    if (!judged.empty()) {
        lines.push_back("none of the nine searches ran on " + judged +
                        ": the sums there are judged against spheap's sum from one run");
    }
    return lines;
}

std::vector<std::string> run_notes(const std::vector<RunRecord>& records,
                                   const std::vector<Network>& networks) {
    std::vector<std::string> lines = network_warnings(networks);
    for (const std::string& line : own_program_notes(records, networks)) {
        lines.push_back(line);
    }
    return lines;
}

std::string noise_paragraph(const Results& results, const std::vector<TwinCheck>& twins) {
    stats::NoiseReport report;
    stats::SamplingRule rule;
    rule.target_half_width = results.target_width;
    for (const RunRecord& record : results.records) {
        const std::optional<stats::SampleSummary>& summary = record.summary.timing;
        if (!summary) {
            continue;
        }
        ++report.cells;
        const bool outlying =
            std::any_of(summary->outlier.begin(), summary->outlier.end(), [](bool o) { return o; });
        report.cells_with_outliers += outlying ? 1 : 0;
        const bool at_cap = results.sample_cap > 0 && summary->count >= results.sample_cap;
        report.cells_wide_at_cap +=
            at_cap && summary->count >= 3 && stats::too_wide(*summary, rule) ? 1 : 0;
    }
    report.stolen_seconds = std::max(results.stolen_seconds, 0.0);
    report.run_seconds = results.run_seconds;
    std::vector<std::string> apart;
    for (const TwinCheck& twin : twins) {
        if (twin.apart) {
            apart.push_back(twin_text(twin, results.networks));
        }
    }
    report.twins_apart = static_cast<int>(apart.size());
    const stats::NoiseFindings findings = stats::judge_noise(report);
    if (!stats::noisy(findings)) {
        return "";
    }
    std::vector<std::string> signs;
    if (findings.many_outliers) {
        signs.push_back(std::to_string(report.cells_with_outliers) + " of " +
                        std::to_string(report.cells) + " cells have outlying samples");
    }
    if (findings.wide_at_cap) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer,
                      "%d cells used every sample they were allowed and their interval is still "
                      "wider than +-%.0f %%",
                      report.cells_wide_at_cap, results.target_width * 100);
        signs.push_back(buffer);
    }
    if (findings.stolen) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer,
                      "the host took %.1f s of processor time from this machine during the "
                      "%.*f s run",
                      report.stolen_seconds, report.run_seconds < 10 ? 1 : 0, report.run_seconds);
        signs.push_back(buffer);
    }
    if (findings.twins_apart) {
        std::string sign = "twins that run the same computation differ (";
        for (std::size_t i = 0; i < apart.size(); ++i) {
            sign += (i == 0 ? "" : "; ") + printable(apart[i]);
        }
        signs.push_back(sign + "), a bias of this run that the intervals do not see");
    }
    std::string text = "The machine was noisy during this run: ";
    for (std::size_t i = 0; i < signs.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == signs.size() ? "; and " : "; ") + signs[i];
    }
    text +=
        ". Times that differ inside their intervals are ties. To trust smaller differences, "
        "run again on an idle machine (no other jobs, a dedicated core or host), or allow more "
        "samples with --max-samples.";
    return text;
}

Rows work_summary_rows(const std::vector<RunRecord>& records,
                       const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    Rows rows;
    rows.push_back({"network"});
    rows[0].insert(rows[0].end(), programs.begin(), programs.end());
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::vector<std::string> row = {networks[index].label};
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            if (wrong_sum(record)) {
                row.push_back(wrong_sum_mark);
            } else if (record && record->outcome == Outcome::ok && record->work_per_iteration) {
                row.push_back(work_text(*record->work_per_iteration));
            } else {
                row.push_back(record && record->outcome == Outcome::ok ? "-"
                                                                       : no_time_text(record));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// ---- ratios to the baselines --------------------------------------------------------------

namespace {

// Seconds per iteration of a yardstick that ran cleanly.
std::optional<double> clean_seconds(const RunRecord& record) {
    return record.unexplained ? std::nullopt : stats::median_of(record.summary);
}

bool is_program(const std::string& name) {
    const ProgramInfo* found = find_program(name);
    return found != nullptr && found->role == Role::program;
}

// "0.86 [0.83-0.89]": the ratio and its 95 % interval; the ratio alone where the interval is
// a point (one sample on each side).
std::string ratio_text(const std::optional<double>& ratio, const stats::Interval& interval) {
    if (!ratio) {
        return "-";
    }
    char buffer[64];
    if (interval.low < interval.high) {
        std::snprintf(buffer, sizeof buffer, "%.2f [%.2f-%.2f]", *ratio, interval.low,
                      interval.high);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f", *ratio);
    }
    return buffer;
}

std::string seconds_text(double seconds) {
    return seconds > 0 ? format_seconds(seconds) : "-";
}

// The ratio of two cells' medians with its bootstrap interval (stats::cell_ratio); both
// cells have a median where it is asked.
stats::CellRatio ratio_of(const RunRecord& record, const RunRecord& yardstick) {
    return stats::cell_ratio(record.summary, yardstick.summary).value_or(stats::CellRatio{});
}

ProgramRatios ratios_of(const std::vector<RunRecord>& records, const RunRecord& record) {
    ProgramRatios ratios;
    ratios.network = record.network;
    ratios.program = record.program;
    ratios.kind = program_kind(record.program);
    ratios.plain_port = plain_port_of(record.program);
    ratios.wrong_sum = wrong_sum(&record);
    const std::optional<double> own = clean_seconds(record);
    ratios.seconds = own.value_or(0);
    const RunRecord* library = nullptr;
    const RunRecord* plain = nullptr;
    for (const RunRecord& other : records) {
        if (other.network != record.network) {
            continue;
        }
        const ProgramInfo* baseline = find_baseline(other.program);
        const std::optional<double> seconds = clean_seconds(other);
        if (baseline == nullptr || !seconds) {
            continue;
        }
        if (baseline->role == Role::library && baseline->kind == ratios.kind &&
            (library == nullptr || *seconds < ratios.fastest_library_seconds)) {
            library = &other;
            ratios.fastest_library = other.program;
            ratios.fastest_library_seconds = *seconds;
        }
        if (other.program == ratios.plain_port) {
            plain = &other;
            ratios.plain_port_seconds = *seconds;
        }
    }
    const auto ratio_to = [&](const RunRecord* yardstick,
                              stats::Interval& interval) -> std::optional<double> {
        if (!own || yardstick == nullptr) {
            return std::nullopt;
        }
        const stats::CellRatio ratio = ratio_of(record, *yardstick);
        interval = ratio.interval;
        return ratio.ratio;
    };
    ratios.to_fastest_library = ratio_to(library, ratios.to_fastest_library_interval);
    ratios.to_plain_port = ratio_to(plain, ratios.to_plain_port_interval);
    return ratios;
}

}  // namespace

std::vector<ProgramRatios> program_ratios(const std::vector<RunRecord>& records) {
    std::vector<ProgramRatios> all;
    for (const RunRecord& record : records) {
        if (record.outcome == Outcome::ok && is_program(record.program)) {
            all.push_back(ratios_of(records, record));
        }
    }
    return all;
}

bool any_baseline(const std::vector<RunRecord>& records) {
    return std::any_of(records.begin(), records.end(), [](const RunRecord& record) {
        return find_baseline(record.program) != nullptr;
    });
}

const char* const ratios_heading =
    "Seconds per iteration as a ratio to the fastest library baseline of the program's kind "
    "and to its plain port (below 1: the program is faster), with the ratio's 95 % interval "
    "(a bootstrap of both cells' samples)";

Table ratios_table(const std::vector<ProgramRatios>& ratios, const std::vector<Network>& networks) {
    Table table;
    table.align = "lllrlrrlrr";
    table.rows.push_back({"network", "program", "kind", "s/iteration", "fastest library",
                          "s/iteration", "ratio", "plain port", "s/iteration", "ratio"});
    for (const ProgramRatios& r : ratios) {
        table.rows.push_back({
            networks[r.network].label,
            r.wrong_sum ? r.program + " " + wrong_sum_mark : r.program,
            std::string(kind_name(r.kind)),
            seconds_text(r.seconds),
            r.fastest_library.empty() ? "-" : r.fastest_library,
            seconds_text(r.fastest_library_seconds),
            ratio_text(r.to_fastest_library, r.to_fastest_library_interval),
            r.plain_port_seconds > 0 ? r.plain_port : "-",
            seconds_text(r.plain_port_seconds),
            ratio_text(r.to_plain_port, r.to_plain_port_interval),
        });
    }
    return table;
}

const char* const library_ratios_heading =
    "Seconds per iteration as a ratio to each library baseline of the program's kind, with the "
    "ratio's 95 % interval";

Table library_ratios_table(const std::vector<RunRecord>& records,
                           const std::vector<Network>& networks) {
    Table table;
    table.align = "lllrr";
    table.rows.push_back({"network", "program", "library", "s/iteration", "ratio"});
    for (const RunRecord& record : records) {
        const std::optional<double> own = clean_seconds(record);
        if (record.outcome != Outcome::ok || !is_program(record.program) || !own) {
            continue;
        }
        for (const RunRecord& other : records) {
            const ProgramInfo* baseline = find_baseline(other.program);
            const std::optional<double> seconds = clean_seconds(other);
            if (other.network != record.network || baseline == nullptr ||
                baseline->role != Role::library || baseline->kind != program_kind(record.program) ||
                !seconds) {
                continue;
            }
            const stats::CellRatio ratio = ratio_of(record, other);
            table.rows.push_back({networks[record.network].label, record.program, other.program,
                                  seconds_text(*seconds), ratio_text(ratio.ratio, ratio.interval)});
        }
    }
    return table;
}

std::string ratio_csv_header() {
    return "fastest_library,ratio_to_fastest_library,plain_port,ratio_to_plain_port,"
           "ratio_to_fastest_library_low,ratio_to_fastest_library_high,ratio_to_plain_port_low,"
           "ratio_to_plain_port_high";
}

std::string ratio_csv_cells(const std::vector<RunRecord>& records, const RunRecord& record) {
    if (record.outcome != Outcome::ok || !is_program(record.program)) {
        return ratio_csv_cells(nullptr);
    }
    const ProgramRatios ratios = ratios_of(records, record);
    return ratio_csv_cells(&ratios);
}

std::string ratio_csv_cells(const ProgramRatios* ratios) {
    if (ratios == nullptr) {
        return ",,,,,,,";
    }
    const ProgramRatios& r = *ratios;
    const auto number = [](const std::optional<double>& ratio, double value) {
        if (!ratio) {
            return std::string();
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", value);
        return std::string(buffer);
    };
    const std::optional<double>& library = r.to_fastest_library;
    const std::optional<double>& plain = r.to_plain_port;
    return (library ? r.fastest_library : "") + "," + number(library, library.value_or(0)) + "," +
           (plain ? r.plain_port : "") + "," + number(plain, plain.value_or(0)) + "," +
           number(library, r.to_fastest_library_interval.low) + "," +
           number(library, r.to_fastest_library_interval.high) + "," +
           number(plain, r.to_plain_port_interval.low) + "," +
           number(plain, r.to_plain_port_interval.high);
}

// ---- growing series -----------------------------------------------------------------------

std::optional<std::string> series_of(const std::string& given) {
    std::string label = given;
    for (const char* ending : {".gr.gz", ".gr"}) {
        if (label.ends_with(ending)) {
            label.resize(label.size() - std::string(ending).size());
            break;
        }
    }
    const std::size_t at = label.rfind("-n");
    if (at == std::string::npos || at == 0 || at + 2 == label.size()) {
        return std::nullopt;
    }
    for (std::size_t i = at + 2; i < label.size(); ++i) {
        if (label[i] < '0' || label[i] > '9') {
            return std::nullopt;
        }
    }
    return label.substr(0, at);
}

std::vector<std::string> series_in(const std::vector<Network>& networks) {
    std::vector<std::string> found;
    for (const Network& network : networks) {
        const auto series = series_of(network.label);
        if (!series || std::find(found.begin(), found.end(), *series) != found.end()) {
            continue;
        }
        const auto members = std::count_if(networks.begin(), networks.end(), [&](const Network& n) {
            return series_of(n.label) == series;
        });
        if (members >= 2) {
            found.push_back(*series);
        }
    }
    return found;
}

std::vector<Growth> growth_of(const std::string& series, const std::vector<RunRecord>& records,
                              const std::vector<Network>& networks) {
    std::vector<Growth> growth;
    for (const std::string& program : programs_of(records)) {
        std::vector<stats::Point> points;
        bool wrong = false;
        for (const RunRecord& record : records) {
            if (record.program != program || series_of(networks[record.network].label) != series) {
                continue;
            }
            if (const auto seconds = stats::median_of(record.summary)) {
                points.push_back({static_cast<double>(networks[record.network].facts.n), *seconds});
                wrong = wrong || wrong_sum(&record);
            }
        }
        growth.push_back({program, stats::growth_exponent(points), points.size(), wrong});
    }
    return growth;
}

void print_growth(std::ostream& out, const std::vector<Growth>& growth) {
    for (const Growth& g : growth) {
        char buffer[64];
        if (g.exponent) {
            std::snprintf(buffer, sizeof buffer, "%5.2f", *g.exponent);
        } else {
            std::snprintf(buffer, sizeof buffer, "%5s", "n/a");
        }
        const std::string program = printable(g.program);  // from a results file, maybe
        out << "  " << program
            << std::string(14 - std::min<std::size_t>(display_width(program), 13), ' ') << buffer
            << "  (" << g.sizes << " sizes)"
            << (g.wrong_sum ? std::string("  ") + wrong_sum_mark : "") << '\n';
    }
}

}  // namespace apsp::compare

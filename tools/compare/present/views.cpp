/*
 * Builds the Table values and note lines that the renderers show, from a run's records and its
 * networks. A record refers to its network by index and to its program by name. programs_of fixes
 * the program order as first met, and each table built one row per network looks up one record per
 * program with find_record. A cell with an unexplained sum is kept out of the choice of the
 * fastest program and out of the twin checks, and a cell timed below the clock's step leaves its
 * network with no fastest program. The ratio views compare each program with baseline records on
 * the same network, and the growth views group networks into series by labels ending in -n and
 * digits.
 */
#include "tools/compare/present/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/compare/present/format.h"
#include "tools/compare/stats/cells.h"
#include "tools/compare/stats/statistics.h"
#include "tools/compare/text.h"

namespace apsp::compare {

// Distinct program names in the order they first appear in records. This order sets the program
// columns of the time and work tables and the rows of the memory and growth tables.
std::vector<std::string> programs_of(const std::vector<RunRecord>& records) {
    std::vector<std::string> programs;
    for (const RunRecord& record : records) {
        if (std::find(programs.begin(), programs.end(), record.program) == programs.end()) {
            programs.push_back(record.program);
        }
    }
    return programs;
}

// The first record for that network index and program, or nullptr when the program did not run
// there.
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

// A network's n or m, "?" when its facts could not be read.
Cell size_cell(const Network& network, bool m) {
    // A network whose facts could not be read shows "?" for both n and m.
    if (!network.facts_error.empty()) {
        return text_cell("?");
    }
    return count_cell(m ? network.facts.m : network.facts.n);
}

// What a cell shows for a run that has no time.
std::string no_time_text(const RunRecord* record) {
    if (record == nullptr) {
        return "";
    }
    // A missing record gives an empty cell. A clean run with no time reads "<clock", and any
    // outcome without a case of its own shows its outcome name.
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

// The most resident memory of any of the record's samples, in bytes; -1 when none was measured.
std::int64_t peak_of(const RunRecord& record) {
    // Starts at -1, so a record with no samples, or with only negative peak_bytes, gives -1.
    std::int64_t peak = -1;
    for (const Sample& sample : record.samples) {
        peak = std::max(peak, sample.peak_bytes);
    }
    return peak;
}

// Bytes in MiB; "-" for a negative count.
Cell mebibytes_cell(std::int64_t bytes) {
    if (bytes < 0) {
        return text_cell("-");
    }
    // Divides by 1 << 20, the bytes in a MiB: 3145728 bytes gives 3.0.
    return number_cell(static_cast<double>(bytes) / (1 << 20));
}

// Finds the network with the largest (n, m) among those where some record measured a peak,
// comparing n first and m on a tie. An exact tie keeps the network met first. The result is
// nullopt when no record measured memory.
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

}  // namespace

Table memory_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    Table table;
    table.name = "memory";
    table.columns = {column("program", "program", Form::program),
                     column("peak", "peak MiB", Form::mebibytes),
                     column("estimate", "estimate MiB", Form::mebibytes),
                     column("share", "peak / estimate", Form::ratio)};
    const std::optional<std::size_t> largest = largest_network(records, networks);
    // With no peak measured anywhere, the table keeps its columns but gets no heading and no rows.
    if (!largest) {
        return table;
    }
    const Network& network = networks[*largest];
    table.heading = "Peak resident memory on the largest network, " + network.label +
                    " (n = " + std::to_string(network.facts.n) +
                    "), the most of any sample as the operating system counted it, beside the "
                    "estimate the skip rule uses (MiB; a program skipped there has none measured):";
    for (const std::string& program : programs_of(records)) {
        const RunRecord* record = find_record(records, *largest, program);
        // The program's memory model is looked up among the programs first, then among the
        // baselines.
        const ProgramInfo* info = find_program(program);
        if (info == nullptr) {
            info = find_baseline(program);
        }
        const std::int64_t peak = record != nullptr ? peak_of(*record) : -1;
        // -1 marks an unknown estimate, which mebibytes_cell shows as "-".
        const auto estimate =
            info != nullptr && info->memory != MemoryModel::unknown
                ? static_cast<std::int64_t>(estimate_memory(*info, networks[*largest].facts))
                : std::int64_t{-1};
        // The share needs a measured peak and a positive estimate. A peak of 12 MiB over an
        // estimate of 8 MiB gives 1.50.
        const Cell share =
            peak >= 0 && estimate > 0
                ? number_cell(static_cast<double>(peak) / static_cast<double>(estimate))
                : text_cell("-");
        table.rows.push_back(
            {text_cell(program), mebibytes_cell(peak), mebibytes_cell(estimate), share});
    }
    return table;
}

Cell seconds_cell(const RunRecord& record) {
    const stats::CellSummary& cell = record.summary;
    // A failed or interrupted run, or one with no samples, shows "-" instead of a time.
    if (record.outcome != Outcome::ok || record.samples.empty()) {
        return text_cell("-");
    }
    // A program without a time line is timed by the operating system, start-up included.
    const Mark mark = record.process_time ? Mark::process_time : Mark::none;
    if (!cell.timing) {
        // Below the clock's resolution: less than one step of the clock per iteration.
        Cell bound = number_cell(cell.resolution, mark);
        bound.bound = true;
        return bound;
    }
    const stats::SampleSummary& timing = *cell.timing;
    // A single sample has no interval, so only the median shows. More samples show the median with
    // its interval.
    return timing.count == 1 ? number_cell(timing.median, mark)
                             : number_cell(timing.median, timing.interval, mark);
}

Table runs_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    Table table;
    table.name = "runs";
    table.columns = {column("network", "network", Form::network),
                     column("n", "n", Form::count),
                     column("m", "m", Form::count),
                     column("program", "program", Form::program),
                     column("iterations", "iterations", Form::count),
                     column("sum", "sum", Form::count),
                     column("seconds_per_iteration", "s/iteration", Form::seconds),
                     column("work_per_iteration", "work/iteration", Form::count),
                     column("peak", "peak MiB", Form::mebibytes),
                     column("agrees", "agrees", Form::text)};
    for (const RunRecord& record : records) {
        const Network& network = networks[record.network];
        // A run that did not end ok has no iteration count, sum or work, so those show "-". Its
        // peak and agreement still show.
        const bool ok = record.outcome == Outcome::ok;
        table.rows.push_back({
            text_cell(network.label),
            size_cell(network, false),
            size_cell(network, true),
            text_cell(record.program),
            ok ? count_cell(record.iterations) : text_cell("-"),
            ok ? count_cell(record.sum) : text_cell("-"),
            seconds_cell(record),
            ok && record.work_per_iteration ? count_cell(*record.work_per_iteration)
                                            : text_cell("-"),
            mebibytes_cell(peak_of(record)),
            text_cell(record.agreement),
        });
    }
    return table;
}

Table networks_table(const Results& results) {
    Table table;
    table.name = "networks";
    table.columns = {column("network", "network", Form::network), column("n", "n", Form::count),
                     column("m", "m", Form::count), column("about", "what it is", Form::text)};
    for (std::size_t index = 0; index < results.networks.size(); ++index) {
        const Network& network = results.networks[index];
        // A note is the study's own Markdown; a path is text.
        Cell about = text_cell(network.path);
        if (index < results.network_notes.size() && !results.network_notes[index].empty()) {
            about = text_cell(results.network_notes[index]);
            // The cell's own form replaces the column's text form, so the Markdown renderer passes
            // this cell through unescaped.
            about.form = Form::note;
        }
        table.rows.push_back(
            {text_cell(network.label), size_cell(network, false), size_cell(network, true), about});
    }
    return table;
}

// ---- summary ------------------------------------------------------------------------------

namespace {

// "x2.0 [1.9-2.1]": the multiple of the fastest with its interval when both cells have
// several samples; "x1.0 (tie)" when the two intervals overlap.
Cell multiple_cell(const stats::SampleSummary& own, const stats::SampleSummary& fastest,
                   bool is_fastest, bool is_tied) {
    // The ratio is computed for every cell. The fastest cell and its ties show only the ratio with
    // their mark, and no interval.
    const stats::Multiple multiple = stats::multiple_of_fastest(own, fastest);
    if (is_fastest || is_tied) {
        return number_cell(multiple.ratio, is_fastest ? Mark::fastest : Mark::tied);
    }
    // An interval needs more than one sample on both sides; otherwise only the ratio shows.
    if (own.count > 1 && fastest.count > 1) {
        return number_cell(multiple.ratio, multiple.interval);
    }
    return number_cell(multiple.ratio);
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
    // One entry per program, nullptr where the program has no record on this network, so the
    // indices match programs.
    std::vector<const RunRecord*> cells;
    for (const std::string& program : programs) {
        cells.push_back(find_record(records, network, program));
    }
    return cells;
}

// A wrong sum's cell: its multiple of the fastest when both have a time, and the mark.
Cell wrong_sum_cell(const RunRecord& record, const stats::SampleSummary* best) {
    // Without a fastest time, or without its own time, a wrong sum has empty text and reads just
    // "WRONG SUM".
    if (best == nullptr || !record.summary.timing) {
        return text_cell("", Mark::wrong_sum);
    }
    return number_cell(stats::multiple_of_fastest(*record.summary.timing, *best).ratio,
                       Mark::wrong_sum);
}

// What a cell shows for a run that has no time, or no count.
Cell no_time_cell(const RunRecord* record) {
    return text_cell(no_time_text(record));
}

// The summary's columns: the network's, then one per program.
std::vector<Column> network_columns(const std::vector<std::string>& programs, Form form,
                                    std::vector<Column> columns) {
    for (const std::string& program : programs) {
        // Each program column's key is "program:" plus the name, so it cannot match the fixed
        // columns' keys.
        columns.push_back(column("program:" + program, program, form));
    }
    return columns;
}

}  // namespace

Table time_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    Table table;
    table.name = "time";
    table.heading =
        "Time per iteration as a multiple of the fastest program on each network (x1.0 = "
        "fastest; processor seconds):";
    table.columns =
        network_columns(programs, Form::multiple,
                        {column("network", "network", Form::network), column("n", "n", Form::count),
                         column("m", "m", Form::count), column("fastest", "fastest", Form::text),
                         column("seconds_per_iteration", "s/iteration", Form::seconds)});
    for (std::size_t index = 0; index < networks.size(); ++index) {
        const std::vector<const RunRecord*> cells = network_cells(records, index, programs);
        // A wrong sum takes no part; a cell below the clock leaves no program fastest.
        std::vector<const stats::CellSummary*> summaries;
        for (const RunRecord* cell : cells) {
            // Keeps one slot per program, nullptr for a missing or wrong-sum cell. The indices in
            // fastest.best and fastest.set are therefore program indices.
            summaries.push_back(cell != nullptr && !wrong_sum(cell) ? &cell->summary : nullptr);
        }
        const bool unknown = std::any_of(cells.begin(), cells.end(), below_clock);
        // The fastest and every program whose interval overlaps its interval.
        const stats::Fastest fastest = unknown ? stats::Fastest{} : stats::fastest_cells(summaries);
        const stats::SampleSummary* best =
            fastest.best >= 0 ? &*summaries[static_cast<std::size_t>(fastest.best)]->timing
                              : nullptr;
        // The fastest column names the fastest program first, then each tied one. best a with set
        // {a, c} reads "a, c"; with no fastest it reads "-".
        std::string tied_set =
            best != nullptr ? programs[static_cast<std::size_t>(fastest.best)] : "-";
        for (const int cell : fastest.set) {
            if (cell != fastest.best) {
                tied_set += ", " + programs[static_cast<std::size_t>(cell)];
            }
        }
        std::vector<Cell> row = {
            text_cell(networks[index].label), size_cell(networks[index], false),
            size_cell(networks[index], true), text_cell(tied_set, Mark::fastest),
            best != nullptr ? number_cell(best->median) : text_cell("-")};
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const int cell = static_cast<int>(p);
            const bool tied =
                std::find(fastest.set.begin(), fastest.set.end(), cell) != fastest.set.end();
            // Tried in order for each program: a wrong sum, then the multiple of the fastest, then
            // plain seconds when a below-clock cell left no fastest, else the no-time text.
            if (wrong_sum(cells[p])) {
                row.push_back(wrong_sum_cell(*cells[p], best));
            } else if (best != nullptr && summaries[p] != nullptr && summaries[p]->timing) {
                row.push_back(
                    multiple_cell(*summaries[p]->timing, *best, cell == fastest.best, tied));
            } else if (unknown && summaries[p] != nullptr && summaries[p]->timing) {
                // No fastest to be a multiple of: the seconds per iteration themselves.
                Cell seconds = number_cell(summaries[p]->timing->median);
                // The cell's own seconds form replaces the column's multiple form, and cell_text
                // then drops the column's "x" unit.
                seconds.form = Form::seconds;
                row.push_back(seconds);
            } else {
                row.push_back(no_time_cell(cells[p]));
            }
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::vector<std::string> summary_notes(const std::vector<RunRecord>& records,
                                       const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::string clocked;
        // One line per network that has below-clock cells, naming those cells' programs in program
        // order. The line explains why time_table shows seconds on that row.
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
        // Entries follow record order, joined by "; ", each reading "label program (agreement)".
        // The line stays empty when no record has a wrong sum.
        if (wrong_sum(&record)) {
            line += (line.empty() ? "" : "; ") + networks[record.network].label + " " +
                    record.program + " (" + record.agreement + ")";
        }
    }
    if (line.empty()) {
        return line;
    }
    return std::string("WRONG SUM") +
           ", a sum that differs with no known reason, its time neither fastest nor a "
           "reference: " +
           line;
}

std::vector<std::string> network_warnings(const std::vector<Network>& networks) {
    std::vector<std::string> lines;
    for (const Network& network : networks) {
        const NetworkFacts& f = network.facts;
        // A network whose facts failed to read gets no warnings, since its counts are not known.
        if (!network.facts_error.empty()) {
            continue;
        }
        if (f.arc_lines == 0) {
            lines.push_back(network.label +
                            " has no arcs: every sum is 0 and a time measures only "
                            "the programs' set-up");
        }
        // Fewer arc lines than the problem line declares. With no arcs and m > 0, this warning and
        // the one above both appear.
        if (f.arc_lines < f.m) {
            lines.push_back(network.label + ": its problem line promises " + std::to_string(f.m) +
                            " arcs, the file holds " + std::to_string(f.arc_lines) +
                            " arc lines; it may be cut short or damaged");
        }
        // The bound shown is (n - 1) times the largest weight, computed in 64 bits: n = 1001 with
        // weight 10000 gives 10000000.
        if (f.may_reach_inf) {
            std::string line = network.label +
                               ": a shortest path may weigh 9999999 or more (n - 1 times the "
                               "largest weight is " +
                               std::to_string(std::int64_t{f.n - 1} * f.largest_weight) +
                               "), and the programs count such a pair as having no path";
            // pairs_beyond_inf of 0 reports none found. A positive count reports the count and the
            // true sum. A negative value adds nothing to the line.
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

std::vector<TwinCheck> twin_checks(const std::vector<RunRecord>& records) {
    std::vector<TwinCheck> twins;
    for (const RunRecord& record : records) {
        for (const TwinPair& pair : twin_pairs()) {
            // A record takes part only as the first program of a pair. Its partner is looked up on
            // the same network, and the pair is skipped if either side has an unexplained sum or
            // twin_ratio gives no result.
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
            // Copies the TwinRatio part of the TwinCheck in one step, then sets the network and
            // the two names.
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

// The twins' columns: the ratio and its interval, with the coverage it attains where the
// samples allow no more than that.
const Column twin_ratio_column = column("ratio", "ratio", Form::fine_ratio);
// twins_table and twin_text share these columns, so a twin reads the same in the table and in the
// noise paragraph.
const Column twin_interval_column = column("interval", "95 % interval", Form::fine_interval);

Cell twin_interval_cell(const stats::RatioInterval& interval) {
    Cell cell = interval_cell(interval.interval);
    // Coverage is set only when the level asked for was not reached, and fine_interval then
    // appends it: 0.9 gives " 90 %".
    if (!interval.reached) {
        cell.coverage = interval.coverage;
    }
    return cell;
}

}  // namespace

std::string twin_text(const TwinCheck& twin, const std::vector<Network>& networks) {
    // Reads second over first, for example "b / a on net: 0.933 [0.800-0.933]".
    return twin.second + " / " + twin.first + " on " + networks[twin.network].label + ": " +
           cell_text(twin_ratio_column, number_cell(twin.ratio)) + " " +
           cell_text(twin_interval_column, twin_interval_cell(twin.interval));
}

Table twins_table(const std::vector<TwinCheck>& twins, const std::vector<Network>& networks) {
    Table table;
    table.name = "twins";
    table.heading =
        "Twins, the same computation in two forms: the second's time over the first's, with the "
        "ratio's 95 % interval (an exact rank interval; a lower coverage shown where the samples "
        "allow no more). Apart from 1, a bias of this run that the intervals do not see:";
    table.columns = {column("network", "network", Form::network),
                     column("twins", "twins", Form::text), twin_ratio_column, twin_interval_column,
                     column("verdict", "", Form::verdict)};
    for (const TwinCheck& twin : twins) {
        table.rows.push_back({text_cell(networks[twin.network].label),
                              text_cell(twin.second + " / " + twin.first), number_cell(twin.ratio),
                              twin_interval_cell(twin.interval),
                              text_cell(twin.apart    ? "APART"
                                        : twin.judged ? ""
                                                      : "too few samples")});
    }
    return table;
}

std::vector<std::string> own_program_notes(const std::vector<RunRecord>& records,
                                           const std::vector<Network>& networks) {
    std::vector<std::string> lines;
    std::vector<std::string> untimed;
    for (const RunRecord& record : records) {
        // Collects each program timed by process time once, in first-met order, and gives each its
        // own note.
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
        // Every network with a reference sum is named in a single line.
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
    // The network warnings come before the program notes.
    std::vector<std::string> lines = network_warnings(networks);
    for (const std::string& line : own_program_notes(records, networks)) {
        lines.push_back(line);
    }
    return lines;
}

stats::NoiseReport noise_report(const Results& results, const std::vector<TwinCheck>& twins) {
    stats::NoiseReport report;
    stats::SamplingRule rule;
    rule.target_half_width = results.target_width;
    for (const RunRecord& record : results.records) {
        const std::optional<stats::SampleSummary>& summary = record.summary.timing;
        // Only records with a timing summary count as cells; the others add nothing to any count.
        if (!summary) {
            continue;
        }
        ++report.cells;
        const bool outlying =
            std::any_of(summary->outlier.begin(), summary->outlier.end(), [](bool o) { return o; });
        report.cells_with_outliers += outlying ? 1 : 0;
        // A cell counts as wide at the cap when its sample count reached the cap, with a cap of 0
        // counting none. It must also have at least three samples and an interval still too wide
        // for the run's target half-width.
        const bool at_cap = results.sample_cap > 0 && summary->count >= results.sample_cap;
        report.cells_wide_at_cap +=
            at_cap && summary->count >= 3 && stats::too_wide(*summary, rule) ? 1 : 0;
    }
    // A negative stolen time is raised to 0.
    report.stolen_seconds = std::max(results.stolen_seconds, 0.0);
    report.run_seconds = results.run_seconds;
    report.twins_apart = static_cast<int>(
        std::count_if(twins.begin(), twins.end(), [](const TwinCheck& t) { return t.apart; }));
    return report;
}

Table noise_table(const stats::NoiseReport& report) {
    Table table;
    table.name = "noise";
    table.columns = {column("cells", "cells", Form::count),
                     column("outlying", "cells with outlying samples", Form::count),
                     column("wide_at_cap", "cells wide at the sample cap", Form::count),
                     column("stolen", "seconds taken by the host", Form::seconds),
                     column("run", "seconds of the run", Form::seconds),
                     column("twins_apart", "twins apart", Form::count),
                     column("verdict", "", Form::verdict)};
    // A single row. The verdict uses the same judge_noise result that noise_paragraph uses.
    table.rows.push_back({count_cell(report.cells), count_cell(report.cells_with_outliers),
                          count_cell(report.cells_wide_at_cap), number_cell(report.stolen_seconds),
                          number_cell(report.run_seconds), count_cell(report.twins_apart),
                          text_cell(stats::noisy(stats::judge_noise(report)) ? "noisy" : "quiet")});
    return table;
}

std::string noise_paragraph(const Results& results, const std::vector<TwinCheck>& twins,
                            const stats::NoiseReport& report) {
    std::vector<std::string> apart;
    for (const TwinCheck& twin : twins) {
        if (twin.apart) {
            apart.push_back(twin_text(twin, results.networks));
        }
    }
    const stats::NoiseFindings findings = stats::judge_noise(report);
    // A quiet run gives an empty paragraph, even when some twins are apart.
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
        // Signs are joined by "; " with "; and " before the last: three signs give "A; B; and C",
        // and one sign stands alone.
        text += (i == 0 ? "" : i + 1 == signs.size() ? "; and " : "; ") + signs[i];
    }
    text +=
        ". Times that differ inside their intervals are ties. To trust smaller differences, "
        "run again on an idle machine (no other jobs, a dedicated core or host), or allow more "
        "samples with --max-samples.";
    return text;
}

Table work_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    Table table;
    table.name = "work";
    table.heading =
        "Work per iteration, each program's own counter (improvements, passing offers, lowered "
        "entries or counted triples; k = 10^3, M = 10^6, G = 10^9; the 32-bit counters wrap "
        "above 4.29G):";
    table.columns =
        network_columns(programs, Form::work, {column("network", "network", Form::network)});
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::vector<Cell> row = {text_cell(networks[index].label)};
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            // Tried in order: a wrong sum, then the work count, then "-" for a clean run without a
            // count, else the no-time text for a missing or unfinished run.
            if (wrong_sum(record)) {
                row.push_back(text_cell("WRONG SUM"));  // a word in place of the count
            } else if (record && record->outcome == Outcome::ok && record->work_per_iteration) {
                row.push_back(count_cell(*record->work_per_iteration));
            } else {
                row.push_back(record && record->outcome == Outcome::ok ? text_cell("-")
                                                                       : no_time_cell(record));
            }
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// ---- ratios to the baselines --------------------------------------------------------------

namespace {

// Seconds per iteration of a yardstick that ran cleanly.
std::optional<double> clean_seconds(const RunRecord& record) {
    // nullopt for an unexplained sum; otherwise the summary's median, which median_of may also
    // leave empty.
    return record.unexplained ? std::nullopt : stats::median_of(record.summary);
}

bool is_program(const std::string& name) {
    // True only for a known program whose role is program; baselines and unknown names give false.
    const ProgramInfo* found = find_program(name);
    return found != nullptr && found->role == Role::program;
}

// "0.86 [0.83-0.89]": the ratio and its 95 % interval (shown where it is not a point: one
// sample on each side); "-" without a ratio.
Cell ratio_cell(const std::optional<double>& ratio, const stats::Interval& interval) {
    // The interval travels with the ratio, and cell_text shows it only where low is below high.
    return ratio ? number_cell(*ratio, interval) : text_cell("-");
}

Cell seconds_cell(double seconds) {
    // Zero stands for no time, since ratios_of stores 0 when a record has no clean seconds.
    return seconds > 0 ? number_cell(seconds) : text_cell("-");
}

// The ratio of two cells' medians with its bootstrap interval (stats::cell_ratio); both
// cells have a median where it is asked.
stats::CellRatio ratio_of(const RunRecord& record, const RunRecord& yardstick) {
    // Gives an empty CellRatio when cell_ratio returns none.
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
        // Keeps the library baseline of the program's own kind with the fewest clean seconds. On
        // equal seconds the first record met stays.
        if (baseline->role == Role::library && baseline->kind == ratios.kind &&
            (library == nullptr || *seconds < ratios.fastest_library_seconds)) {
            library = &other;
            ratios.fastest_library = other.program;
            ratios.fastest_library_seconds = *seconds;
        }
        // The plain port is matched by name, and only among baselines with clean seconds.
        if (other.program == ratios.plain_port) {
            plain = &other;
            ratios.plain_port_seconds = *seconds;
        }
    }
    const auto ratio_to = [&](const RunRecord* yardstick,
                              stats::Interval& interval) -> std::optional<double> {
        // No ratio without the program's own clean time and a yardstick; the interval is then left
        // as it was constructed.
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
        // Only runs that ended ok, and only of programs rather than baselines, get ratios.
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

Table ratios_table(const std::vector<ProgramRatios>& ratios, const std::vector<Network>& networks) {
    Table table;
    table.name = "ratios";
    table.heading =
        "Seconds per iteration as a ratio to the fastest library baseline of the program's kind "
        "and to its plain port (below 1: the program is faster), with the ratio's 95 % interval "
        "(a bootstrap of both cells' samples)";
    table.columns = {column("network", "network", Form::network),
                     column("program", "program", Form::program),
                     column("kind", "kind", Form::text),
                     column("seconds_per_iteration", "s/iteration", Form::seconds),
                     column("fastest_library", "fastest library", Form::program),
                     column("fastest_library_seconds", "s/iteration", Form::seconds),
                     column("ratio_to_fastest_library", "ratio", Form::ratio),
                     column("plain_port", "plain port", Form::program),
                     column("plain_port_seconds", "s/iteration", Form::seconds),
                     column("ratio_to_plain_port", "ratio", Form::ratio)};
    for (const ProgramRatios& r : ratios) {
        table.rows.push_back({
            text_cell(networks[r.network].label),
            text_cell(r.program, r.wrong_sum ? Mark::wrong_sum : Mark::none),
            text_cell(std::string(kind_name(r.kind))),
            seconds_cell(r.seconds),
            text_cell(r.fastest_library.empty() ? "-" : r.fastest_library),
            seconds_cell(r.fastest_library_seconds),
            ratio_cell(r.to_fastest_library, r.to_fastest_library_interval),
            text_cell(r.plain_port_seconds > 0 ? r.plain_port : "-"),
            seconds_cell(r.plain_port_seconds),
            ratio_cell(r.to_plain_port, r.to_plain_port_interval),
        });
    }
    return table;
}

Table library_ratios_table(const std::vector<RunRecord>& records,
                           const std::vector<Network>& networks) {
    Table table;
    table.name = "library ratios";
    table.heading =
        "Seconds per iteration as a ratio to each library baseline of the program's kind, with "
        "the ratio's 95 % interval";
    table.columns = {column("network", "network", Form::network),
                     column("program", "program", Form::program),
                     column("library", "library", Form::program),
                     column("library_seconds", "s/iteration", Form::seconds),
                     column("ratio", "ratio", Form::ratio)};
    for (const RunRecord& record : records) {
        const std::optional<double> own = clean_seconds(record);
        // For each program record with a clean time, one row per library baseline of the same kind
        // with clean seconds on the same network.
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
            table.rows.push_back({text_cell(networks[record.network].label),
                                  text_cell(record.program), text_cell(other.program),
                                  seconds_cell(*seconds), ratio_cell(ratio.ratio, ratio.interval)});
        }
    }
    return table;
}

// ---- growing series -----------------------------------------------------------------------

std::optional<std::string> series_of(const std::string& given) {
    std::string label = given;
    for (const char* ending : {".gr.gz", ".gr"}) {
        // Strips ".gr.gz" or ".gr", checked in that order, so the longer ending is tried first.
        if (label.ends_with(ending)) {
            label.resize(label.size() - std::string(ending).size());
            break;
        }
    }
    const std::size_t at = label.rfind("-n");
    // The label must end in "-n" and one or more digits, not at its start. "grid-n1000.gr" gives
    // "grid", while "n1000", "grid-n" and "grid-n10k" give none.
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
        // A series counts only when at least two networks belong to it. Each name is listed once,
        // in the order of its first network.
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
            // A point pairs the network's n with the median seconds per iteration. A record with
            // no median adds no point and cannot mark a wrong sum.
            if (const auto seconds = stats::median_of(record.summary)) {
                points.push_back({static_cast<double>(networks[record.network].facts.n), *seconds});
                wrong = wrong || wrong_sum(&record);
            }
        }
        // sizes is the number of points fitted, which can be fewer than the networks in the
        // series.
        growth.push_back({program, stats::growth_exponent(points), points.size(), wrong});
    }
    return growth;
}

Table growth_table(const std::string& series, const std::vector<Growth>& growth) {
    Table table;
    table.name = "growth";
    table.heading = series;
    table.columns = {column("program", "program", Form::program),
                     column("exponent", "k", Form::exponent),
                     column("sizes", "sizes", Form::count)};
    for (const Growth& g : growth) {
        // A program without an exponent reads "n/a". A wrong sum at any size marks the program's
        // name.
        table.rows.push_back({text_cell(g.program, g.wrong_sum ? Mark::wrong_sum : Mark::none),
                              g.exponent ? number_cell(*g.exponent) : text_cell("n/a"),
                              count_cell(static_cast<std::int64_t>(g.sizes))});
    }
    return table;
}

}  // namespace apsp::compare

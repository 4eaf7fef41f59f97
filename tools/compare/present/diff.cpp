/*
 * Builds the view of a comparison of two saved runs. With `options.families`, diff_families
 * compares each program's time relative to its instance, per family and size, so the runs may hold
 * different instances. Otherwise build_diff checks that both runs hold the same networks and pairs
 * their cells by network label and program. It sets aside cells that failed, that differ in sum or
 * work, or that lack a timing, and add_verdicts judges the rest through stats::diff_runs and per
 * program through program_verdicts. Either path fills one DiffView (tables, notes, unjudged and
 * differing lines), which diff_json turns into a JSON document.
 */
#include "tools/compare/present/diff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "tools/compare/run/process.h"
#include "tools/compare/stats/cells.h"
#include "tools/compare/stats/findings.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

// "[0.950-1.020]": a factor's interval in the notes.
std::string interval_text(const stats::Interval& interval) {
    // Formats the interval as a cell of a fine_interval column, so the notes show a factor's
    // interval in the same form as the tables do.
    return cell_text(column("interval", "interval", Form::fine_interval), interval_cell(interval));
}

// The interval, and the coverage it attains where that falls short of the level asked.
Cell covered_interval_cell(const stats::Interval& interval, double coverage, double confidence) {
    Cell cell = interval_cell(interval);
    // The coverage is kept only when it falls short of the level asked; the 1e-9 margin keeps a
    // coverage equal to the level up to rounding from being shown. For example, with confidence
    // 0.95 and an exact rank interval that attains 0.9375, the cell carries 0.9375.
    if (coverage < confidence - 1e-9) {
        cell.coverage = coverage;
    }
    return cell;
}

// Same processor, core count and host. program_verdicts uses this to choose whether a shared move
// of every program reads as a change of the programs or of the machine.
bool same_machine(const Machine& a, const Machine& b) {
    return a.processor == b.processor && a.cores == b.cores && a.host == b.host;
}

// One line per user program of both runs whose command or standard input changed.
std::vector<std::string> own_program_changes(const Results& before, const Results& after) {
    // User programs are matched by name; each matching pair whose command or input changed gives
    // one line. A command change is reported with both commands; otherwise the line says only that
    // the input differs.
    std::vector<std::string> lines;
    for (const OwnProgram& now : after.own_programs) {
        for (const OwnProgram& then : before.own_programs) {
            if (now.name == then.name && (now.command != then.command || now.input != then.input)) {
                std::string was;
                std::string is;
                for (const std::string& word : then.command) {
                    // Joins the command's words with single spaces, with no space before the first
                    // word.
                    was += (was.empty() ? "" : " ") + word;
                }
                for (const std::string& word : now.command) {
                    is += (is.empty() ? "" : " ") + word;
                }
                lines.push_back(
                    "your program " + printable(now.name) + " changed between the runs: " +
                    (now.command != then.command
                         ? "its command was '" + printable(was) + "', now '" + printable(is) + "'"
                         : std::string("its standard input differs")));
            }
        }
    }
    return lines;
}

bool any_program_slower(const DiffView& view) {
    // Compares the rendered verdict text, so this works on the program tables of both paths, per
    // network or per family.
    const std::size_t verdict = column_index(view.programs, "verdict");
    for (const std::vector<Cell>& row : view.programs.rows) {
        if (row[verdict].text == stats::verdict_name(stats::Verdict::slower)) {
            return true;
        }
    }
    return false;
}

// The table of program verdicts from their changes.
void program_table(DiffView& view, const std::vector<std::string>& names,
                   const std::vector<stats::ProgramChange>& changes, const char* over) {
    // Fills view.programs in place, one row per change; names[p] must be the name of changes[p],
    // in the same order.
    Table& table = view.programs;
    table.name = "programs";
    table.columns = {column("program", "program", Form::program),
                     column("units", over, Form::count),
                     column("ratio", "new/old", Form::fine_ratio),
                     column("interval", "interval", Form::fine_interval),
                     column("verdict", "verdict", Form::verdict)};
    // The interval column is right-aligned.
    table.columns[3].left = false;
    for (std::size_t p = 0; p < changes.size(); ++p) {
        const stats::ProgramChange& c = changes[p];
        // A program with too few units shows no interval, and its verdict reads "too few families"
        // or "too few networks" after the unit passed in as `over`.
        const bool few = c.verdict == stats::Verdict::too_few_samples;
        table.rows.push_back(
            {text_cell(names[p]), count_cell(c.networks), number_cell(c.ratio),
             few ? text_cell("") : interval_cell(c.interval),
             text_cell(few ? std::string("too few ") + over : stats::verdict_name(c.verdict))});
    }
}

// Each value's place among the distinct values, which `distinct` receives in the order they
// first appear.
std::vector<int> places_among(const std::vector<std::string>& values,
                              std::vector<std::string>& distinct) {
    // Example: values {a, b, a, c} give places {0, 1, 0, 2}, with distinct {a, b, c}.
    std::vector<int> places;
    for (const std::string& value : values) {
        auto at = std::find(distinct.begin(), distinct.end(), value);
        if (at == distinct.end()) {
            distinct.push_back(value);
            at = distinct.end() - 1;
        }
        places.push_back(static_cast<int>(at - distinct.begin()));
    }
    return places;
}

// Each program's verdict over the families (or networks) of a diff (stats::program_changes),
// into `view`.
void program_verdicts(DiffView& view, const stats::RunDiff& diff,
                      const std::vector<std::string>& cell_programs,
                      const std::vector<std::string>& cell_families, bool same_machine) {
    std::vector<std::string> names;
    // `index` gives each cell's program as a place in `names`, which is the order of the rows of
    // the program table.
    const std::vector<int> index = places_among(cell_programs, names);
    // On one machine, every program moving together reads as a change of the programs (a build)
    // and is judged against 1; on two machines it reads as the machine's.
    const stats::CommonChange common =
        same_machine ? stats::CommonChange::programs : stats::CommonChange::machine;
    // The unit of a program's verdict: a study's family (its instances), or a network.
    std::vector<std::string> units;
    // A network of no family reaches here as "\n" plus its label, so it forms a unit of its own.
    const std::vector<int> family = places_among(cell_families, units);
    std::vector<int> networks;
    for (const stats::CellDiff& cell : diff.cells) {
        // The distinct network groups of the paired cells, in the order of their first appearance.
        if (std::find(networks.begin(), networks.end(), cell.group) == networks.end()) {
            networks.push_back(cell.group);
        }
    }
    // Judges by family only when some family has several instances. For example, 6 networks in 2
    // families give families, while 3 networks of no family give 3 units for 3 networks, and so
    // networks.
    const bool by_family = units.size() < networks.size();
    const char* unit = by_family ? "families" : "networks";
    // The program verdicts use the default ProgramDiffOptions (threshold and minimum unit count),
    // not the caller's DiffOptions.
    const stats::ProgramDiffOptions options;
    const std::vector<stats::ProgramChange> changes =
        stats::program_changes(stats::program_log_changes(diff, index, family, common), options);
    program_table(view, names, changes, unit);
    char line[640];
    // snprintf cuts the note at the 640-byte buffer. The confidence shown is the first change's
    // Bonferroni-adjusted level, or 0.95 when no program has a change.
    std::snprintf(
        line, sizeof line,
        "A program's verdict: the geometric mean of its cells' new/old (each the median of "
        "the new/old of every pair of samples, against the median of its network's) over the "
        "%s%s, with a Student t interval over them at %.4f (95 %% family-wise, Bonferroni "
        "over %zu programs); `same` within %.0f %%; at least %d %s.",
        unit, by_family ? " (each the mean over its instances)" : "",
        changes.empty() ? 0.95 : changes.front().adjusted_confidence, names.size(),
        options.threshold * 100, options.min_networks, unit);
    view.program_notes.push_back(line);
    // The wording of the note on a shared move follows the same machine test that chose `common`
    // above.
    if (diff.factor.moved_together) {
        std::snprintf(line, sizeof line,
                      same_machine
                          ? "Every program moved together by %.3f on the same machine: read as "
                            "a change of every program (a build or its flags), judged against 1."
                          : "Every program moved together by %.3f between two machines: read "
                            "as the machine's, each program judged against it.",
                      diff.factor.factor);
        view.program_notes.push_back(line);
    }
}

// Per family and size, per instance, per program: the median of its cell (first network of
// the instance that has one), without cells of a wrong sum.
using FamilyMedians = std::map<std::pair<std::string, std::int32_t>,
                               std::map<std::string, std::map<std::string, double>>>;

FamilyMedians family_medians(const Results& results) {
    // Keyed by family and size, then by instance, then by program. emplace keeps the first
    // record's median when one program has several records in an instance.
    FamilyMedians medians;
    for (const RunRecord& record : results.records) {
        const Network& network = results.networks[record.network];
        const std::optional<double> median = stats::median_of(record.summary);
        // Skips networks of no family, records with no median, and records whose sum is wrong
        // without a known reason (`unexplained`).
        if (network.family.empty() || !median || record.unexplained) {
            continue;
        }
        medians[{network.family, network.size}][network.instance].emplace(record.program, *median);
    }
    return medians;
}

// diff --families: the runs' instances differ; each program's log time relative to its
// instance (less the median log time of the programs timed on every instance of both runs),
// compared between the runs per family (Welch), and per program over the families.
void diff_families(const Results& before, const Results& after, const stats::DiffOptions& options,
                   DiffView& view) {
    // Each side's medians by family and size; only keys present in both runs are compared.
    const FamilyMedians old_families = family_medians(before);
    const FamilyMedians new_families = family_medians(after);
    struct Row {
        std::string family;
        std::string program;
        std::vector<double> old_values;
        std::vector<double> new_values;
    };
    std::vector<Row> rows;
    std::vector<std::string> names;
    std::vector<std::vector<double>> log_changes;
    for (const auto& [key, old_instances] : old_families) {
        const auto found = new_families.find(key);
        if (found == new_families.end()) {
            // A family and size of the old run with no match in the new run is listed as unjudged.
            view.unjudged.push_back(printable(key.first) + " n = " + std::to_string(key.second) +
                                    ": only in the old run");
            continue;
        }
        const auto& new_instances = found->second;
        // The programs timed on every instance of both runs set each instance's level.
        std::map<std::string, std::size_t> timed;
        // Counts, per program, the instances of both runs that have its median. A count equal to
        // `everywhere` means the program was timed on every instance of both runs.
        for (const auto* side : {&old_instances, &new_instances}) {
            for (const auto& [instance, programs] : *side) {
                for (const auto& [program, median] : programs) {
                    ++timed[program];
                }
            }
        }
        const std::size_t everywhere = old_instances.size() + new_instances.size();
        // For each instance of one side, the level is the median log time of the programs timed
        // everywhere, and the program's value is its log time less that level. Example: with A at
        // 2 s, B at 8 s and C at 4 s, the level is ln 4 and A's value is ln 0.5, about -0.693.
        // This takes out how hard each instance is.
        const auto relative = [&](const std::map<std::string, std::map<std::string, double>>& side,
                                  const std::string& program) {
            std::vector<double> values;
            for (const auto& [instance, programs] : side) {
                std::vector<double> level;
                for (const auto& [other, median] : programs) {
                    if (timed[other] == everywhere) {
                        level.push_back(std::log(median));
                    }
                }
                const auto at = programs.find(program);
                // An instance counts only when at least two everywhere-timed programs set its
                // level and the program itself has a median there.
                if (level.size() >= 2 && at != programs.end()) {
                    values.push_back(std::log(at->second) - stats::median(level));
                }
            }
            return values;
        };
        for (const auto& [program, count] : timed) {
            const std::vector<double> old_values = relative(old_instances, program);
            const std::vector<double> new_values = relative(new_instances, program);
            // A program needs a value on both sides to form a row.
            if (old_values.empty() || new_values.empty()) {
                continue;
            }
            // The size is added to the label only when it is positive.
            rows.push_back({key.first + (key.second > 0 ? " n=" + std::to_string(key.second) : ""),
                            program, old_values, new_values});
            // Each program's list of per-family log changes stays parallel to `names`;
            // program_changes turns each list into one verdict over the families.
            auto at = std::find(names.begin(), names.end(), program);
            if (at == names.end()) {
                names.push_back(program);
                log_changes.emplace_back();
                at = names.end() - 1;
            }
            log_changes[static_cast<std::size_t>(at - names.begin())].push_back(
                stats::family_shift(old_values, new_values, options.confidence).log_change);
        }
    }
    // Also reached when the two runs share family keys but no instance has two everywhere-timed
    // programs.
    if (rows.empty()) {
        throw std::runtime_error(
            "the two runs share no family and size with two or more programs timed on every "
            "instance: diff --families compares runs of a study's families");
    }
    // Per family and program: Welch's interval at the family-wise level over the rows.
    const double level = 1 - (1 - options.confidence) / static_cast<double>(rows.size());
    Table& table = view.cells;
    table.name = "families";
    table.columns = {column("family", "family", Form::text),
                     column("program", "program", Form::program),
                     column("instances", "instances old/new", Form::text),
                     column("ratio", "new/old", Form::fine_ratio),
                     column("interval", "interval", Form::fine_interval),
                     column("verdict", "verdict", Form::verdict)};
    table.columns[2].left = false;
    table.columns[4].left = false;
    for (const Row& row : rows) {
        // Each row is recomputed at the adjusted level. When `reached` is false, the row shows no
        // interval and the verdict "too few instances".
        const stats::FamilyShift shift = stats::family_shift(row.old_values, row.new_values, level);
        const double ratio = std::exp(shift.log_change);
        table.rows.push_back(
            {text_cell(row.family), text_cell(row.program),
             text_cell(std::to_string(row.old_values.size()) + "/" +
                       std::to_string(row.new_values.size())),
             number_cell(ratio), shift.reached ? interval_cell(shift.interval) : text_cell(""),
             text_cell(shift.reached ? stats::verdict_name(stats::judge(ratio, shift.interval, 1,
                                                                        options.threshold))
                                     : "too few instances")});
    }
    // Default options here as well, as in program_verdicts.
    const stats::ProgramDiffOptions program_options;
    const std::vector<stats::ProgramChange> changes =
        stats::program_changes(log_changes, program_options);
    program_table(view, names, changes, "families");
    view.program_notes.push_back(
        "Across instances: each program's time relative to its instance (less the median log "
        "time of the programs timed on every instance of both runs), new against old per family "
        "with Welch's t interval (95 % family-wise, Bonferroni over the rows); a program's verdict "
        "is the geometric mean over the families with a "
        "Student t interval over them, Bonferroni over the programs. It speaks for the "
        "families, not for a network.");
}

// A cell that ran cleanly in both runs with the same sum and work: its two records.
struct PairedCell {
    // The network's label, used with the program as the cell's key in both runs.
    std::string network;
    std::string program;
    // Points into the records of the Results passed to build_diff, which must outlive every
    // PairedCell.
    const RunRecord* old_record;
    const RunRecord* new_record;
};

// Both runs must be of the same networks: the same labels with the same n and m, and of a
// study's family the same instance (other instances are diff --families's to compare).
void check_same_networks(const Results& before, const Results& after) {
    // Each network becomes "label n m instance", and the list is sorted. The order of networks
    // does not matter, but the same entries, each as many times, must appear in both runs.
    const auto shape = [](const Results& results) {
        std::vector<std::string> networks;
        for (const Network& network : results.networks) {
            networks.push_back(network.label + " " + std::to_string(network.facts.n) + " " +
                               std::to_string(network.facts.m) + " " + network.instance);
        }
        std::sort(networks.begin(), networks.end());
        return networks;
    };
    if (shape(before) != shape(after)) {
        throw std::runtime_error(
            "the two runs are of different networks; diff compares runs of "
            "the same networks");
    }
}

// The verdict of every cell, the table and the notes under it; returns the cells judged
// slower.
int add_verdicts(const std::vector<PairedCell>& cells, const Results& before, const Results& after,
                 const stats::DiffOptions& options, DiffView& view) {
    // `pairs` is built in the order of `cells`, so diff.cells[i] below belongs to cells[i]. The
    // group is the new record's network index, used for the network factors and the program units.
    std::vector<stats::SamplePair> pairs;
    for (const PairedCell& cell : cells) {
        pairs.push_back({stats::timed_values(cell.old_record->summary),
                         stats::timed_values(cell.new_record->summary),
                         static_cast<int>(cell.new_record->network)});
    }
    const stats::RunDiff diff = stats::diff_runs(pairs, options);
    std::vector<std::string> cell_programs;
    std::vector<std::string> cell_families;
    for (const PairedCell& cell : cells) {
        cell_programs.push_back(cell.program);
        const Network& network = after.networks[cell.new_record->network];
        // A network of no family is a unit of its own (no family's name begins with a line end).
        std::string unit = network.family;
        // A network of no family gets "\n" plus its label as its unit.
        if (unit.empty()) {
            unit = "\n";
            unit += network.label;
        }
        cell_families.push_back(unit);
    }
    program_verdicts(view, diff, cell_programs, cell_families,
                     same_machine(before.machine, after.machine));
    // Twins apart in either run: the runs carry a bias the intervals do not see.
    std::vector<std::string> twins_apart;
    // Twin checks run over each run's own records; any twin pair apart in either run casts doubt
    // on every changed verdict.
    for (const auto& [run, results] : {std::pair{"old", &before}, std::pair{"new", &after}}) {
        for (const TwinCheck& twin : twin_checks(results->records)) {
            if (twin.apart) {
                twins_apart.push_back(std::string("in the ") + run + " run, " +
                                      printable(twin_text(twin, results->networks)));
            }
        }
    }
    // The doubt mark is put only on `faster` and `slower` verdicts, never on `same` or too few
    // samples.
    const Mark doubt = twins_apart.empty() ? Mark::none : Mark::less_certain;
    Table& table = view.cells;
    table.name = "cells";
    table.columns = {column("network", "network", Form::network),
                     column("program", "program", Form::program),
                     column("ratio", "new/old", Form::fine_ratio),
                     column("interval", "95 % interval", Form::fine_interval),
                     column("against", "against", Form::fine_ratio),
                     column("verdict", "verdict", Form::verdict)};
    // Indexed by each Verdict's value. The note below reads indices 0, 1, 2 and 3 as faster,
    // slower, same and too few samples, so that is the order the counts assume.
    int counts[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const stats::CellDiff& c = diff.cells[i];
        const bool changed =
            c.verdict == stats::Verdict::faster || c.verdict == stats::Verdict::slower;
        table.rows.push_back(
            {text_cell(cells[i].network), text_cell(cells[i].program), number_cell(c.ratio),
             covered_interval_cell(c.interval, c.coverage, options.confidence),
             number_cell(c.reference),
             text_cell(stats::verdict_name(c.verdict), changed ? doubt : Mark::none)});
        ++counts[static_cast<int>(c.verdict)];
    }
    const int slower = counts[static_cast<int>(stats::Verdict::slower)];
    const bool against_run = options.fallback == stats::Reference::run;
    char line[640];
    // diff.cells[0] exists because build_diff calls this only with paired cells. The reference
    // named in the note follows `network_factors` and `fallback`.
    std::snprintf(
        line, sizeof line,
        "%d faster, %d slower, %d same, %d too few samples of %zu cells; a verdict "
        "needs an exact rank test at the family-wise level (%.4f, Bonferroni over "
        "the cells) to exclude %s, a change of at least %.0f %% and at least %d "
        "samples a side.",
        counts[0], slower, counts[2], counts[3], cells.size(), diff.cells[0].adjusted_confidence,
        !options.network_factors ? (against_run ? "the run-wide factor" : "1")
        : against_run ? "the run-wide factor, or the network's where the machine moved on it"
                      : "1, or the network's factor where the machine moved on it",
        options.threshold * 100, diff.samples_needed);
    view.notes.push_back(line);
    std::snprintf(line, sizeof line, "Run-wide factor (median of the cells' ratios): %.3f %s.",
                  diff.factor.factor, interval_text(diff.factor.interval).c_str());
    view.notes.push_back(line);
    // Names each network on which the machine moved, with its factor and interval.
    for (const stats::GroupFactor& group : diff.groups) {
        if (group.moved) {
            std::snprintf(
                line, sizeof line, "machine moved on %s by %.3f %s",
                printable(after.networks[static_cast<std::size_t>(group.group)].label).c_str(),
                group.factor.factor, interval_text(group.factor.interval).c_str());
            view.notes.push_back(line);
        }
    }
    if (diff.factor.moved_together) {
        view.notes.push_back(std::string("Every cell moved together: the machine was ") +
                             (diff.factor.factor > 1 ? "slower" : "faster") +
                             ", not the programs; --against-factor judges each cell against "
                             "this factor.");
    }
    for (const std::string& twin : twins_apart) {
        view.notes.push_back("less certain: " + twin +
                             "; the twins run the same computation, so their gap is a bias "
                             "of that run that the intervals do not see");
    }
    // build_diff stores this count as the findings' `slower`.
    return slower;
}

}  // namespace

DiffFindings build_diff(const Results& before, const Results& after, const std::string& old_name,
                        const std::string& new_name, const stats::DiffOptions& options,
                        const std::string& command) {
    DiffFindings found;
    // The families path neither checks for the same networks nor pairs cells. It shows no date in
    // the run lines, and its notes hold only the user-program changes.
    if (options.families) {
        DiffView& view = found.view;
        view.command = command;
        view.old_run = printable(old_name) + " (" + machine_text(before.machine) + ")";
        view.new_run = printable(new_name) + " (" + machine_text(after.machine) + ")";
        diff_families(before, after, options, view);
        view.notes = own_program_changes(before, after);
        found.program_slower = any_program_slower(view);
        return found;
    }
    check_same_networks(before, after);
    // Each side's cells by network and program: a cell twice in one run is refused, a cell
    // of one run only is listed.
    using CellKey = std::pair<std::string, std::string>;
    // Maps each (label, program) to its record. A second record for the same key throws, naming
    // the file; the map also sorts the cells by label, then program.
    const auto cells_of = [](const Results& results, const std::string& file) {
        std::map<CellKey, const RunRecord*> found;
        for (const RunRecord& record : results.records) {
            const CellKey key{results.networks[record.network].label, record.program};
            if (!found.emplace(key, &record).second) {
                throw std::runtime_error(printable(file) + ": the cell " + printable(key.first) +
                                         " " + printable(key.second) + " appears twice");
            }
        }
        return found;
    };
    const std::map<CellKey, const RunRecord*> old_cells = cells_of(before, old_name);
    const std::map<CellKey, const RunRecord*> new_cells = cells_of(after, new_name);
    std::vector<std::string> only_old;
    std::vector<std::string> only_new;
    // The map order puts the one-run-only cells in label and program order.
    for (const auto& [key, record] : old_cells) {
        if (new_cells.count(key) == 0) {
            only_old.push_back(printable(key.first) + " " + printable(key.second));
        }
    }
    for (const auto& [key, record] : new_cells) {
        if (old_cells.count(key) == 0) {
            only_new.push_back(printable(key.first) + " " + printable(key.second));
        }
    }
    std::vector<PairedCell> cells;
    std::vector<std::string> differences;
    std::vector<std::string> unjudged;
    std::size_t below_clock = 0;
    // Walks the new run's records, so the cell rows follow the new run's record order.
    for (const RunRecord& record : after.records) {
        const std::string& label = after.networks[record.network].label;
        const auto old_cell = old_cells.find({label, record.program});
        if (old_cell == old_cells.end()) {
            continue;
        }
        const RunRecord* old_record = old_cell->second;
        const std::string cell = printable(label) + " " + printable(record.program);
        // A cell that did not end `ok` in either run is listed with both outcomes and is not
        // timed.
        if (record.outcome != Outcome::ok || old_record->outcome != Outcome::ok) {
            unjudged.push_back(cell + ": " + outcome_name(old_record->outcome) + " before, " +
                               outcome_name(record.outcome) + " now");
            continue;
        }
        // A differing sum or work per iteration means the programs did not do the same
        // computation. Such a cell is reported apart and not judged; a missing work count prints
        // as "-".
        if (record.sum != old_record->sum ||
            record.work_per_iteration != old_record->work_per_iteration) {
            const auto work = [](const RunRecord& r) {
                return r.work_per_iteration ? std::to_string(*r.work_per_iteration) : "-";
            };
            differences.push_back(cell + ": sum " + std::to_string(old_record->sum) + " -> " +
                                  std::to_string(record.sum) + ", work per iteration " +
                                  work(*old_record) + " -> " + work(record));
            continue;
        }
        // A cell with a reading below the clock's step (stats::seconds_per_iteration) has no
        // median to compare.
        const auto measured = [](const RunRecord& r) { return r.summary.timing.has_value(); };
        // The files lacking a timing are named, joined by " and " when both lack one. For example,
        // missing only in the new run gives "in " followed by the new file's name.
        if (!measured(record) || !measured(*old_record)) {
            const std::string where = !measured(*old_record) ? printable(old_name) : "";
            const std::string also = !measured(record) ? printable(new_name) : "";
            unjudged.push_back(cell + ": a sample below the clock's step in " + where +
                               (where.empty() || also.empty() ? "" : " and ") + also);
            ++below_clock;
            continue;
        }
        cells.push_back({label, record.program, old_record, &record});
    }
    // Checked once the pairing is done; an interrupted diff returns an empty view with
    // `interrupted` set.
    if (interrupt_requested()) {
        found.interrupted = true;
        return found;
    }
    for (const std::string& cell : only_old) {
        unjudged.push_back(cell + ": only in " + printable(old_name));
    }
    for (const std::string& cell : only_new) {
        unjudged.push_back(cell + ": only in " + printable(new_name));
    }
    // Throws only when nothing was judged or differs and every unjudged entry is a below-clock
    // cell or a one-run cell, so no cell failed. The message points to calibrated runs.
    if (cells.empty() && differences.empty() && below_clock > 0 &&
        below_clock + only_old.size() + only_new.size() == unjudged.size()) {
        throw std::runtime_error(
            "every cell that ran in both runs has a sample below the clock's step, so there is "
            "no time to compare: calibrate both runs with --min-time instead of a fixed "
            "--iterations");
    }
    if (cells.empty() && differences.empty()) {
        throw std::runtime_error("the two runs have no cell that ran in both");
    }
    DiffView& view = found.view;
    view.command = command;
    // Each run is named by its path, machine and, when known, date.
    const auto run_text = [](const std::string& path, const Results& results) {
        return printable(path) + " (" + machine_text(results.machine) +
               (results.date.empty() ? "" : "; " + results.date) + ")";
    };
    view.old_run = run_text(old_name, before);
    view.new_run = run_text(new_name, after);
    view.differs = differences;
    view.unjudged = unjudged;
    view.notes = own_program_changes(before, after);
    // With only differing sums, no verdicts are made, and the tables stay without columns.
    if (!cells.empty()) {
        found.slower = add_verdicts(cells, before, after, options, view);
    }
    found.program_slower = any_program_slower(view);
    return found;
}

Json diff_json(const DiffView& view) {
    // The programs table is null when it has no columns, as it has when no cell was judged.
    Json document = {
        {"format", "apsp-compare diff"},
        {"version", 1},
        {"command", view.command},
        {"old", view.old_run},
        {"new", view.new_run},
        {"differs", view.differs},
        {"programs", view.programs.columns.empty() ? Json() : table_json(view.programs)},
        {"program_notes", view.program_notes}};
    // The cells table is stored under its own name, "families" or "cells" ("cells" when unnamed),
    // or as null when it has no columns.
    document[view.cells.name.empty() ? "cells" : view.cells.name] =
        view.cells.columns.empty() ? Json() : table_json(view.cells);
    document["notes"] = view.notes;
    document["unjudged"] = view.unjudged;
    return document;
}

}  // namespace apsp::compare

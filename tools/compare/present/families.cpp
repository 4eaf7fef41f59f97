/*
 * Groups the networks by family and size, pools each instance's timed samples per program, and
 * hands the resulting cells to stats::family_finding. It also renders those findings as a heading,
 * a title, a table and JSON. family_findings is the only function that computes anything; the
 * others only read a FamilyFindings. In a FamilyFindings, `programs` is indexed by
 * ProgramFinding::program, and `multiples` is indexed first by that program index, then by the
 * instance position in `instances`. families_heading depends only on whether results.reference is
 * set.
 */
#include "tools/compare/present/families.h"

#include <algorithm>
#include <map>
#include <utility>

#include "tools/compare/present/views.h"

namespace apsp::compare {

std::vector<FamilyFindings> family_findings(const Results& results) {
    // Families and sizes in order of first appearance, each with its instances.
    std::vector<std::pair<std::string, std::int32_t>> order;
    // The instance names of each key, distinct and in order of first appearance; whether a key is
    // present here also tells the loop that the key is new.
    std::map<std::pair<std::string, std::int32_t>, std::vector<std::string>> instances;
    // Per key and instance, the indices of every network that is that instance: more than one when
    // the same seed came in from several files.
    std::map<std::pair<std::string, std::int32_t>, std::map<std::string, std::vector<std::size_t>>>
        networks_of;
    for (std::size_t i = 0; i < results.networks.size(); ++i) {
        const Network& network = results.networks[i];
        // A network with no family belongs to no family's findings.
        if (network.family.empty()) {
            continue;
        }
        const std::pair key{network.family, network.size};
        // This check must come before instances[key] below, which would insert the key and hide
        // that it is new.
        if (instances.count(key) == 0) {
            order.push_back(key);
        }
        std::vector<std::string>& list = instances[key];
        // A linear search keeps each instance name once; a repeated network of the same instance
        // only adds its index to networks_of.
        if (std::find(list.begin(), list.end(), network.instance) == list.end()) {
            list.push_back(network.instance);
        }
        networks_of[key][network.instance].push_back(i);
    }
    const std::vector<std::string> all_programs = programs_of(results.records);
    std::vector<FamilyFindings> found;
    for (const auto& key : order) {
        const std::vector<std::string>& seeds = instances[key];
        // One instance gives no spread over instances, so it is skipped: seeds {1} are dropped,
        // seeds {1, 8841} are kept.
        if (seeds.size() < 2) {
            continue;
        }
        FamilyFindings family;
        family.family = key.first;
        family.size = key.second;
        family.instances = seeds;
        // The programs that ran in the family, and each instance's cells, samples pooled over
        // the networks that are this instance.
        std::vector<std::vector<stats::InstanceCell>> cells(seeds.size());
        for (const std::string& program : all_programs) {
            bool ran = false;
            std::vector<stats::InstanceCell> column(seeds.size());
            for (std::size_t s = 0; s < seeds.size(); ++s) {
                for (const std::size_t network : networks_of[key][seeds[s]]) {
                    const RunRecord* record = find_record(results.records, network, program);
                    if (record == nullptr) {
                        continue;
                    }
                    ran = true;
                    // Once any pooled record of the instance is unexplained, the cell stays marked
                    // wrong.
                    column[s].wrong = column[s].wrong || record->unexplained;
                    const std::vector<double> values = stats::timed_values(record->summary);
                    column[s].samples.insert(column[s].samples.end(), values.begin(), values.end());
                }
            }
            // A program with no record on any instance gets no column, so family.programs and
            // every cells[s] grow together and share their indexes.
            if (!ran) {
                continue;
            }
            family.programs.push_back(program);
            // An instance where the program did not run still receives an empty cell, keeping the
            // positions aligned across instances.
            for (std::size_t s = 0; s < seeds.size(); ++s) {
                cells[s].push_back(std::move(column[s]));
            }
        }
        // No program ran in the family, so there is nothing to compare.
        if (family.programs.empty()) {
            continue;
        }
        stats::FamilyOptions options;
        const auto reference =
            std::find(family.programs.begin(), family.programs.end(), results.reference);
        // The reference index is set only when --reference is given and that program ran here. For
        // programs {a, b, c} with reference b, the index is 1. Otherwise family.reference stays
        // empty, which the table and the JSON read as 'the fastest'.
        if (!results.reference.empty() && reference != family.programs.end()) {
            options.reference = static_cast<int>(reference - family.programs.begin());
            family.reference = results.reference;
        }
        family.finding = stats::family_finding(cells, options);
        // Each instance's multiple, for the plot: the finding with that instance alone.
        family.multiples.assign(family.programs.size(), std::vector<double>(seeds.size(), 0));
        for (std::size_t s = 0; s < seeds.size(); ++s) {
            stats::FamilyOptions alone = options;
            // Only each program's point ratio is read from this one-instance finding, so a single
            // resample is enough.
            alone.resamples = 1;
            for (const stats::ProgramFinding& p :
                 stats::family_finding({cells[s]}, alone).programs) {
                // A program missing from this instance's finding keeps the 0 from assign, which
                // families_json writes as null.
                family.multiples[static_cast<std::size_t>(p.program)][s] = p.ratio;
            }
        }
        found.push_back(std::move(family));
    }
    return found;
}

std::string families_heading(const Results& results) {
    // Whether a reference was given picks both the unit phrase and the wins phrase.
    const bool against = !results.reference.empty();
    return std::string("Findings per family: each program's time ") +
           (against ? "as a ratio to " + results.reference : "as a multiple of the fastest") +
           ", the geometric mean over the instances, with its 95 % interval from resampling the "
           "instances and the samples within each; the range over the instances; " +
           (against ? "how often it was faster than " + results.reference + ", apart from it"
                    : "how often it was the fastest or tied with it") +
           ". A program whose sum was wrong is never the fastest nor the reference.";
}

std::string family_title(const FamilyFindings& family) {
    // For family road, size 400 and instances {1, 8841}, this gives "road, n = 400, 2 instances
    // (1, 8841)".
    std::string title = family.family + ", n = " + std::to_string(family.size) + ", " +
                        std::to_string(family.instances.size()) + " instances (";
    for (std::size_t i = 0; i < family.instances.size(); ++i) {
        title += (i == 0 ? "" : ", ") + family.instances[i];
    }
    return title + ")";
}

Table family_table(const FamilyFindings& family) {
    Table table;
    table.name = "family";
    table.heading = family_title(family);
    // An empty reference means multiples of the fastest, and the wins column counts times fastest
    // rather than times faster.
    const bool against = !family.reference.empty();
    const Unit unit = against ? Unit::ratio : Unit::multiple;
    table.columns = {
        column("program", "program", Form::program),
        column("ratio", against ? "ratio to " + family.reference : "multiple", Form::figure, unit),
        column("interval", "95 % interval", Form::figure_interval, unit),
        column("range", "range", Form::figure_range, unit),
        column("wins", against ? "faster" : "fastest", Form::count_of),
        column("note", "note", Form::text)};
    // The family's instance count: the denominator of wins and the threshold for the 'timed on'
    // note.
    const int total = family.finding.instances;
    for (const stats::ProgramFinding& p : family.finding.programs) {
        std::string note;
        if (p.wrong) {
            note = "WRONG SUM on some instance: never the fastest";
        }
        // order_varies holds indexes into family.programs, which are turned into names here.
        if (!p.order_varies.empty()) {
            std::string others;
            for (const int q : p.order_varies) {
                others +=
                    (others.empty() ? "" : ", ") + family.programs[static_cast<std::size_t>(q)];
            }
            note += (note.empty() ? "" : "; ") + std::string("order against ") + others +
                    " differs between instances";
        }
        // For example, a program timed on 2 of 3 instances gets the note 'timed on 2 of 3'.
        if (p.instances < total) {
            note += (note.empty() ? "" : "; ") + std::string("timed on ") +
                    std::to_string(p.instances) + " of " + std::to_string(total);
        }
        Cell wins = count_cell(p.wins);
        wins.of = total;
        table.rows.push_back({text_cell(family.programs[static_cast<std::size_t>(p.program)]),
                              number_cell(p.ratio), interval_cell(p.interval),
                              interval_cell(p.range), wins, text_cell(note)});
    }
    return table;
}

Json families_json(const std::vector<FamilyFindings>& families) {
    Json list = Json::array();
    for (const FamilyFindings& family : families) {
        Json programs = Json::array();
        for (const stats::ProgramFinding& p : family.finding.programs) {
            Json order = Json::array();
            for (const int q : p.order_varies) {
                order.push_back(family.programs[static_cast<std::size_t>(q)]);
            }
            Json per_instance = Json::array();
            for (const double m : family.multiples[static_cast<std::size_t>(p.program)]) {
                // A multiple of 0 marks an instance without a finding for this program and is
                // written as null.
                per_instance.push_back(m > 0 ? Json(m) : Json());
            }
            programs.push_back({{"program", family.programs[static_cast<std::size_t>(p.program)]},
                                {"ratio", p.ratio},
                                {"interval", {p.interval.low, p.interval.high}},
                                {"range", {p.range.low, p.range.high}},
                                {"per_instance", per_instance},
                                {"instances", p.instances},
                                {"wins", p.wins},
                                {"wrong_sum", p.wrong},
                                {"order_varies_with", order}});
        }
        list.push_back({{"family", family.family},
                        {"size", family.size},
                        {"instances", family.instances},
                        {"reference", family.reference.empty() ? Json() : Json(family.reference)},
                        {"method",
                         "geometric mean over instances of median / reference median; 95 % "
                         "percentile interval of 1000 two-level resamples (instances, then "
                         "samples), seed " +
                             std::to_string(stats::default_seed)},
                        {"programs", programs}});
    }
    return list;
}

}  // namespace apsp::compare

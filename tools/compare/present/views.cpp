#include "tools/compare/present/views.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "tools/compare/present/format.h"
#include "tools/compare/stats/cells.h"
#include "tools/compare/stats/statistics.h"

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

Table runs_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    Table table;
    table.align = "lrrlrrrrl";  // columns that hold numbers are aligned right
    table.rows.push_back({"network", "n", "m", "program", "iterations", "sum", "s/iteration",
                          "work/iteration", "agrees"});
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

Rows time_summary_rows(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    Rows rows;
    rows.push_back({"network", "n", "m", "fastest", "s/iteration"});
    rows[0].insert(rows[0].end(), programs.begin(), programs.end());
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::optional<double> best;
        std::string best_program;
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            const auto seconds = record ? seconds_per_iteration(*record) : std::nullopt;
            if (seconds && (!best || *seconds < *best)) {
                best = seconds;
                best_program = program;
            }
        }
        std::vector<std::string> row = {networks[index].label, n_text(networks[index], false),
                                        n_text(networks[index], true), best ? best_program : "-",
                                        best ? format_seconds(*best) : "-"};
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            const auto seconds = record ? seconds_per_iteration(*record) : std::nullopt;
            row.push_back(seconds ? multiple_text(*seconds / *best) : no_time_text(record));
        }
        rows.push_back(row);
    }
    return rows;
}

Rows work_summary_rows(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    const std::vector<std::string> programs = programs_of(records);
    Rows rows;
    rows.push_back({"network"});
    rows[0].insert(rows[0].end(), programs.begin(), programs.end());
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::vector<std::string> row = {networks[index].label};
        for (const std::string& program : programs) {
            const RunRecord* record = find_record(records, index, program);
            if (record && record->outcome == Outcome::ok && record->work_per_iteration) {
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
    return record.unexplained ? std::nullopt : seconds_per_iteration(record);
}

bool is_program(const std::string& name) {
    const ProgramInfo* found = find_program(name);
    return found != nullptr && found->role == Role::program;
}

std::string ratio_text(const std::optional<double>& ratio) {
    if (!ratio) {
        return "-";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", *ratio);
    return buffer;
}

std::string seconds_text(double seconds) {
    return seconds > 0 ? format_seconds(seconds) : "-";
}

ProgramRatios ratios_of(const std::vector<RunRecord>& records, const RunRecord& record) {
    ProgramRatios ratios;
    ratios.network = record.network;
    ratios.program = record.program;
    ratios.kind = program_kind(record.program);
    ratios.plain_port = plain_port_of(record.program);
    const std::optional<double> own = clean_seconds(record);
    ratios.seconds = own.value_or(0);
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
            (ratios.fastest_library.empty() || *seconds < ratios.fastest_library_seconds)) {
            ratios.fastest_library = other.program;
            ratios.fastest_library_seconds = *seconds;
        }
        if (other.program == ratios.plain_port) {
            ratios.plain_port_seconds = *seconds;
        }
    }
    if (own && !ratios.fastest_library.empty()) {
        ratios.to_fastest_library = *own / ratios.fastest_library_seconds;
    }
    if (own && ratios.plain_port_seconds > 0) {
        ratios.to_plain_port = *own / ratios.plain_port_seconds;
    }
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
    "and to its plain port (below 1: the program is faster)";

Table ratios_table(const std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    Table table;
    table.align = "lllrlrrlrr";
    table.rows.push_back({"network", "program", "kind", "s/iteration", "fastest library",
                          "s/iteration", "ratio", "plain port", "s/iteration", "ratio"});
    for (const ProgramRatios& r : program_ratios(records)) {
        table.rows.push_back({
            networks[r.network].label,
            r.program,
            std::string(kind_name(r.kind)),
            seconds_text(r.seconds),
            r.fastest_library.empty() ? "-" : r.fastest_library,
            seconds_text(r.fastest_library_seconds),
            ratio_text(r.to_fastest_library),
            r.plain_port_seconds > 0 ? r.plain_port : "-",
            seconds_text(r.plain_port_seconds),
            ratio_text(r.to_plain_port),
        });
    }
    return table;
}

std::string ratio_csv_header() {
    return "fastest_library,ratio_to_fastest_library,plain_port,ratio_to_plain_port";
}

std::string ratio_csv_cells(const std::vector<RunRecord>& records, const RunRecord& record) {
    if (record.outcome != Outcome::ok || !is_program(record.program)) {
        return ",,,";
    }
    const ProgramRatios r = ratios_of(records, record);
    const auto number = [](const std::optional<double>& ratio) {
        if (!ratio) {
            return std::string();
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", *ratio);
        return std::string(buffer);
    };
    return (r.to_fastest_library ? r.fastest_library : "") + "," + number(r.to_fastest_library) +
           "," + (r.to_plain_port ? r.plain_port : "") + "," + number(r.to_plain_port);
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
        for (const RunRecord& record : records) {
            if (record.program != program || series_of(networks[record.network].label) != series) {
                continue;
            }
            if (const auto seconds = seconds_per_iteration(record)) {
                points.push_back({static_cast<double>(networks[record.network].facts.n), *seconds});
            }
        }
        growth.push_back({program, stats::growth_exponent(points), points.size()});
    }
    return growth;
}

Table growth_table(const std::vector<Growth>& growth) {
    Table table;
    table.align = "lrr";
    table.rows.push_back({"program", "exponent k", "sizes"});
    for (const Growth& g : growth) {
        char buffer[32] = "n/a";
        if (g.exponent) {
            std::snprintf(buffer, sizeof buffer, "%.2f", *g.exponent);
        }
        table.rows.push_back({g.program, buffer, std::to_string(g.sizes)});
    }
    return table;
}

void print_growth(std::ostream& out, const std::vector<Growth>& growth) {
    for (const Growth& g : growth) {
        char buffer[64];
        if (g.exponent) {
            std::snprintf(buffer, sizeof buffer, "%5.2f", *g.exponent);
        } else {
            std::snprintf(buffer, sizeof buffer, "%5s", "n/a");
        }
        out << "  " << g.program << std::string(14 - std::min<std::size_t>(g.program.size(), 13), ' ')
            << buffer << "  (" << g.sizes << " sizes)\n";
    }
}

}  // namespace apsp::compare

/*
 * Keeps the catalogue of baseline programs: plain ports of the suite's programs and ports built on
 * Boost.Graph, LEMON or igraph, each with the algorithm kind it shares with suite programs. From
 * it the file picks the baselines named by --baselines, checking that each is present as an
 * executable in the bin folder, and estimates the memory a baseline needs. It also compares clean
 * runs on the same network: a suite program's seconds per iteration against the fastest library
 * baseline of its kind and against its plain port. These ratios are printed as an aligned table,
 * as a Markdown table, or as four CSV cells per record.
 */
#include "tools/compare/baselines.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// Every baseline shares this profile: the arguments front end and the short report form.
constexpr RunProfile baseline_profile{FrontEnd::arguments, "", ReportForm::short_form};

// The third field of the program entry is set only for a Floyd-Warshall port; `ports` names the
// suite program whose memory estimate baseline_memory borrows for this port.
BaselineInfo plain(std::string_view name, AlgorithmKind kind, std::string_view ports) {
    return {{name, baseline_profile, kind == AlgorithmKind::floyd_warshall}, kind, "", "", ports};
}

// Library baselines have no `ports`, so baseline_memory estimates their memory from its own
// formula instead.
BaselineInfo library(std::string_view name, AlgorithmKind kind, std::string_view library,
                     std::string_view package) {
    return {{name, baseline_profile, false}, kind, library, package, ""};
}

}  // namespace

// The trailing empty string is returned only for a value outside the three enumerators, such as
// one produced by a cast.
std::string_view kind_name(AlgorithmKind kind) {
    switch (kind) {
        case AlgorithmKind::dijkstra:
            return "dijkstra";
        case AlgorithmKind::bellman_ford:
            return "bellman-ford";
        case AlgorithmKind::floyd_warshall:
            return "floyd-warshall";
    }
    return "";
}

// Built on the first call and kept for the life of the process, so pointers returned by
// find_baseline stay valid. With --baselines all, baselines are chosen in this order.
const std::vector<BaselineInfo>& all_baselines() {
    using enum AlgorithmKind;
    static const std::vector<BaselineInfo> baselines = {
        plain("plain-spheap", dijkstra, "spheap"),
        plain("plain-spdial", dijkstra, "spdial"),
        plain("plain-spdial_trace", dijkstra, "spdial_trace"),
        plain("plain-bf", bellman_ford, "bf"),
        plain("plain-pape", bellman_ford, "pape"),
        plain("plain-fwa", floyd_warshall, "fwa"),
        plain("plain-fwg", floyd_warshall, "fwg"),
        library("lib-boost-dijkstra", dijkstra, "Boost.Graph", "libboost-graph-dev"),
        library("lib-boost-bellman-ford", bellman_ford, "Boost.Graph", "libboost-graph-dev"),
        library("lib-boost-floyd-warshall", floyd_warshall, "Boost.Graph", "libboost-graph-dev"),
        library("lib-lemon-dijkstra", dijkstra, "LEMON", "liblemon-dev"),
        library("lib-lemon-dijkstra-bucket", dijkstra, "LEMON", "liblemon-dev"),
        library("lib-lemon-bellman-ford", bellman_ford, "LEMON", "liblemon-dev"),
        library("lib-igraph-dijkstra", dijkstra, "igraph", "libigraph-dev"),
        library("lib-igraph-bellman-ford", bellman_ford, "igraph", "libigraph-dev"),
        library("lib-igraph-floyd-warshall", floyd_warshall, "igraph", "libigraph-dev"),
    };
    return baselines;
}

// A linear scan by name; returns nullptr for suite programs and for unknown names alike, which is
// how the ratio code tells baselines from the rest.
const BaselineInfo* find_baseline(std::string_view name) {
    for (const BaselineInfo& baseline : all_baselines()) {
        if (baseline.program.name == name) {
            return &baseline;
        }
    }
    return nullptr;
}

// The batch variants share the kind of their plain counterparts; any other name throws
// std::out_of_range.
AlgorithmKind program_kind(std::string_view program) {
    if (program == "spheap" || program == "spdial" || program == "spdial_trace") {
        return AlgorithmKind::dijkstra;
    }
    if (program == "bf" || program == "pape" || program == "pape_batch") {
        return AlgorithmKind::bellman_ford;
    }
    if (program == "fwa" || program == "fwa_batch" || program == "fwg") {
        return AlgorithmKind::floyd_warshall;
    }
    throw std::out_of_range("'" + std::string(program) + "' is not one of the nine programs");
}

// Only a "_batch" suffix (6 characters) is dropped, since no batch port exists: "pape_batch" gives
// "plain-pape" and "fwa_batch" gives "plain-fwa", while "spdial_trace" keeps its suffix and gives
// "plain-spdial_trace".
std::string plain_port_of(std::string_view program) {
    std::string name(program);
    if (name.ends_with("_batch")) {
        name.resize(name.size() - 6);
    }
    return "plain-" + name;
}

// With "all", baselines that are not present are skipped silently, and it is an error only when
// none is found. Named baselines must each be known, appear once and be present; the error message
// points either to the library package or to the plain ports. The chosen names keep the order in
// which they were given.
std::vector<std::string> chosen_baselines(const std::vector<std::string>& names,
                                          const fs::path& bin_dir) {
    const auto present = [&](std::string_view name) {
        return access((bin_dir / std::string(name)).c_str(), X_OK) == 0;
    };
    std::vector<std::string> chosen;
    if (std::find(names.begin(), names.end(), "all") != names.end()) {
        if (names.size() > 1) {
            throw std::runtime_error("--baselines all takes no other names");
        }
        for (const BaselineInfo& baseline : all_baselines()) {
            if (present(baseline.program.name)) {
                chosen.emplace_back(baseline.program.name);
            }
        }
        if (chosen.empty()) {
            throw std::runtime_error(
                "no baseline was found in " + bin_dir.string() +
                ": install libboost-graph-dev, liblemon-dev or libigraph-dev and build again");
        }
        return chosen;
    }
    for (const std::string& name : names) {
        const BaselineInfo* baseline = find_baseline(name);
        if (baseline == nullptr) {
            std::string known;
            for (const BaselineInfo& b : all_baselines()) {
                known += (known.empty() ? "" : ", ") + std::string(b.program.name);
            }
            throw std::runtime_error("'" + name + "' is no baseline; --baselines takes all or " +
                                     known);
        }
        if (std::find(chosen.begin(), chosen.end(), name) != chosen.end()) {
            throw std::runtime_error("--baselines names " + name + " twice");
        }
        if (!present(name)) {
            throw std::runtime_error(baseline->library.empty()
                                         ? name + " was not found in " + bin_dir.string() +
                                               ": build the suite's plain ports, or pass --bin-dir"
                                         : name + " was not found in " + bin_dir.string() +
                                               ": install " + std::string(baseline->package) +
                                               " and build again, or pass --bin-dir");
        }
        chosen.push_back(name);
    }
    return chosen;
}

// Example for a library baseline with n=999 and 5000 arc lines: side 1000, table 4,000,000 bytes,
// graph 5000*64+1000*64=384,000 bytes, base 16,777,216 bytes, total 21,161,216 bytes. igraph adds
// 8,000,000 bytes for its result matrix, giving 29,161,216. A negative n or arc count counts as 0.
std::uint64_t baseline_memory(const BaselineInfo& baseline, const NetworkFacts& facts) {
    if (!baseline.ports.empty()) {
        return estimate_memory(program_info(baseline.ports), facts);
    }
    const std::uint64_t side = static_cast<std::uint64_t>(std::max(facts.n, 0)) + 1;
    const std::uint64_t table = side * side * sizeof(std::int32_t);
    const std::uint64_t arcs =
        static_cast<std::uint64_t>(std::max<std::int64_t>(facts.arc_lines, 0));
    const std::uint64_t base = 16u << 20;
    // The arcs as read (12 bytes each) and the library's graph built from them.
    const std::uint64_t graph = arcs * 64 + side * 64;
    if (baseline.library == "igraph") {
        return base + table + graph + side * side * sizeof(double);  // the result matrix
    }
    return base + table + graph;
}

// ---- ratios -----------------------------------------------------------------------------------

namespace {

// Seconds per iteration of a record that ran cleanly with a time above the clock's step.
std::optional<double> clean_seconds(const RunRecord& record) {
    // Example: seconds {0.30, 0.20, 0.25} over 100 iterations gives a median of 0.25, so 0.0025 s
    // per iteration. A zero result means the clock did not advance, and it yields nullopt, just as
    // an unclean run does.
    if (record.outcome != Outcome::ok || record.unexplained || record.seconds.empty() ||
        record.iterations <= 0) {
        return std::nullopt;
    }
    const double seconds = median(record.seconds) / record.iterations;
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

// Tells a suite program from a baseline; only suite programs get ratios.
bool is_program(const std::string& name) {
    for (const ProgramInfo& program : suite_programs()) {
        if (program.name == name) {
            return true;
        }
    }
    return false;
}

// Two decimals, for example 0.4999 prints as 0.50; a missing ratio prints as "-".
std::string ratio_text(const std::optional<double>& ratio) {
    if (!ratio) {
        return "-";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", *ratio);
    return buffer;
}

// A time of 0 is how ProgramRatios marks "no clean time", so it prints as "-".
std::string seconds_text(double seconds) {
    return seconds > 0 ? format_seconds(seconds) : "-";
}

// Looks only at records of the same network index. Among library baselines of the same kind with
// clean times, the lowest time wins, and the first one seen wins a tie because the comparison is
// strict. Plain ports have an empty library, so they never count as the fastest library.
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
        const BaselineInfo* baseline = find_baseline(other.program);
        const std::optional<double> seconds = clean_seconds(other);
        if (baseline == nullptr || !seconds) {
            continue;
        }
        if (!baseline->library.empty() && baseline->kind == ratios.kind &&
            (ratios.fastest_library.empty() || *seconds < ratios.fastest_library_seconds)) {
            ratios.fastest_library = other.program;
            ratios.fastest_library_seconds = *seconds;
        }
        // If several clean records carry the plain port's name, the last one seen overwrites the
        // earlier ones.
        if (other.program == ratios.plain_port) {
            ratios.plain_port_seconds = *seconds;
        }
    }
    // A ratio needs a clean time of the program's own. For example, 0.002 s against 0.004 s gives
    // 0.5, so the program is faster.
    if (own && !ratios.fastest_library.empty()) {
        ratios.to_fastest_library = *own / ratios.fastest_library_seconds;
    }
    if (own && ratios.plain_port_seconds > 0) {
        ratios.to_plain_port = *own / ratios.plain_port_seconds;
    }
    return ratios;
}

// record.network indexes `networks`; each name column is followed by its time column, and each
// ratio follows that time.
std::vector<std::vector<std::string>> ratio_rows(const std::vector<RunRecord>& records,
                                                 const std::vector<Network>& networks) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"network", "program", "kind", "s/iteration", "fastest library", "s/iteration",
                    "ratio", "plain port", "s/iteration", "ratio"});
    for (const ProgramRatios& r : program_ratios(records)) {
        rows.push_back({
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
    return rows;
}

// One letter for each of the ten columns of ratio_rows, so the two must change together.
constexpr const char* ratio_align = "lllrlrrlrr";

constexpr const char* ratio_title =
    "Seconds per iteration as a ratio to the fastest library baseline of the program's kind "
    "and to its plain port (below 1: the program is faster)";

}  // namespace

// Failed runs and baseline records get no row. Because ratios_of scans every record, the cost
// grows with the square of the record count.
std::vector<ProgramRatios> program_ratios(const std::vector<RunRecord>& records) {
    std::vector<ProgramRatios> all;
    for (const RunRecord& record : records) {
        if (record.outcome == Outcome::ok && is_program(record.program)) {
            all.push_back(ratios_of(records, record));
        }
    }
    return all;
}

// Any baseline record counts, whatever its outcome; without one, both ratio tables are left out
// and the output stays as it is for plain comparisons.
bool any_baseline(const std::vector<RunRecord>& records) {
    return std::any_of(records.begin(), records.end(), [](const RunRecord& record) {
        return find_baseline(record.program) != nullptr;
    });
}

void print_ratios(std::ostream& out, const std::vector<RunRecord>& records,
                  const std::vector<Network>& networks) {
    if (!any_baseline(records)) {
        return;
    }
    out << '\n' << ratio_title << '\n';
    print_aligned_table(out, ratio_rows(records, networks), ratio_align);
}

void write_ratios_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                           const std::vector<Network>& networks) {
    if (!any_baseline(records)) {
        return;
    }
    out << '\n' << ratio_title << ":\n\n";
    print_markdown_table(out, ratio_rows(records, networks), ratio_align);
}

// Four columns, which match the four empty cells of ",,," in ratio_csv_cells.
std::string ratio_csv_header() {
    return "fastest_library,ratio_to_fastest_library,plain_port,ratio_to_plain_port";
}

// Every record gets the same four cells, so CSV rows keep their width. A name is written only when
// its ratio exists, and ratios use %.6g, which gives more digits than the table's two decimals.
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

}  // namespace apsp::compare

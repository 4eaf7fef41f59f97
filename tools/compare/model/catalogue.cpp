#include "tools/compare/model/catalogue.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

using enum AlgorithmKind;

ProgramInfo program(std::string_view name, RunProfile profile, AlgorithmKind kind,
                    MemoryModel memory, std::string_view colour, bool second_form = false) {
    ProgramInfo info;
    info.name = name;
    info.profile = profile;
    info.kind = kind;
    info.floyd_warshall = kind == floyd_warshall;
    info.memory = memory;
    info.colour = colour;
    info.second_form = second_form;
    return info;
}

ProgramInfo with_buckets(ProgramInfo info, BucketWidth width) {
    info.buckets = width;
    return info;
}

ProgramInfo with_m_arc_records(ProgramInfo info) {
    info.keeps_m_arc_records = true;
    return info;
}

constexpr RunProfile baseline_profile{FrontEnd::arguments, "", ReportForm::short_form};

std::vector<ProgramInfo> make_catalogue() {
    using M = MemoryModel;
    std::vector<ProgramInfo> all = {
        program("spheap", profiles::spheap, dijkstra, M::heap_search, "#1f77b4"),
        program("bf", profiles::bf, bellman_ford, M::queue_search, "#2ca02c"),
        with_buckets(program("spdial", profiles::spdial, dijkstra, M::bucket_search, "#ff7f0e"),
                     BucketWidth::root_of_largest_weight),
        with_buckets(program("spdial_trace", profiles::spdial_trace, dijkstra, M::bucket_search,
                             "#ffbb78", true),
                     BucketWidth::largest_weight),
        program("pape", profiles::pape, bellman_ford, M::queue_search, "#d62728"),
        program("pape_batch", profiles::pape_batch, bellman_ford, M::queue_search, "#ff9896", true),
        with_m_arc_records(program("fwa", profiles::fwa, floyd_warshall, M::arc_table, "#9467bd")),
        with_m_arc_records(program("fwa_batch", profiles::fwa_batch, floyd_warshall, M::arc_table,
                                   "#c5b0d5", true)),
        program("fwg", profiles::fwg, floyd_warshall, M::copied_table, "#8c564b"),
    };
    const std::size_t nine = all.size();
    // A plain port shares its program's profile facts, refusals and memory, with the short
    // report and arguments of every baseline.
    const std::pair<std::string_view, std::string_view> ports[] = {
        {"plain-spheap", "spheap"},
        {"plain-spdial", "spdial"},
        {"plain-spdial_trace", "spdial_trace"},
        {"plain-bf", "bf"},
        {"plain-pape", "pape"},
        {"plain-fwa", "fwa"},
        {"plain-fwg", "fwg"},
    };
    for (const auto& [name, ported] : ports) {
        const auto original = std::find_if(all.begin(), all.begin() + static_cast<long>(nine),
                                           [&](const ProgramInfo& p) { return p.name == ported; });
        ProgramInfo port = *original;
        port.name = name;
        port.role = Role::plain_port;
        port.profile = baseline_profile;
        port.ports = original->name;
        port.colour = "#7f7f7f";
        port.second_form = false;
        all.push_back(port);
    }
    const struct {
        std::string_view name;
        AlgorithmKind kind;
        std::string_view library;
        std::string_view package;
    } libraries[] = {
        {"lib-boost-dijkstra", dijkstra, "Boost.Graph", "libboost-graph-dev"},
        {"lib-boost-bellman-ford", bellman_ford, "Boost.Graph", "libboost-graph-dev"},
        {"lib-boost-floyd-warshall", floyd_warshall, "Boost.Graph", "libboost-graph-dev"},
        {"lib-lemon-dijkstra", dijkstra, "LEMON", "liblemon-dev"},
        {"lib-lemon-dijkstra-bucket", dijkstra, "LEMON", "liblemon-dev"},
        {"lib-lemon-bellman-ford", bellman_ford, "LEMON", "liblemon-dev"},
        {"lib-igraph-dijkstra", dijkstra, "igraph", "libigraph-dev"},
        {"lib-igraph-bellman-ford", bellman_ford, "igraph", "libigraph-dev"},
        {"lib-igraph-floyd-warshall", floyd_warshall, "igraph", "libigraph-dev"},
    };
    for (const auto& l : libraries) {
        ProgramInfo info;
        info.name = l.name;
        info.profile = baseline_profile;
        info.kind = l.kind;
        info.role = Role::library;
        info.memory = l.library == "igraph" ? MemoryModel::library_matrix : MemoryModel::library;
        info.colour = "#7f7f7f";
        info.library = l.library;
        info.package = l.package;
        all.push_back(info);
    }
    return all;
}

const std::vector<ProgramInfo>& catalogue() {
    static const std::vector<ProgramInfo> all = make_catalogue();
    return all;
}

std::vector<ProgramInfo> entries_where(bool (*keep)(const ProgramInfo&)) {
    std::vector<ProgramInfo> kept;
    std::copy_if(catalogue().begin(), catalogue().end(), std::back_inserter(kept), keep);
    return kept;
}

}  // namespace

std::string_view kind_name(AlgorithmKind kind) {
    switch (kind) {
        case dijkstra:
            return "dijkstra";
        case bellman_ford:
            return "bellman-ford";
        case floyd_warshall:
            return "floyd-warshall";
    }
    return "";
}

const std::vector<ProgramInfo>& suite_programs() {
    static const std::vector<ProgramInfo> nine =
        entries_where([](const ProgramInfo& p) { return p.role == Role::program; });
    return nine;
}

const std::vector<ProgramInfo>& all_baselines() {
    static const std::vector<ProgramInfo> baselines =
        entries_where([](const ProgramInfo& p) { return p.role != Role::program; });
    return baselines;
}

const ProgramInfo* find_program(std::string_view name) {
    for (const ProgramInfo& program : catalogue()) {
        if (program.name == name) {
            return &program;
        }
    }
    return nullptr;
}

const ProgramInfo* find_baseline(std::string_view name) {
    const ProgramInfo* found = find_program(name);
    return found != nullptr && found->role != Role::program ? found : nullptr;
}

const ProgramInfo& program_info(std::string_view name) {
    if (const ProgramInfo* found = find_program(name)) {
        return *found;
    }
    throw std::out_of_range("'" + std::string(name) + "' is not one of the nine programs");
}

AlgorithmKind program_kind(std::string_view program) {
    const ProgramInfo* found = find_program(program);
    if (found == nullptr || found->role != Role::program) {
        throw std::out_of_range("'" + std::string(program) + "' is not one of the nine programs");
    }
    return found->kind;
}

std::string plain_port_of(std::string_view program) {
    std::string name(program);
    if (name.ends_with("_batch")) {
        name.resize(name.size() - 6);
    }
    return "plain-" + name;
}

namespace {

std::uint64_t bucket_width(const ProgramInfo& program, const NetworkFacts& facts) {
    const auto w = static_cast<std::uint64_t>(std::max(facts.largest_weight, 0));
    return program.buckets == BucketWidth::root_of_largest_weight
               ? static_cast<std::uint64_t>(std::sqrt(static_cast<double>(w)))
               : w;
}

}  // namespace

const std::vector<TwinPair>& twin_pairs() {
    static const std::vector<TwinPair> pairs = {{"pape", "pape_batch"}, {"fwa", "fwa_batch"}};
    return pairs;
}

std::uint64_t estimate_memory(const ProgramInfo& program, const NetworkFacts& facts) {
    const std::uint64_t side = static_cast<std::uint64_t>(std::max(facts.n, 0)) + 1;
    const std::uint64_t table = side * side * sizeof(std::int32_t);
    const std::uint64_t arcs =
        static_cast<std::uint64_t>(std::max<std::int64_t>(facts.arc_lines, 0));
    // Two growable lists per node (head, weight), filled up to 1.5 times their length.
    const std::uint64_t lists = side * 2 * 24 + arcs * 12;
    const std::uint64_t base = 16u << 20;  // program image, stream buffers
    // The arcs as read (12 bytes each) and a library's graph built from them.
    const std::uint64_t graph = arcs * 64 + side * 64;
    switch (program.memory) {
        case MemoryModel::heap_search:
            return base + table + side * 24 + arcs * 12 + arcs * 16;  // edge lists and heap
        case MemoryModel::queue_search:
            return base + table + lists + side * 8;
        case MemoryModel::bucket_search: {
            // n*C + 1 buckets of one 32-bit entry each, grown up to the largest label (below
            // INF) when a label lies beyond them, and two links per node.
            const std::uint64_t w = static_cast<std::uint64_t>(std::max(facts.largest_weight, 0));
            const std::uint64_t n = static_cast<std::uint64_t>(std::max(facts.n, 0));
            const std::uint64_t longest = std::min<std::uint64_t>(n * w, INF);
            const std::uint64_t buckets =
                std::max(n * bucket_width(program, facts) + 1, longest + 1);
            return base + table + lists + buckets * 4 + side * 8;
        }
        case MemoryModel::arc_table:
            return base + table + static_cast<std::uint64_t>(std::max(facts.m, 0)) * 12;
        case MemoryModel::copied_table:
            return base + 2 * table;
        case MemoryModel::library:
            return base + table + graph;
        case MemoryModel::library_matrix:
            return base + table + graph + side * side * sizeof(double);
    }
    return base + 2 * table;
}

std::string known_rejection(const ProgramInfo& program, const NetworkFacts& facts) {
    if (program.buckets != BucketWidth::none) {
        if (facts.zero_weight_cycle) {
            return "the bucket search refuses a cycle of zero-weight arcs";
        }
        const auto c = static_cast<std::int64_t>(bucket_width(program, facts));
        if (std::int64_t{facts.n} * c + 1 > INT32_MAX) {
            return "the bucket range n*C + 1 is above 2147483647";
        }
    }
    if (program.keeps_m_arc_records && facts.arc_lines > facts.m) {
        return "the arc list holds only m records and the file has more arc lines";
    }
    return {};
}

std::string known_difference(const ProgramInfo& program, const NetworkFacts& facts,
                             bool reference_is_floyd_warshall) {
    std::vector<std::string> reasons;
    if (reference_is_floyd_warshall) {
        if (facts.heavy_weight) {
            reasons.push_back("weights >= 9999999: fwa and fwg treat INF differently");
        }
    } else if (program.floyd_warshall) {
        if (facts.heavier_last_parallel > 0) {
            reasons.push_back(
                "parallel arcs: Floyd-Warshall keeps the last line, not the lightest");
        }
        if (facts.heavy_weight) {
            reasons.push_back("weights >= 9999999 enter the Floyd-Warshall table");
        }
        if (facts.node0_transit) {
            reasons.push_back("paths through node 0: Floyd-Warshall never routes through it");
        }
    }
    std::string text;
    for (const std::string& reason : reasons) {
        text += (text.empty() ? "" : "; ") + reason;
    }
    return text;
}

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
        for (const ProgramInfo& baseline : all_baselines()) {
            if (present(baseline.name)) {
                chosen.emplace_back(baseline.name);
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
        const ProgramInfo* baseline = find_baseline(name);
        if (baseline == nullptr) {
            std::string known;
            for (const ProgramInfo& b : all_baselines()) {
                known += (known.empty() ? "" : ", ") + std::string(b.name);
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

}  // namespace apsp::compare

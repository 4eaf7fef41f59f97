/*
 * Builds and searches the table of programs a comparison can run, and checks the programs a user
 * adds to it. make_catalogue builds the built-in table once, in a fixed order: the nine suite
 * programs, then plain ports copied from them, then library baselines; every lookup returns
 * pointers into that static table. User programs arrive as NAME=COMMAND text or JSON entries, pass
 * check_own_program, and become entries of a Catalogue, which find_program searches after the
 * built-ins. The same entries also drive the memory estimate, the reasons for known rejections and
 * differences, the order of the run list and the choice of baselines present in the binary folder.
 */
#include "tools/compare/model/catalogue.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

using enum AlgorithmKind;

// Starts from built_in's command, stdin and report rules, then adds the algorithm facts;
// floyd_warshall is derived from `kind`, so the two cannot disagree.
ProgramInfo program(std::string_view name, RunProfile profile, AlgorithmKind kind,
                    MemoryModel memory, std::string_view colour, bool second_form = false) {
    ProgramInfo info = built_in(name, profile);
    info.kind = kind;
    info.floyd_warshall = kind == floyd_warshall;
    info.memory = memory;
    info.colour = colour;
    info.second_form = second_form;
    return info;
}

// The width set here feeds bucket_width, which known_rejection and estimate_memory use.
ProgramInfo with_buckets(ProgramInfo info, BucketWidth width) {
    info.buckets = width;
    return info;
}

// Makes known_rejection refuse files with more arc lines than m.
ProgramInfo with_m_arc_records(ProgramInfo info) {
    info.keeps_m_arc_records = true;
    return info;
}

// A baseline is started as `NAME inputs/LINK COUNT` from the work folder.
constexpr RunProfile baseline_profile{FrontEnd::arguments, "", ReportForm::short_form};

// The order matters: the port loop searches only the first `nine` entries, so the suite programs
// must be listed before any port or library.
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
    // Taken before any port is appended, so the search below sees only the suite programs.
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
        // The copy keeps the original's kind, memory model, bucket width and m-record flag, so
        // plain-spdial is refused by known_rejection on the same networks as spdial; only the way
        // it is started, its colour and its role change.
        ProgramInfo port = *original;
        const ProgramInfo started = built_in(name, baseline_profile);
        port.name = name;
        port.role = Role::plain_port;
        port.command = started.command;
        port.input = started.input;
        port.report = started.report;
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
    // Library baselines get facts only from this table; igraph entries also reserve a dense matrix
    // in estimate_memory.
    for (const auto& l : libraries) {
        ProgramInfo info = built_in(l.name, baseline_profile);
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

// Built on the first call and kept for the whole run, so the pointers and references handed out by
// the lookups below stay valid.
const std::vector<ProgramInfo>& catalogue() {
    static const std::vector<ProgramInfo> all = make_catalogue();
    return all;
}

// One of the nine or a baseline, never a user's program.
const ProgramInfo* find_built_in(std::string_view name) {
    for (const ProgramInfo& program : catalogue()) {
        if (program.name == name) {
            return &program;
        }
    }
    return nullptr;
}

// A plain function pointer, so only lambdas without captures can be passed; the kept entries are
// copies.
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
        case other:
            return "other";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// Leaves {bin}, {link} and {iterations} as literal placeholders. For name "bf" with empty
// dir_prefix: prompted gives command {"{bin}/bf"} and stdin "inputs/{link}\n{iterations}\n";
// arguments gives command {"{bin}/bf", "inputs/{link}", "{iterations}"} and no stdin; silent gives
// stdin "inputs/{link} {iterations}\n".
ProgramInfo built_in(std::string_view name, const RunProfile& profile) {
    ProgramInfo info;
    info.name = name;
    info.report = profile.report_form == ReportForm::long_form ? ReportRules::long_form
                                                               : ReportRules::short_form;
    // Without a folder prefix the program is given the path from work/.
    const std::string file = profile.dir_prefix.empty() ? "inputs/{link}" : "{link}";
    info.command = {"{bin}/" + std::string(name)};
    switch (profile.front_end) {
        case FrontEnd::prompted:
            info.input = file + "\n{iterations}\n";
            break;
        case FrontEnd::arguments:
            info.command.push_back(file);
            info.command.emplace_back("{iterations}");
            break;
        case FrontEnd::silent:
            info.input = file + " {iterations}\n";
            break;
    }
    return info;
}

// Computed once on first call from the static table, in its order.
const std::vector<ProgramInfo>& suite_programs() {
    static const std::vector<ProgramInfo> nine =
        entries_where([](const ProgramInfo& p) { return p.role == Role::program; });
    return nine;
}

// Everything that is not a suite program: the plain ports followed by the libraries.
const std::vector<ProgramInfo>& all_baselines() {
    static const std::vector<ProgramInfo> baselines =
        entries_where([](const ProgramInfo& p) { return p.role != Role::program; });
    return baselines;
}

const ProgramInfo* find_program(std::string_view name) {
    return find_built_in(name);
}

// Built-ins are searched first, so a user's program can never shadow one; check_own_program also
// refuses those names.
const ProgramInfo* find_program(const Catalogue& catalogue, std::string_view name) {
    if (const ProgramInfo* built_in = find_built_in(name)) {
        return built_in;
    }
    for (const ProgramInfo& program : catalogue.own) {
        if (program.name == name) {
            return &program;
        }
    }
    return nullptr;
}

const ProgramInfo* find_baseline(std::string_view name) {
    const ProgramInfo* found = find_program(name);
    // A name of one of the nine gives nullptr here, though find_program finds it.
    return found != nullptr && (found->role == Role::plain_port || found->role == Role::library)
               ? found
               : nullptr;
}

const ProgramInfo& program_info(std::string_view name) {
    if (const ProgramInfo* found = find_program(name)) {
        return *found;
    }
    throw std::out_of_range("'" + std::string(name) +
                            "' is neither one of the nine programs nor a baseline");
}

const ProgramInfo& program_info(const Catalogue& catalogue, std::string_view name) {
    if (const ProgramInfo* found = find_program(catalogue, name)) {
        return *found;
    }
    throw std::out_of_range("'" + std::string(name) +
                            "' is neither one of the nine programs nor a baseline");
}

// Throws for baselines and unknown names alike.
AlgorithmKind program_kind(std::string_view program) {
    const ProgramInfo* found = find_program(program);
    if (found == nullptr || found->role != Role::program) {
        throw std::out_of_range("'" + std::string(program) + "' is not one of the nine programs");
    }
    return found->kind;
}

// Only a trailing "_batch" is dropped: "pape_batch" gives "plain-pape", "fwa_batch" gives
// "plain-fwa", while "spdial_trace" gives "plain-spdial_trace".
std::string plain_port_of(std::string_view program) {
    std::string name(program);
    if (name.ends_with("_batch")) {
        name.resize(name.size() - 6);
    }
    return "plain-" + name;
}

namespace {

// A negative largest weight counts as 0, and the root is rounded down by the cast. For a largest
// weight of 100, root_of_largest_weight gives 10 and largest_weight gives 100.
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

// Returns a byte estimate; side is n + 1 because the table covers nodes 0 to n. For n = 999 the
// table is 1000 * 1000 * 4 = 4,000,000 bytes on top of the 16 MiB base.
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
            // The range must hold both n * width + 1 buckets and every label up to the capped
            // longest path. For n = 1000, largest weight 100 and spdial's width 10: 10001 against
            // 100001, so 100001 buckets of 4 bytes.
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
        // Zero means no estimate; user's programs carry this model.
        case MemoryModel::unknown:
            return 0;
    }
    return base + 2 * table;
}

// Returns only the first reason found, and an empty string when none applies. The zero-weight
// cycle is checked before the range. The range is computed in 64 bits: n = 100000 with C = 30000
// gives 3,000,000,001, above the limit.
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
    // Holds for fwa, fwa_batch and plain-fwa, since the port keeps the flag.
    if (program.keeps_m_arc_records && facts.arc_lines > facts.m) {
        return "the arc list holds only m records and the file has more arc lines";
    }
    return {};
}

// When the reference came from Floyd-Warshall programs only, the one reason offered, for any
// program, is a heavy weight; otherwise only Floyd-Warshall programs can have reasons, and a
// search that differs gets none. Reasons are joined with "; ", and an empty result means no known
// reason.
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

// ---- programs named by the user ------------------------------------------------------------

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (const char c : text) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;  // '' is an empty word
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote != 0) {
        throw std::runtime_error(std::string("the command has an unclosed ") +
                                 (quote == '"' ? "double" : "single") + " quote");
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

namespace {

// Both "heap" and "bucket" map to dijkstra; the word itself, kept as kind_word, is what
// with_own_programs uses to tell them apart.
const std::pair<std::string_view, AlgorithmKind> own_kinds[] = {
    {"heap", dijkstra},   {"label-correcting", bellman_ford},
    {"bucket", dijkstra}, {"floyd-warshall", floyd_warshall},
    {"other", other},
};

// The placeholders of a template word: every {word} of letters and '_'.
std::vector<std::string> placeholders_in(const std::string& text) {
    std::vector<std::string> found;
    // Each search restarts one past the last '{', so in "{{iterations}" the second brace still
    // finds "{iterations}". Braces around anything else, such as "{1}" or "{a b}", are not
    // placeholders and pass unchecked.
    for (std::size_t open = text.find('{'); open != std::string::npos;
         open = text.find('{', open + 1)) {
        std::size_t end = open + 1;
        while (end < text.size() &&
               (std::isalpha(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
            ++end;
        }
        if (end > open + 1 && end < text.size() && text[end] == '}') {
            found.push_back(text.substr(open, end - open + 1));
        }
    }
    return found;
}

// Colours cycle by position: the ninth user's program takes the first hue again. The unknown
// memory model makes estimate_memory return 0 for it.
ProgramInfo own_entry(const OwnProgram& own, std::size_t order) {
    // One hue per user's program, apart from the nine's.
    static const std::string_view colours[] = {"#17becf", "#e377c2", "#bcbd22", "#393b79",
                                               "#637939", "#8c6d31", "#843c39", "#7b4173"};
    ProgramInfo info;
    info.name = own.name;
    info.command = own.command;
    info.input = own.input;
    info.report = ReportRules::contract;
    info.in_workspace = false;
    info.kind = own_kind(own.kind);
    info.kind_word = own.kind;
    info.role = Role::own;
    info.memory = MemoryModel::unknown;
    info.colour = colours[order % std::size(colours)];
    return info;
}

}  // namespace

// Throws for any word outside own_kinds; check_own_program relies on that throw to validate
// `kind`.
AlgorithmKind own_kind(std::string_view word) {
    for (const auto& [name, kind] : own_kinds) {
        if (name == word) {
            return kind;
        }
    }
    throw std::runtime_error("unknown kind '" + std::string(word) +
                             "': heap, label-correcting, bucket, floyd-warshall or other");
}

// Throws on the first problem found; the checks run in this order, so an empty name is reported
// before bad characters or a clash.
void check_own_program(const OwnProgram& program) {
    const std::string& name = program.name;
    if (name.empty()) {
        throw std::runtime_error("a program needs a name: NAME=COMMAND");
    }
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_' && c != '.') {
            throw std::runtime_error("program name '" + name +
                                     "': use letters, digits, '-', '_' and '.' only");
        }
    }
    if (const ProgramInfo* known = find_built_in(name); known != nullptr) {
        throw std::runtime_error("program name '" + name + "' is taken by a built-in " +
                                 (known->role == Role::program ? "program" : "baseline"));
    }
    if (name == "none" || name == "all") {
        throw std::runtime_error("program name '" + name + "' is a word of -p and --baselines");
    }
    // The first word is the executable, so it alone must be non-empty; later words may be empty,
    // as split_words can produce.
    if (program.command.empty() || program.command.front().empty()) {
        throw std::runtime_error("program '" + name + "' has an empty command");
    }
    // The stdin text is checked for placeholders as well as every command word.
    std::vector<std::string> texts = program.command;
    texts.push_back(program.input);
    for (const std::string& text : texts) {
        for (const std::string& placeholder : placeholders_in(text)) {
            if (placeholder != "{network}" && placeholder != "{iterations}") {
                throw std::runtime_error("program '" + name + "': unknown placeholder " +
                                         placeholder + " ({network} and {iterations} are known)");
            }
        }
    }
    own_kind(program.kind);
}

// Splits at the first '=', so a name cannot hold '=' while the command may. For "mine=./run
// {network} 3" the name is "mine" and the command {"./run", "{network}", "3"}. A quoting error is
// reported with the program's name.
OwnProgram own_program_from_text(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        throw std::runtime_error("--program '" + std::string(text) + "' is not NAME=COMMAND");
    }
    OwnProgram program;
    program.name = text.substr(0, equals);
    try {
        program.command = split_words(text.substr(equals + 1));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("program '" + program.name + "': " + e.what());
    }
    check_own_program(program);
    return program;
}

OwnProgram own_program_from_json(const nlohmann::json& entry) {
    using Json = nlohmann::json;
    // The name is read only after these checks have shown it exists and is a string.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
        throw std::runtime_error("needs a \"name\" string");
    }
    for (const auto& [key, value] : entry.items()) {
        if (key != "name" && key != "command" && key != "stdin" && key != "kind" &&
            key != "executable" && key != "executable_sha256" && key != "executable_size") {
            throw std::runtime_error("unknown field \"" + key + "\"");
        }
    }
    OwnProgram program;
    program.name = entry["name"].get<std::string>();
    // A missing "command" becomes null and is refused below like any other wrong type.
    const Json command = entry.value("command", Json());
    if (command.is_string()) {
        program.command = split_words(command.get<std::string>());
    } else if (command.is_array()) {
        for (const Json& word : command) {
            if (!word.is_string()) {
                throw std::runtime_error("\"command\" holds a word that is no string");
            }
            program.command.push_back(word.get<std::string>());
        }
    } else {
        throw std::runtime_error("\"command\" must be a string or an array of words");
    }
    // An argument of a process ends at its first NUL: the rest of the word would be lost.
    for (const std::string& word : program.command) {
        if (word.find('\0') != std::string::npos) {
            throw std::runtime_error("\"command\" holds a word with a NUL character");
        }
    }
    for (const char* key : {"stdin", "kind"}) {
        if (entry.contains(key) && !entry[key].is_string()) {
            throw std::runtime_error(std::string("\"") + key + "\" is not a string");
        }
    }
    program.input = entry.value("stdin", "");
    // Missing stdin means no input; missing kind means "other".
    program.kind = entry.value("kind", "other");
    // Which executable a results file's run used: a record, never run.
    for (const char* key : {"executable", "executable_sha256"}) {
        if (entry.contains(key) && !entry[key].is_string()) {
            throw std::runtime_error(std::string("\"") + key + "\" is not a string");
        }
    }
    // Negative numbers and fractions are refused; when absent the size is 0.
    if (entry.contains("executable_size") && !entry["executable_size"].is_number_unsigned()) {
        throw std::runtime_error("\"executable_size\" is not a whole number of 0 or more");
    }
    program.executable = entry.value("executable", "");
    program.executable_sha256 = entry.value("executable_sha256", "");
    program.executable_size = entry.value("executable_size", std::uint64_t{0});
    check_own_program(program);
    return program;
}

// The size check runs before the file is read; if the size cannot be learned it is skipped and
// opening the file reports the problem instead. Parsing does not throw, so bad JSON falls into the
// array check. Entry numbers in errors count from 1.
std::vector<OwnProgram> own_programs_from_file(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > max_program_file_bytes) {
        throw std::runtime_error(
            file.string() + ": larger than " + std::to_string(max_program_file_bytes >> 20) +
            " MiB; a program file lists at most " + std::to_string(max_own_programs) + " programs");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error(file.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    using Json = nlohmann::json;
    const Json document = Json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        throw std::runtime_error(file.string() + ": not a JSON array of programs");
    }
    if (document.size() > max_own_programs) {
        throw std::runtime_error(file.string() + ": " + std::to_string(document.size()) +
                                 " programs; at most " + std::to_string(max_own_programs) +
                                 " are run at once");
    }
    std::vector<OwnProgram> programs;
    for (std::size_t i = 0; i < document.size(); ++i) {
        try {
            programs.push_back(own_program_from_json(document[i]));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(file.string() + ": entry " + std::to_string(i + 1) + ": " +
                                     e.what());
        }
    }
    return programs;
}

// Each program is checked again, and a repeated name is refused. A program's position fixes its
// colour.
Catalogue catalogue_with(const std::vector<OwnProgram>& programs) {
    if (programs.size() > max_own_programs) {
        throw std::runtime_error(std::to_string(programs.size()) + " programs named; at most " +
                                 std::to_string(max_own_programs) + " are run at once");
    }
    std::unordered_set<std::string> names;
    Catalogue catalogue;
    for (const OwnProgram& program : programs) {
        check_own_program(program);
        if (!names.insert(program.name).second) {
            throw std::runtime_error("program '" + program.name + "' is named twice");
        }
        catalogue.own.push_back(own_entry(program, catalogue.own.size()));
    }
    return catalogue;
}

// Programs read back from results are not checked again: a name already found, whether built-in or
// listed earlier, is skipped, so the first entry wins.
Catalogue catalogue_of(const Results& results) {
    Catalogue catalogue;
    for (const OwnProgram& program : results.own_programs) {
        if (find_program(catalogue, program.name) == nullptr) {
            catalogue.own.push_back(own_entry(program, catalogue.own.size()));
        }
    }
    return catalogue;
}

// Follows the catalogue's order, not the order of `names`; the executable fields are not carried
// over.
std::vector<OwnProgram> own_programs_among(const Catalogue& catalogue,
                                           const std::vector<std::string>& names) {
    std::vector<OwnProgram> found;
    for (const ProgramInfo& entry : catalogue.own) {
        if (std::find(names.begin(), names.end(), entry.name) != names.end()) {
            OwnProgram program;
            program.name = entry.name;
            program.command = entry.command;
            program.input = entry.input;
            program.kind = entry.kind_word;
            found.push_back(std::move(program));
        }
    }
    return found;
}

// Baselines are moved to the end. Each user's program goes after the last chosen suite program of
// its kind, or after everything else that was placed. For chosen {spheap, bf, plain-bf} and a
// "heap" program mine: spheap matches, bf does not, giving {spheap, mine, bf, plain-bf}. An
// "other" program never matches, and earlier user's programs never match since they are not
// built-in.
std::vector<std::string> with_own_programs(const std::vector<std::string>& chosen,
                                           const std::vector<OwnProgram>& own) {
    std::vector<std::string> placed;
    std::vector<std::string> baselines;
    for (const std::string& name : chosen) {
        (find_baseline(name) != nullptr ? baselines : placed).push_back(name);
    }
    const auto same_kind = [](const std::string& name, const OwnProgram& program) {
        const ProgramInfo* info = find_built_in(name);
        if (info == nullptr || info->role != Role::program) {
            return false;
        }
        if (program.kind == "bucket") {
            return info->buckets != BucketWidth::none;
        }
        if (program.kind == "heap") {
            return info->kind == dijkstra && info->buckets == BucketWidth::none;
        }
        return program.kind != "other" && info->kind == own_kind(program.kind);
    };
    for (const OwnProgram& program : own) {
        auto after = placed.end();
        for (auto it = placed.begin(); it != placed.end(); ++it) {
            if (same_kind(*it, program)) {
                after = it + 1;
            }
        }
        placed.insert(after, program.name);
    }
    placed.insert(placed.end(), baselines.begin(), baselines.end());
    return placed;
}

// A baseline counts as present only when its file in bin_dir is executable. "all" keeps the
// present baselines in table order, skips missing ones silently and fails only when none are
// found. Named baselines keep their given order, and each must be known, named once and present.
// An empty list gives an empty result.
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

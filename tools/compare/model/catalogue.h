// The catalogue: everything the tool knows about each program it can run, in one place.
//
// The nine programs come first, in the suite's order, then the baselines: the plain ports of
// the suite's algorithms and the library baselines (Boost.Graph, LEMON and igraph running the
// same all-pairs computation). Every question about a program — how it is started, what kind
// of algorithm it is, which plain port measures it, its colour in the plots, the memory it
// needs, which networks it refuses by design and where its sum is known to differ — is asked
// of its entry here; nothing else in the tool compares program names.
//
// A baseline is a program `NAME FILE COUNT` with the short report, started from the folder of
// the nine programs. A library baseline computes the searches' distances on every network
// (node 0 included, the lightest of parallel arcs, INF or more as no path), so its sum is
// judged as a search's is, whatever its kind; it has no work counter. A plain port sums and
// counts as the program it ports, and shares that program's refusals and differences.
//
// Every entry, built in or named by the user (`--program NAME=COMMAND`), says how it is run
// in the same words: a command template (the executable, then its arguments), a template of
// its standard input, the report it prints, its kind and its role. The templates hold these
// placeholders:
//   {bin}         the folder of the nine programs
//   {link}        the network's name inside the workspace's inputs/ folder
//   {network}     the network file's absolute path
//   {iterations}  the iteration count
// A user's program may use {network} and {iterations} only. It is judged as a search is,
// whatever its kind, and runs in the folder apsp-compare was started in, so that a command
// such as `python3 mine.py {network} {iterations}` finds mine.py there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "harness/run_benchmark.h"
#include "tools/compare/model/results.h"

namespace apsp::compare {

enum class AlgorithmKind { dijkstra, bellman_ford, floyd_warshall, other };
std::string_view kind_name(AlgorithmKind kind);

// A user's program is `own`.
enum class Role { program, plain_port, library, own };

// What a program prints: the long report (n, m and "Running time of SP computation"), the
// short report ("Running time"), or the contract of a user's program (docs/own-program.md):
// the sum required, a time line and a work counter line optional.
enum class ReportRules { long_form, short_form, contract };

// How a program's memory grows with the network.
enum class MemoryModel {
    heap_search,     // distance table, edge lists, heap
    queue_search,    // distance table, growable arc lists, queue or stack
    bucket_search,   // the above and n*C + 1 buckets
    arc_table,       // distance table and the m arc records (fwa)
    copied_table,    // the distance table twice (fwg)
    library,         // the arcs, the library's graph and the distance table
    library_matrix,  // the same and a result matrix of doubles (igraph)
    unknown          // a user's program: never skipped for memory
};

// The bucket width C of a bucket search.
enum class BucketWidth { none, root_of_largest_weight, largest_weight };

struct ProgramInfo {
    std::string name;
    std::vector<std::string> command;  // the executable, then its arguments (templates)
    std::string input;                 // written to its standard input (a template)
    ReportRules report = ReportRules::short_form;
    bool in_workspace = true;  // runs in the workspace's work/ folder, else where the tool runs
    AlgorithmKind kind = AlgorithmKind::dijkstra;
    Role role = Role::program;
    bool floyd_warshall = false;  // builds a table from the arcs: its sum is judged apart
    BucketWidth buckets = BucketWidth::none;
    bool keeps_m_arc_records = false;  // refuses a file with more arc lines than m
    MemoryModel memory = MemoryModel::queue_search;
    std::string_view colour;   // in the plots: one hue per algorithm module, lighter for its
    bool second_form = false;  // second program, which line plots also draw dashed
    std::string_view library;  // "Boost.Graph", "LEMON", "igraph"; empty otherwise
    std::string_view package;  // the Debian package of the library; empty otherwise
    std::string kind_word;     // a user's program: heap, label-correcting, bucket, ...
};

// The description of one of the nine programs from its front end and report.
ProgramInfo built_in(std::string_view name, const RunProfile& profile);

// The nine programs, in the suite's order.
const std::vector<ProgramInfo>& suite_programs();
// The plain ports, then the library baselines.
const std::vector<ProgramInfo>& all_baselines();
// One of the nine or a baseline: nullptr for another name, or not a baseline. A user's
// program is found in the run's Catalogue (below).
const ProgramInfo* find_program(std::string_view name);
const ProgramInfo* find_baseline(std::string_view name);
// Throws std::out_of_range for a name that is neither one of the nine nor a baseline.
const ProgramInfo& program_info(std::string_view name);

// The kind of one of the nine programs; throws std::out_of_range for any other name.
AlgorithmKind program_kind(std::string_view program);
// The plain port of one of the nine programs: plain-<name without _batch>.
std::string plain_port_of(std::string_view program);

// The twins: pairs of the nine programs that run the same computation in two forms
// (pape and pape_batch, fwa and fwa_batch), so that their times on a network should agree.
struct TwinPair {
    std::string_view first;
    std::string_view second;
};
const std::vector<TwinPair>& twin_pairs();

// Bytes the program's tables and stores need on this network.
std::uint64_t estimate_memory(const ProgramInfo& program, const NetworkFacts& facts);

// Why the program refuses this network by design, or empty.
std::string known_rejection(const ProgramInfo& program, const NetworkFacts& facts);
// Why the program's sum on this network differs from the reference sum, or empty.
std::string known_difference(const ProgramInfo& program, const NetworkFacts& facts,
                             bool reference_is_floyd_warshall);

// ---- programs named by the user ------------------------------------------------------------

// A command string split into words without a shell: white space separates words, double and
// single quotes group them (and are removed), nothing else is special. Throws
// std::runtime_error for an unclosed quote.
std::vector<std::string> split_words(std::string_view text);

// The kinds a user's program may declare, and the algorithm kind each sits with.
AlgorithmKind own_kind(std::string_view word);  // throws std::runtime_error for another word

// 'NAME=COMMAND' as given to --program. Throws std::runtime_error with one line naming what
// is wrong; the program is checked as check_own_program() does.
OwnProgram own_program_from_text(std::string_view text);
// The most programs of the user's a run takes, and the largest program file read.
inline constexpr std::size_t max_own_programs = 1000;
inline constexpr std::uintmax_t max_program_file_bytes = std::uintmax_t{64} << 20;

// The one reader of a program's JSON object, wherever it comes from (a --program-file, a
// results file, a job list): {"name", "command" (a string or an array of words), optional
// "stdin" and "kind"}, no other field, no NUL in a word. Throws std::runtime_error with one
// line naming what is wrong; the program is checked as check_own_program() does.
OwnProgram own_program_from_json(const nlohmann::json& entry);
// A --program-file: a JSON array of {"name", "command" (a string or an array of words),
// optional "stdin" and "kind"}, at most max_own_programs of them. Throws std::runtime_error
// naming the file and the entry.
std::vector<OwnProgram> own_programs_from_file(const std::filesystem::path& file);
// Refuses a name outside letters, digits, '-', '_' and '.', the name of a built-in program or
// baseline, an empty command, an unknown placeholder or kind, with one line naming it.
void check_own_program(const OwnProgram& program);

// The programs one run knows: the nine and the baselines, which never change, and the user's
// programs of that run. A value: built once from the command line, a results file or a job,
// and passed down to whatever runs or shows a program; nothing changes it afterwards.
struct Catalogue {
    std::vector<ProgramInfo> own;  // the user's programs, in the order they were named
};
// The user's programs as named on the command line. Throws std::runtime_error for more than
// max_own_programs, a name given twice or a program check_own_program() refuses.
Catalogue catalogue_with(const std::vector<OwnProgram>& programs);
// The user's programs of saved results (checked by their reader); of two with one name, as
// a merge of several files may hold, the first is kept.
Catalogue catalogue_of(const Results& results);
// One of the nine, a baseline or one of the catalogue's own programs; nullptr otherwise.
const ProgramInfo* find_program(const Catalogue& catalogue, std::string_view name);
// Throws std::out_of_range for a name the catalogue does not hold.
const ProgramInfo& program_info(const Catalogue& catalogue, std::string_view name);
// The catalogue's own programs among `names`, in the order they were named.
std::vector<OwnProgram> own_programs_among(const Catalogue& catalogue,
                                           const std::vector<std::string>& names);

// `chosen` with the user's programs placed by kind: each after the last chosen program of its
// kind (heap after the Dijkstra searches, bucket after the bucket searches, label-correcting
// after the label-correcting ones, floyd-warshall after Floyd-Warshall), `other` and a kind
// without a chosen program after the last of the nine; baselines stay at the end.
std::vector<std::string> with_own_programs(const std::vector<std::string>& chosen,
                                           const std::vector<OwnProgram>& own);

// The baselines `--baselines` asks for: "all" (alone) takes every baseline present in
// `bin_dir`; a list names baselines, each of which must be there. Throws std::runtime_error
// for an unknown name, for "all" beside other names, for a name given twice, for a named
// baseline that is missing (naming the package to install), and for "all" when none is there.
std::vector<std::string> chosen_baselines(const std::vector<std::string>& names,
                                          const std::filesystem::path& bin_dir);

}  // namespace apsp::compare

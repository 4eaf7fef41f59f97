/*
 * Defines the named benchmark studies, each a list of generated networks with timing settings, and
 * runs one of them. Each network's apsp-gen arguments are hashed into a cache file name. The file
 * is generated only when it is missing, when a refresh is asked for, or when its first line does
 * not match the command. study_presets builds the list once, study_preset looks a study up by
 * name, and with_seed rewrites the seed before the cache is consulted, so a new seed gets its own
 * file. run_study prepares every cached network, times the programs on them and hands the records
 * to report_results.
 */
#include "tools/compare/study.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/compare/process.h"
#include "tools/compare/summary.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// The arguments in the order apsp-gen writes them into its comment line.
std::vector<std::string> weights_and_seed(std::vector<std::string> args, int max_weight) {
    // Appends the weight range 1..max_weight and seed 1 after the family arguments. with_seed
    // finds the seed by the literal "--seed", so that flag must keep this spelling. For
    // random_network with 800 nodes and max weight 10, the list ends "--min-weight 1 --max-weight
    // 10 --seed 1".
    args.insert(args.end(),
                {"--min-weight", "1", "--max-weight", std::to_string(max_weight), "--seed", "1"});
    return args;
}

// Asks for n*degree arcs, so 800 nodes of degree 4 become "--nodes 800 --arcs 3200". The second
// value is the family name, and the last is the reason shown in the report's network table.
StudyNetwork random_network(const std::string& label, int n, int degree, int max_weight,
                            const std::string& why) {
    return {label, "random",
            weights_and_seed({"random", "--nodes", std::to_string(n), "--arcs",
                              std::to_string(n * degree), "--connected"},
                             max_weight),
            why};
}

// Grid weights default to 1..1000; the performance study passes 100.
StudyNetwork grid_network(const std::string& label, int rows, int cols, const std::string& why,
                          int max_weight = 1000) {
    return {
        label, "grid",
        weights_and_seed({"grid", "--rows", std::to_string(rows), "--cols", std::to_string(cols)},
                         max_weight),
        why};
}

// Complete networks always use weights 1..1000.
StudyNetwork complete_network(const std::string& label, int n, const std::string& why) {
    return {label, "complete", weights_and_seed({"complete", "--nodes", std::to_string(n)}, 1000),
            why};
}

// Each reason becomes the network's note in the report, after its apsp-gen command.
const char* const why_small_weights =
    "sparse random, weights 1..10: C is small, so the bucket search's n*C + 1 buckets are few "
    "and densely used, its best case";
const char* const why_moderate_weights =
    "sparse random, weights 1..1000: the common setting; spdial_trace (C = 1000) already pays "
    "for its n*C + 1 buckets, spdial (C = 31) hardly";
const char* const why_large_weights =
    "sparse random, weights 1..10000: the bucket search allocates and walks n*C + 1 buckets "
    "per source, so spdial_trace (C = largest weight) pays where spdial (C = its square root) "
    "does not";
const char* const why_square_grid =
    "square grid: many paths of nearly equal length, on which the LIFO search corrects the "
    "same labels over and over and its work explodes";
const char* const why_long_grid =
    "long grid (few rows, many columns): long shortest paths along the rows; node numbers run "
    "along them";
const char* const why_wide_grid =
    "wide grid (many rows, few columns): the same shape turned, so node numbers run across the "
    "paths and the search order changes";
const char* const why_dense =
    "complete network: m = n(n-1), so n searches of m arcs each cost about n^3, the same order "
    "as Floyd-Warshall's triple loop";

// Builds the four studies in the order study_preset lists them in its error message. Labels ending
// in "-n" and digits, such as "random-w1000-n500", are grouped by the report into a scaling series
// named by the part before "-n". A network joins a series only with that label form, and a series
// needs at least two members to get a plot.
std::vector<Study> make_presets() {
    std::vector<Study> presets;
    {
        Study quick;
        quick.name = "quick";
        quick.description =
            "seven networks of 400 to 800 nodes, one calibrated run each; about 1-2 minutes";
        quick.min_time = 0.05;
        quick.repeat = 1;
        quick.timeout = 10;
        // Seven networks whose labels carry no size, so quick has no scaling series.
        quick.networks = {
            random_network("random-w10", 800, 4, 10, why_small_weights),
            random_network("random-w1000", 800, 4, 1000, why_moderate_weights),
            random_network("random-w10000", 800, 4, 10000, why_large_weights),
            grid_network("grid-square", 24, 24, why_square_grid),
            grid_network("grid-long", 5, 120, why_long_grid),
            grid_network("grid-wide", 120, 5, why_wide_grid),
            complete_network("complete", 400, why_dense),
        };
        presets.push_back(quick);
    }
    {
        Study standard;
        standard.name = "standard";
        standard.description =
            "larger networks (up to 1500 nodes), a growing random series, three repeats; about "
            "15 minutes";
        standard.min_time = 0.2;
        standard.repeat = 3;
        standard.timeout = 60;
        // The three random-w1000-n labels form the series random-w1000 in the report.
        standard.networks = {
            random_network("random-w10", 1500, 4, 10, why_small_weights),
            random_network("random-w1000-n500", 500, 4, 1000, why_moderate_weights),
            random_network("random-w1000-n1000", 1000, 4, 1000, why_moderate_weights),
            random_network("random-w1000-n1500", 1500, 4, 1000, why_moderate_weights),
            random_network("random-w10000", 1500, 4, 10000, why_large_weights),
            grid_network("grid-square", 30, 30, why_square_grid),
            grid_network("grid-long", 6, 150, why_long_grid),
            grid_network("grid-wide", 150, 6, why_wide_grid),
            complete_network("complete", 600, why_dense),
        };
        presets.push_back(standard);
    }
    {
        Study full;
        full.name = "full";
        full.description =
            "growing series of every family up to 7000 nodes, five repeats; hours, meant to be "
            "spread over many machines";
        full.min_time = 1;
        full.repeat = 5;
        full.timeout = 900;
        // full holds 21 networks: five in each of the two random series, three large-weight ones,
        // three square grids labelled by node count (30*30 gives grid-square-n900), two stretched
        // grids and three complete ones.
        for (const int n : {1000, 2000, 3000, 5000, 7000}) {
            full.networks.push_back(
                random_network("random-w10-n" + std::to_string(n), n, 4, 10, why_small_weights));
        }
        for (const int n : {1000, 2000, 3000, 5000, 7000}) {
            full.networks.push_back(random_network("random-w1000-n" + std::to_string(n), n, 4, 1000,
                                                   why_moderate_weights));
        }
        for (const int n : {1000, 2000, 3000}) {
            full.networks.push_back(random_network("random-w100000-n" + std::to_string(n), n, 4,
                                                   100000, why_large_weights));
        }
        for (const int side : {30, 50, 70}) {
            full.networks.push_back(grid_network("grid-square-n" + std::to_string(side * side),
                                                 side, side, why_square_grid));
        }
        full.networks.push_back(grid_network("grid-long", 10, 500, why_long_grid));
        full.networks.push_back(grid_network("grid-wide", 500, 10, why_wide_grid));
        for (const int n : {500, 1000, 1500}) {
            full.networks.push_back(
                complete_network("complete-n" + std::to_string(n), n, why_dense));
        }
        presets.push_back(full);
    }
    {
        Study performance;
        performance.name = "performance";
        performance.description =
            "the speed comparison: two networks of about 2000 nodes, every program beside the "
            "library baselines and the plain ports; about 10 minutes";
        performance.min_time = 1;
        performance.repeat = 1;
        performance.timeout = 600;
        performance.baselines = {"all"};
        performance.networks = {
            random_network("random-2000", 2000, 8, 100,
                           "sparse random, 8 arcs per node, weights 1..100: the searches' "
                           "common case, and a table of 2000^2 entries for Floyd-Warshall"),
            grid_network("grid-45x45", 45, 45,
                         "square grid, weights 1..100: equal-length paths, the label-correcting "
                         "searches' hard case",
                         100),
        };
        presets.push_back(performance);
    }
    return presets;
}

}  // namespace

// Function-local static: the presets are built once, on the first call, and the returned reference
// stays valid for the rest of the program.
const std::vector<Study>& study_presets() {
    static const std::vector<Study> presets = make_presets();
    return presets;
}

// Collects the names while searching so the error can list every study. Asking for "fast" yields
// "there is no study 'fast'; the studies are quick, standard, full, performance".
const Study& study_preset(std::string_view name) {
    std::string valid;
    for (const Study& study : study_presets()) {
        if (study.name == name) {
            return study;
        }
        valid += (valid.empty() ? "" : ", ") + study.name;
    }
    throw std::runtime_error("there is no study '" + std::string(name) + "'; the studies are " +
                             valid);
}

// Takes the study by value and returns the changed copy, so the presets stay untouched. Every
// value that follows a "--seed" is replaced, so seed 7 turns "--seed 1" into "--seed 7". Because
// cache_key hashes the arguments, the seeded network gets a different cache file. The i + 1 bound
// keeps a trailing "--seed" with no value from being read past the end.
Study with_seed(Study study, std::uint64_t seed) {
    for (StudyNetwork& network : study.networks) {
        for (std::size_t i = 0; i + 1 < network.gen_args.size(); ++i) {
            if (network.gen_args[i] == "--seed") {
                network.gen_args[i + 1] = std::to_string(seed);
            }
        }
    }
    return study;
}

// Joins the arguments with single spaces and no quoting. cached_network compares this exact text
// with a cached file's first line, so any change here makes every cached file stale.
std::string gen_command(const StudyNetwork& network) {
    std::string command = "apsp-gen";
    for (const std::string& arg : network.gen_args) {
        command += " " + arg;
    }
    return command;
}

// Hashes the arguments byte by byte in 64 bits: xor the byte in, then multiply. A zero byte ends
// each argument.
std::string cache_key(const std::vector<std::string>& gen_args) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const std::string& arg : gen_args) {
        for (const char c : arg) {
            mix(static_cast<unsigned char>(c));
        }
        mix(0);  // "a b" and "ab" are different commands
    }
    // Sixteen lower-case hex digits plus the terminating zero fill the 17 chars, and %016llx pads
    // small hashes with leading zeros.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

fs::path default_cache_folder(const fs::path& tool_folder) {
    return tool_folder / "study-cache";
}

namespace {

// A missing or unreadable file yields an empty line, which never equals the expected "c made by: "
// text.
std::string first_line_of(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// Returns the path of the network's .gr file, generating it only when needed, or an empty path
// when generation was interrupted; run_study treats the empty path as a stop.
fs::path cached_network(const NetworkCache& cache, const StudyNetwork& network,
                        std::ostream& progress) {
    // apsp-gen runs in the cache folder: every path it is given is absolute.
    const fs::path folder = fs::absolute(cache.folder);
    // The name is the label, a dash and the argument hash, so two networks with the same label but
    // different arguments never share a file.
    const fs::path file = folder / (network.label + "-" + cache_key(network.gen_args) + ".gr");
    const std::string expected = "c made by: " + gen_command(network);
    // A cached file is reused only when refresh is off and its first line is the exact command. A
    // file made with other arguments, or a stray file under the same name, is regenerated.
    if (!cache.refresh && fs::is_regular_file(file) && first_line_of(file) == expected) {
        return file;
    }
    std::error_code ec;
    // create_directories reports no error for a folder that already exists; the is_directory check
    // catches a path that exists but is not a folder.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw std::runtime_error("cannot create the network cache folder '" + folder.string() +
                                 "'" + (ec ? ": " + ec.message() : std::string()) +
                                 "; pass --cache DIR");
    }
    progress << "making " << network.label << ": " << gen_command(network) << std::endl;
    std::vector<std::string> args = network.gen_args;
    // The output path is added after copying, so it is not part of the arguments hashed into the
    // key or shown as the command.
    args.insert(args.end(), {"-o", file.string()});
    // apsp-gen writes under a temporary name and renames, so the cache never holds half a file.
    const ProcessResult made = run_process(cache.gen, args, "", folder.string(), 0);
    if (made.interrupted) {
        // apsp-gen was stopped with SIGTERM and removed its temporary file.
        progress << "interrupted while making " << network.label << std::endl;
        return {};
    }
    // Only the first line of apsp-gen's error output goes into the message, or the launch error if
    // the program never started.
    if (made.exit_status != 0) {
        throw std::runtime_error("apsp-gen failed on " + network.label + ": " +
                                 (made.launch_error.empty()
                                      ? made.err.substr(0, made.err.find('\n'))
                                      : made.launch_error));
    }
    return file;
}

// Every network is found or made and prepared before any program runs, so a generation failure
// throws before any timing starts.
int run_study(const Study& study, const RunSettings& settings,
              const std::vector<std::string>& programs, const NetworkCache& cache,
              const StudyOutputs& outputs, bool quiet, std::ostream& out, std::ostream& progress) {
    if (!outputs.report_folder.empty()) {
        prepare_report_folder(outputs.report_folder);  // fail before the study, not after
    }
    std::ostringstream silent;
    // quiet sends progress to a stream that is never read, while out still receives the tables.
    std::ostream& talk = quiet ? silent : progress;
    Workspace workspace;
    std::vector<Network> networks;
    for (const StudyNetwork& network : study.networks) {
        // An interrupt between networks stops generation; the programs still run on the networks
        // prepared so far, and the status below becomes 130.
        if (interrupt_requested()) {
            break;
        }
        const fs::path file = cached_network(cache, network, talk);
        if (file.empty()) {
            return 130;  // nothing ran yet: no table, no output file touched
        }
        networks.push_back(prepare_network(workspace, file, network.label));
    }
    std::vector<RunRecord> records = run_programs(workspace, networks, programs, settings, talk);
    ResultOutputs shown;
    shown.files = outputs.files;
    shown.summary = true;
    shown.report.folder = outputs.report_folder;
    shown.report.title = "The " + study.name + " study";
    shown.report.command = outputs.command;
    shown.report.gnuplot = outputs.gnuplot;
    // Notes are pushed for every study network, even after an early break; write_report pairs them
    // with networks by index.
    for (const StudyNetwork& network : study.networks) {
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "`" + std::string.
        std::string note = "`";
        note += gen_command(network);
        note += "`: ";
        note += network.why;
        shown.report.network_notes.push_back(note);
    }
    report_results(out, progress, records, networks, shown);
    if (interrupt_requested()) {
        return 130;
    }
    // Without an interrupt, exit_status_for picks the status from the records.
    return exit_status_for(records);
}

}  // namespace apsp::compare

/*
 * Checks the user's own programs against spheap. Each bundled input network and each built-in
 * case, written as literal text or made by the generator, is prepared once and run with spheap for
 * the expected sum; then every program runs on it, and a verdict is printed per network. Failures
 * of kind differs, crashed or no sum are shrunk by cut_down, which drops chunks of arcs and nodes
 * and keeps a candidate only while the program still fails the same way, all within one run budget
 * per program. The smallest cut network is printed and, with --keep, written next to copies of the
 * failing inputs; the result is 0, 1 on any failure, or 130 on interrupt.
 */
#include "tools/compare/verify.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "tools/atomic_file.h"
#include "tools/compare/model/catalogue.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

// Each case holds a name, then generator arguments or, when those are empty, the literal network
// text, then what it breaks; only three-iterations also gives an iteration count.
std::vector<VerifyCase> verification_cases() {
    using Args = std::vector<std::string>;
    return {
        // The families, small.
        {"random-w10", Args{"random", "-n", "60", "-m", "300", "--max-weight", "10", "--seed", "1"},
         "", "a random network with weights 1..10: many equal distances (ties)"},
        {"random-w10000",
         Args{"random", "-n", "60", "-m", "300", "--max-weight", "10000", "--seed", "2"}, "",
         "a random network with weights up to 10000"},
        {"grid-square", Args{"grid", "--rows", "8", "--cols", "8", "--seed", "3"}, "",
         "a square grid: many paths of the same length"},
        {"grid-long", Args{"grid", "--rows", "3", "--cols", "40", "--seed", "4"}, "",
         "a long thin grid: shortest paths of many arcs"},
        {"road", Args{"road", "-n", "100", "--seed", "5"}, "",
         "a road-like network: near neighbours joined both ways"},
        {"complete", Args{"complete", "-n", "20", "--seed", "6"}, "",
         "a complete network: an arc between every two nodes"},
        {"lifo-hard", Args{"lifo-hard", "-n", "10"}, "",
         "labels lowered again and again by a last-in first-out search"},
        {"fifo-hard", Args{"fifo-hard", "-n", "20"}, "",
         "labels lowered again and again by a first-in first-out search"},
        // What breaks shortest-path code.
        {"zero-weights",
         Args{"random", "-n", "30", "-m", "120", "--zero-weights", "0.5", "--seed", "7"}, "",
         "arcs of weight 0 among positive ones"},
        {"zero-cycle",
         {},
         "p sp 5 5\na 1 2 0\na 2 3 0\na 3 1 0\na 3 4 2\na 5 1 0\n",
         "a cycle of arcs of weight 0"},
        {"unreachable", Args{"random", "-n", "40", "-m", "30", "--seed", "8"}, "",
         "a sparse random network: most pairs have no path"},
        {"no-path-pairs",
         {},
         "p sp 6 7\na 1 2 1\na 2 3 2\na 3 1 3\na 3 4 5\na 4 5 1\na 5 6 1\na 6 4 1\n",
         "two cycles joined one way: pairs without a path add nothing to the sum"},
        {"sinks-and-sources",
         {},
         "p sp 6 6\na 1 2 4\na 1 3 1\na 3 2 1\na 2 4 2\na 5 4 7\na 6 1 3\n",
         "nodes without out-arcs (sinks) and without in-arcs (sources)"},
        {"isolated-nodes", {}, "p sp 6 2\na 1 2 3\na 4 5 1\n", "nodes without any arc"},
        {"arcs-at-node-0",
         {},
         "p sp 3 5\na 1 0 1\na 0 2 1\na 2 0 1\na 0 3 1\na 3 1 5\n",
         "arcs into and out of node 0: paths between nodes 1..n pass through it"},
        {"nodes-above-255", Args{"random", "-n", "300", "-m", "1200", "--seed", "12"}, "",
         "node numbers above 255, which do not fit a byte"},
        {"more-arc-lines-than-m",
         {},
         "p sp 4 2\na 1 2 1\na 2 3 1\na 3 4 1\na 4 1 1\n",
         "more arc lines than the problem line's m: every arc line counts"},
        {"fewer-arc-lines-than-m",
         {},
         "p sp 4 9\na 1 2 1\na 2 3 1\na 3 4 1\n",
         "fewer arc lines than the problem line's m: the file ends early"},
        {"parallel-arcs", Args{"random", "-n", "30", "-m", "90", "--parallel", "60", "--seed", "9"},
         "", "many arcs joining the same two nodes: the lightest counts"},
        {"parallel-heavier-last",
         {},
         "p sp 3 4\na 1 2 2\na 1 2 7\na 2 3 4\na 2 3 1\n",
         "parallel arcs with the heavier first and with the heavier last"},
        {"self-loops", Args{"random", "-n", "30", "-m", "90", "--self-loops", "20", "--seed", "10"},
         "", "arcs from a node to itself, which change no distance"},
        {"single-node", {}, "p sp 1 0\n", "one node and no arc: the sum is 0"},
        {"largest-weight",
         {},
         "p sp 3 3\na 1 2 2147483647\na 2 3 1\na 1 3 5\n",
         "an arc of weight 2147483647: a label plus a weight above 32 bits"},
        {"sum-wraps-32-bits",
         Args{"complete", "-n", "60", "--min-weight", "1000000", "--max-weight", "2000000",
              "--seed", "11"},
         "", "a sum above 2147483647, printed wrapped to a signed 32-bit number"},
        // 9999998 is a distance; 9999999 and more count as no path.
        {"paths-reach-9999999",
         {},
         "p sp 6 5\na 1 2 3333333\na 2 3 3333333\na 3 4 3333333\na 5 6 9999998\n"
         "a 4 5 4999999\n",
         "distances of 9999998 (a path) and of 9999999 and more (no path)"},
        {"three-iterations", Args{"random", "-n", "50", "-m", "200", "--seed", "13"}, "",
         "three iterations: the sum is one computation's, the same as with one", 3},
    };
}

// Reads a DIMACS-like text leniently. Lines not starting with 'p' or 'a' are skipped, as are a
// second problem line and arc lines before the problem line. Every run of digits on a kept line is
// a number, so signs and words are ignored: "p sp 5 5" yields 5 and 5. A line with too few numbers
// is skipped too.
SmallNetwork parse_small_network(const std::string& text) {
    SmallNetwork network;
    bool problem_seen = false;
    std::int64_t declared_m = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || (line[0] != 'p' && line[0] != 'a') ||
            (line[0] == 'p' && problem_seen) || (line[0] == 'a' && !problem_seen)) {
            continue;
        }
        std::vector<std::int64_t> numbers;
        for (std::size_t at = 0; at < line.size();) {
            if (line[at] < '0' || line[at] > '9') {
                ++at;
                continue;
            }
            std::int64_t value = 0;
            for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
                // Capping at 2^40 keeps value * 10 + 9 far below the int64 limit however many
                // digits follow; field then clamps each number to INT32_MAX.
                value = std::min<std::int64_t>(value * 10 + (line[at] - '0'), INT64_C(1) << 40);
            }
            numbers.push_back(value);
        }
        const auto field = [&](std::size_t i) {
            return static_cast<std::int32_t>(std::min<std::int64_t>(numbers[i], INT32_MAX));
        };
        if (line[0] == 'p' && numbers.size() >= 2) {
            problem_seen = true;
            network.n = field(0);
            declared_m = field(1);
        } else if (line[0] == 'a' && numbers.size() >= 3) {
            network.arcs.push_back({field(0), field(1), field(2)});
        }
    }
    // The gap between the declared and the actual arc count is kept, so that rewriting keeps a
    // mismatched m: "p sp 4 9" with three arc lines gives 6, and "p sp 4 2" with four gives -2.
    network.m_surplus = declared_m - static_cast<std::int64_t>(network.arcs.size());
    return network;
}

std::string small_network_text(const SmallNetwork& network) {
    // After arcs are cut, a negative surplus can exceed the arcs left: four arcs with a surplus of
    // -2 write m as 2, but one arc would give -1, which is written as 0.
    const std::int64_t m = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(network.arcs.size()) + network.m_surplus);
    std::string text = "p sp " + std::to_string(network.n) + " " + std::to_string(m) + "\n";
    for (const ArcLine& arc : network.arcs) {
        text += "a " + std::to_string(arc.tail) + " " + std::to_string(arc.head) + " " +
                std::to_string(arc.weight) + "\n";
    }
    return text;
}

namespace {

// `network` without nodes first..last (1-based), the nodes above them renumbered down.
SmallNetwork without_nodes(const SmallNetwork& network, std::int32_t first, std::int32_t last) {
    SmallNetwork cut = network;
    // Arcs that touch a removed node are dropped, and nodes above last shift down by the count
    // removed. Example: with n 6, removing 2..3 leaves n 4, and an arc 5 -> 1 becomes 3 -> 1; node
    // 0 is never renumbered.
    const std::int32_t removed = last - first + 1;
    cut.n = network.n - removed;
    cut.arcs.clear();
    const auto renumber = [&](std::int32_t node) { return node > last ? node - removed : node; };
    for (const ArcLine& arc : network.arcs) {
        const bool inside_tail = arc.tail >= first && arc.tail <= last;
        const bool inside_head = arc.head >= first && arc.head <= last;
        if (!inside_tail && !inside_head) {
            cut.arcs.push_back({renumber(arc.tail), renumber(arc.head), arc.weight});
        }
    }
    return cut;
}

SmallNetwork without_arcs(const SmallNetwork& network, std::size_t first, std::size_t count) {
    SmallNetwork cut = network;
    // Erases arcs first through first + count - 1; the caller keeps first + count within the arcs.
    cut.arcs.erase(cut.arcs.begin() + static_cast<std::ptrdiff_t>(first),
                   cut.arcs.begin() + static_cast<std::ptrdiff_t>(first + count));
    return cut;
}

}  // namespace

// Shrinks `network` greedily while `fails` holds, counting every call to fails against max_tries.
// It repeats the arc, top-node and node passes until a whole round removes nothing. The result
// still fails, because a candidate replaces the network only after fails accepts it.
SmallNetwork cut_down(SmallNetwork network, const std::function<bool(const SmallNetwork&)>& fails,
                      int max_tries) {
    int tries = 0;
    const auto still_fails = [&](const SmallNetwork& candidate) {
        ++tries;
        return fails(candidate);
    };
    // Another round runs after any removal, because cutting arcs can free nodes to cut, and
    // cutting nodes changes which arcs remain.
    for (bool progress = true; progress && tries < max_tries;) {
        progress = false;
        // Arcs: chunks of half the arcs, then a quarter, ..., then one at a time.
        for (std::size_t chunk = std::max<std::size_t>(1, network.arcs.size() / 2);
             chunk >= 1 && !network.arcs.empty() && tries < max_tries; chunk /= 2) {
            // Chunk sizes halve from half the arcs: for ten arcs they are 5, 2 and 1, and the
            // unsigned chunk reaching 0 ends the outer loop.
            for (std::size_t first = 0; first < network.arcs.size() && tries < max_tries;) {
                const std::size_t count = std::min(chunk, network.arcs.size() - first);
                SmallNetwork candidate = without_arcs(network, first, count);
                // On success first stays put, because the arcs after the cut chunk have moved into
                // its place.
                if (still_fails(candidate)) {
                    network = std::move(candidate);
                    progress = true;
                } else {
                    first += count;
                }
            }
        }
        // The nodes above every arc's, at once.
        std::int32_t highest = 1;
        // highest starts at 1, so node 1 is kept even when no arc is left; all nodes above highest
        // are tried together in a single candidate.
        for (const ArcLine& arc : network.arcs) {
            highest = std::max({highest, arc.tail, arc.head});
        }
        if (highest < network.n && tries < max_tries) {
            SmallNetwork candidate = without_nodes(network, highest + 1, network.n);
            if (still_fails(candidate)) {
                network = std::move(candidate);
                progress = true;
            }
        }
        // Nodes, the same way as the arcs.
        for (std::int32_t chunk = std::max(1, network.n / 2); chunk >= 1 && tries < max_tries;
             chunk /= 2) {
            for (std::int32_t first = 1; first <= network.n && tries < max_tries;) {
                const std::int32_t last = std::min(network.n, first + chunk - 1);
                SmallNetwork candidate = without_nodes(network, first, last);
                // A candidate with no node left is skipped without calling fails, so it costs no
                // try.
                if (candidate.n >= 1 && still_fails(candidate)) {
                    network = std::move(candidate);
                    progress = true;
                } else {
                    first = last + 1;
                }
            }
        }
    }
    return network;
}

namespace {

// Reads the whole file as bytes. The stream ends up failed without reaching end of file when
// opening or reading failed, and that throws.
std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        throw std::runtime_error(file.string() + ": cannot be read");
    }
    return text.str();
}

// The one-line verdict on a program's run, judged against spheap's.
std::string verdict(const RunRecord& record, const RunRecord& reference) {
    // Only an ok run has a sum, and it is compared exactly with the reference's. Other outcomes
    // are classed by their message, checked in order, so a message about the sum is called differs
    // before the label check could call it no sum.
    switch (record.outcome) {
        case Outcome::ok:
            return record.sum == reference.sum
                       ? "pass"
                       : "differs: expected " + std::to_string(reference.sum) + ", got " +
                             std::to_string(record.sum);
        case Outcome::timeout:
            return "timed out (" + record.message + ")";
        case Outcome::interrupted:
            return "interrupted";
        default:
            break;
    }
    // Printed, but not wrapped to 32 bits; or another sum with more iterations than one.
    if (record.message.starts_with("the sum ") ||
        record.message.starts_with("results changed with the count")) {
        return "differs: " + record.message;
    }
    // The report parser names the sum's label when the sum is missing or does not read.
    if (record.message.find("Sum of distances") != std::string::npos) {
        return "no sum (" + record.message + ")";
    }
    return "crashed (" + record.message + ")";
}

// The kind of a failing verdict (its first word: differs, crashed, no): a cut-down network
// must fail the same way. Timeouts and interrupts are not cut down.
std::string failure_kind(const std::string& line) {
    if (line == "pass" || line.starts_with("timed out") || line == "interrupted") {
        return {};
    }
    // The verdict up to its first space or colon: "differs: expected 3, got 4" gives "differs",
    // and "no sum (...)" gives "no".
    return line.substr(0, line.find_first_of(" :"));
}

// A --keep folder that exists or can be made, refused before anything runs.
void check_keep_folder(const fs::path& keep) {
    if (keep.empty()) {
        return;
    }
    std::error_code error;
    // If status fails, the result counts as not existing, and create_directories then reports the
    // cause.
    const fs::file_status status = fs::status(keep, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        throw std::runtime_error("--keep " + keep.string() + ": not a folder");
    }
    // create_directories returns false for a folder that already exists, so only a set error code
    // counts as a failure.
    if (!fs::create_directories(keep, error) && error) {
        throw std::runtime_error("--keep " + keep.string() + ": " + error.message());
    }
    // Both write and search rights are needed to create files inside the folder.
    if (access(keep.c_str(), W_OK | X_OK) != 0) {
        throw std::runtime_error("--keep " + keep.string() + ": not writable");
    }
}

// The network's text for the terminal: indented, at most `max_lines` lines.
void print_network(std::ostream& out, const std::string& text, std::size_t max_lines) {
    std::istringstream in(text);
    std::size_t shown = 0;
    std::size_t total = 0;
    for (std::string line; std::getline(in, line); ++total) {
        if (shown < max_lines) {
            out << "    " << line << '\n';
            ++shown;
        }
    }
    // total counts every line: 25 lines with max_lines 20 print 20 lines, then "... (5 more
    // lines)".
    if (total > shown) {
        out << "    ... (" << total - shown << " more lines)\n";
    }
}

std::string nodes_and_arcs(const SmallNetwork& network) {
    return std::to_string(network.n) + (network.n == 1 ? " node, " : " nodes, ") +
           std::to_string(network.arcs.size()) + (network.arcs.size() == 1 ? " arc" : " arcs");
}

// The verification set, written and prepared in the workspace.
struct CaseSet {
    // Parallel vectors indexed by network: the prepared network, its file, the text shown when it
    // fails, and the iterations to run programs with. The bundled inputs come first, each with one
    // iteration.
    std::vector<Network> networks;
    std::vector<fs::path> files;
    std::vector<std::string> breaks;
    std::vector<std::int32_t> iterations;
};

}  // namespace

int verify_programs(const std::vector<OwnProgram>& programs, const VerifySettings& settings,
                    std::ostream& out, std::ostream& progress) {
    // The --keep folder is checked first, so that a bad folder fails before any network is
    // generated or run.
    check_keep_folder(settings.keep);
    Workspace workspace;
    const fs::path folder = workspace.root / "verify";
    fs::create_directories(folder);
    CaseSet set;
    for (const fs::path& file : network_files({settings.inputs.string()})) {
        set.files.push_back(file);
        set.networks.push_back(prepare_network(workspace, file, file.filename().string()));
        set.breaks.push_back("a bundled network of inputs/");
        set.iterations.push_back(1);
    }
    for (const VerifyCase& c : verification_cases()) {
        if (interrupt_requested()) {
            return 130;
        }
        // Cases are written to fixed names in the workspace's verify folder: literal text
        // directly, the others through the generator.
        const fs::path file = folder / (c.name + ".gr");
        if (c.gen_args.empty()) {
            io::write_file_atomically(file, c.text);
        } else {
            generate_network(settings.gen, c.gen_args, file, folder, c.name);
        }
        set.files.push_back(file);
        set.networks.push_back(prepare_network(workspace, file, c.name));
        set.breaks.push_back(c.breaks);
        set.iterations.push_back(c.iterations);
    }

    RunSettings run;
    run.bin_dir = settings.bin_dir;
    run.catalogue = catalogue_with(programs);
    // spheap always runs one iteration; a program's iteration count comes from the case, so
    // three-iterations compares a sum after three iterations with spheap's after one.
    run.limits.iterations = 1;
    run.limits.timeout = settings.timeout;
    // spheap's one-iteration run on network `index` of `networks`; it must succeed.
    const auto reference_run = [&](const std::vector<Network>& networks, std::size_t index) {
        RunRecord reference =
            calibrate_program(workspace, networks, index, program_info("spheap"), run);
        // Without a spheap sum there is nothing to judge against, so a spheap failure stops the
        // whole verification, also on a cut-down candidate.
        if (reference.outcome != Outcome::ok) {
            throw std::runtime_error("spheap failed on the verification network " +
                                     networks[index].label + ": " + reference.message);
        }
        return reference;
    };
    const auto program_run = [&](const std::vector<Network>& networks, std::size_t index,
                                 const std::string& name, std::int32_t iterations) {
        RunSettings own = run;
        own.limits.iterations = iterations;
        return calibrate_program(workspace, networks, index, program_info(run.catalogue, name),
                                 own);
    };
    // The reference sums are computed once and shared by every program.
    std::vector<RunRecord> references;
    for (std::size_t index = 0; index < set.networks.size(); ++index) {
        references.push_back(reference_run(set.networks, index));
    }
    // Labels are padded to the byte length of the longest label, so the verdicts line up.
    std::size_t width = 0;
    for (const Network& network : set.networks) {
        width = std::max(width, network.label.size());
    }

    int status = 0;
    std::size_t cut_files = 0;
    for (const OwnProgram& program : programs) {
        std::string command;
        for (const std::string& word : program.command) {
            // The command is joined with spaces and made printable only for display.
            command += (command.empty() ? "" : " ") + word;
        }
        out << "Verifying " << program.name << " (" << printable(command) << ") on "
            << set.networks.size() << " networks against spheap's sums:\n";
        std::vector<std::size_t> failing;  // the cases to cut down
        std::vector<std::string> lines(set.networks.size());
        std::size_t passed = 0;
        for (std::size_t index = 0; index < set.networks.size(); ++index) {
            if (interrupt_requested()) {
                return 130;
            }
            progress << "[" << index + 1 << "/" << set.networks.size() << "] " << program.name
                     << " on " << set.networks[index].label << std::endl;
            const RunRecord record =
                program_run(set.networks, index, program.name, set.iterations[index]);
            // line is bound to the stored verdict, against which the cutting below compares each
            // candidate's failure kind.
            const std::string& line = lines[index] = verdict(record, references[index]);
            const std::string label = set.networks[index].label;
            out << "  " << label << std::string(width + 2 - label.size(), ' ') << printable(line)
                << '\n';
            if (line == "pass") {
                ++passed;
                continue;
            }
            // A failing verdict is followed by the case's description, which says what the network
            // tests.
            out << std::string(width + 4, ' ') << set.breaks[index] << '\n';
            status = 1;
            if (!failure_kind(line).empty()) {
                failing.push_back(index);
            }
            if (!settings.keep.empty()) {
                const std::string name = set.files[index].filename().string();
                // The kept copy keeps the network file's own name, so a later program failing on
                // the same network writes the same bytes to the same file.
                io::write_file_atomically(settings.keep / name, file_bytes(set.files[index]));
            }
        }

        // Cut the failing cases down, the smallest first, within one budget of runs.
        std::vector<SmallNetwork> originals(set.networks.size());
        // Only failing cases are parsed; the other entries stay default-constructed and unused.
        for (const std::size_t index : failing) {
            originals[index] = parse_small_network(file_bytes(set.files[index]));
        }
        // Ordered by nodes plus arcs, smallest first, so the shared budget is spent on the smaller
        // cases first; the stable sort keeps the input order among equal sizes.
        std::stable_sort(failing.begin(), failing.end(), [&](std::size_t a, std::size_t b) {
            return originals[a].arcs.size() + static_cast<std::size_t>(originals[a].n) <
                   originals[b].arcs.size() + static_cast<std::size_t>(originals[b].n);
        });
        // One budget of runs covers all the cases of this program: each call of fails costs one
        // unit, which covers both the spheap run and the program run on the candidate.
        int budget = settings.cut_runs;
        int cut_cases = 0;
        std::optional<SmallNetwork> smallest;
        std::size_t smallest_case = 0;
        std::string smallest_verdict;
        for (const std::size_t index : failing) {
            // Cutting also stops once cut_cases cases have been tried or the budget is spent.
            if (budget <= 0 || interrupt_requested() || cut_cases == settings.cut_cases ||
                (smallest && smallest->n <= 1 && smallest->arcs.empty())) {
                break;  // nothing is smaller than one node without arcs
            }
            ++cut_cases;
            // last_verdict follows the latest candidate that failed, which is the network cut_down
            // returns, so the printed verdict matches the printed network.
            std::string last_verdict = lines[index];
            const auto fails = [&](const SmallNetwork& candidate) {
                if (budget <= 0 || interrupt_requested()) {
                    return false;
                }
                --budget;
                // A counter that runs across programs keeps candidate file names unique; each file
                // is removed after its runs.
                const fs::path file = folder / ("cut-" + std::to_string(++cut_files) + ".gr");
                io::write_file_atomically(file, small_network_text(candidate));
                std::vector<Network> one = {prepare_network(workspace, file, "cut")};
                const RunRecord reference = reference_run(one, 0);
                const std::string line =
                    verdict(program_run(one, 0, program.name, set.iterations[index]), reference);
                fs::remove(file);
                // A candidate counts only if it fails in the same kind as the original, so a
                // differing sum is never traded for a crash while cutting.
                if (failure_kind(line) != failure_kind(lines[index])) {
                    return false;
                }
                last_verdict = line;
                return true;
            };
            progress << "cutting down " << set.networks[index].label << std::endl;
            // budget is passed as max_tries by value; fails also checks the live budget, so the
            // cut stops when the shared budget is spent.
            const SmallNetwork cut = cut_down(originals[index], fails, budget);
            // The smallest cut by nodes plus arcs across cases is kept; on a tie the earlier case,
            // the one with the smaller original, stays.
            if (!smallest || cut.n + static_cast<std::int64_t>(cut.arcs.size()) <
                                 smallest->n + static_cast<std::int64_t>(smallest->arcs.size())) {
                smallest = cut;
                smallest_case = index;
                smallest_verdict = last_verdict;
            }
        }
        if (smallest) {
            const std::string label = set.networks[smallest_case].label;
            const SmallNetwork& original = originals[smallest_case];
            out << "The smallest failing network, " << label << " cut down from "
                << nodes_and_arcs(original) << " to " << nodes_and_arcs(*smallest);
            // The count is shown because the failure was found with that many iterations.
            if (set.iterations[smallest_case] != 1) {
                out << ", run with " << set.iterations[smallest_case] << " iterations";
            }
            out << ":\n";
            print_network(out, small_network_text(*smallest), 20);
            out << "  " << printable(smallest_verdict) << '\n';
            if (!settings.keep.empty()) {
                io::write_file_atomically(settings.keep / "smallest-failing.gr",
                                          small_network_text(*smallest));
            }
        }
        out << passed << " passed, " << set.networks.size() - passed << " failed\n";
        if (!settings.keep.empty() && passed < set.networks.size()) {
            out << "The failing networks are in " << fs::absolute(settings.keep).string()
                << (smallest ? " (the smallest as smallest-failing.gr)" : "") << ".\n";
        }
    }
    // An interrupt during cutting only stops the cut early, so it is turned into 130 here.
    return interrupt_requested() ? 130 : status;
}

}  // namespace apsp::compare

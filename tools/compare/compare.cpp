/*
 * Runs the suite's programs on networks and judges what they report. A Workspace is a private
 * temporary folder with inputs/ and work/; prepare_network unpacks a gzip file if needed, links
 * the network into inputs/ and reads its facts. run_program probes one iteration, then fixes or
 * calibrates the iteration count and repeats the run, leaving either timings or a failure outcome
 * in a RunRecord; run_programs does this for each network and program in turn. judge_agreement
 * must then run over all records, since it fills the agreement text and unexplained flag that
 * exit_status_for and the table, CSV, JSON and Markdown writers read.
 */
#include "tools/compare/compare.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "tools/compare/baselines.h"
#include "tools/compare/process.h"
#include "tools/compare/report.h"
#include "tools/gzip_input.h"

namespace apsp::compare {

namespace fs = std::filesystem;

// Built once on first call; the third field marks the Floyd-Warshall programs, which
// known_difference and judge_agreement treat apart from the search programs.
const std::vector<ProgramInfo>& suite_programs() {
    static const std::vector<ProgramInfo> programs = {
        {"spheap", profiles::spheap, false}, {"bf", profiles::bf, false},
        {"spdial", profiles::spdial, false}, {"spdial_trace", profiles::spdial_trace, false},
        {"pape", profiles::pape, false},     {"pape_batch", profiles::pape_batch, false},
        {"fwa", profiles::fwa, true},        {"fwa_batch", profiles::fwa_batch, true},
        {"fwg", profiles::fwg, true},
    };
    return programs;
}

// The suite's nine are searched first, then the baselines; a name found in neither throws
// out_of_range.
const ProgramInfo& program_info(std::string_view name) {
    for (const ProgramInfo& program : suite_programs()) {
        if (program.name == name) {
            return program;
        }
    }
    if (const BaselineInfo* baseline = find_baseline(name)) {
        return baseline->program;
    }
    throw std::out_of_range("'" + std::string(name) + "' is not one of the nine programs");
}

// Example with link "g.txt", count 5 and an empty dir_prefix: the name is "inputs/g.txt", and
// prompted gives stdin "inputs/g.txt\n5\n", arguments gives the arguments {"inputs/g.txt", "5"}
// with no input, silent gives stdin "inputs/g.txt 5\n". The return after the switch only covers a
// front_end value outside the enumerators.
Invocation invocation_for(const RunProfile& profile, const std::string& link, std::int32_t count) {
    const std::string count_text = std::to_string(count);
    // Without a folder prefix the file name is used as given: the path from work/.
    const std::string name = profile.dir_prefix.empty() ? "inputs/" + link : link;
    switch (profile.front_end) {
        case FrontEnd::prompted:
            return {{}, name + "\n" + count_text + "\n"};
        case FrontEnd::arguments:
            return {{name, count_text}, ""};
        case FrontEnd::silent:
            return {{}, name + " " + count_text + "\n"};
    }
    return {};
}

// ---- workspace ----------------------------------------------------------------------------

namespace {

// A workspace holds an exclusive lock on its file .owner for as long as the run that made it
// lives; the kernel releases it however the run ends. A workspace whose lock can be taken
// belongs to a run that was killed outright (SIGKILL) and is removed by the next run.
constexpr const char* workspace_prefix = "apsp-compare-";
constexpr const char* owner_file = ".owner";

// A folder counts only if it has the prefix, is a real directory and is not a symlink, so
// remove_all never follows a link out of the temporary folder; any iteration error just ends the
// sweep. O_NOFOLLOW makes the open fail when .owner is a link, and the non-blocking lock succeeds
// only when no living run holds it.
void remove_abandoned_workspaces(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (!candidate.filename().string().starts_with(workspace_prefix) || !it->is_directory(ec) ||
            it->is_symlink(ec)) {
            continue;
        }
        // Another user's workspace is private (mode 0700): its lock file does not open.
        const int fd = open((candidate / owner_file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(candidate, ignored);
        }
        close(fd);
    }
}

}  // namespace

// Old workspaces are swept before this one is made, so the sweep can never meet this run's own
// folder. mkdtemp replaces the XXXXXX in pattern's buffer in place, which is why pattern holds the
// final name afterwards.
Workspace::Workspace() {
    const fs::path folder = fs::temp_directory_path();
    remove_abandoned_workspaces(folder);
    std::string pattern = (folder / (std::string(workspace_prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory in " + folder.string() +
                                 ": " + std::strerror(errno));
    }
    root = pattern;
    // Locked before it gets its name, so that no other run ever finds it unlocked.
    const fs::path unnamed = root / ".owner-new";
    // If the open or the lock fails, the file keeps the name .owner-new and no .owner exists, so
    // other runs' sweeps cannot open it and leave this workspace alone.
    owner_lock = open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (owner_lock >= 0 && flock(owner_lock, LOCK_EX) == 0) {
        fs::rename(unnamed, root / owner_file);
    }
    // work/inputs points back at ../inputs, so a program started in work/ finds inputs/NAME, the
    // name invocation_for passes when there is no folder prefix.
    fs::create_directory(inputs());
    fs::create_directory(work());
    fs::create_directory_symlink("../inputs", work() / "inputs");
}

// The folder is removed while the lock is still held, so another run's sweep never finds this
// workspace unlocked halfway through its removal.
Workspace::~Workspace() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (owner_lock >= 0) {
        close(owner_lock);
    }
}

// Whitespace becomes '_' because the silent and prompted front ends separate the name from the
// count by a space or newline. A taken name gets a copy number in front: a second "a.txt" becomes
// "2-a.txt", a third "3-a.txt". symlink_status counts a dangling link as taken too.
std::string Workspace::add_network(const fs::path& file) {
    std::string base = file.filename().string();
    for (char& c : base) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            c = '_';
        }
    }
    if (base.empty()) {
        base = "network";
    }
    std::string name = base;
    for (int copy = 2; fs::exists(fs::symlink_status(inputs() / name)); ++copy) {
        name = std::to_string(copy) + "-" + base;
    }
    fs::create_symlink(fs::absolute(file), inputs() / name);
    return name;
}

namespace {

// A gzip-compressed network is unpacked into the workspace, each into a folder of its own;
// the programs then read the copy. Other files are read where they are.
fs::path readable_file(const Workspace& workspace, const fs::path& path) {
    // Each gzip file gets a folder named after the number of entries already in unpacked/: the
    // first goes to unpacked/0, the next to unpacked/1, so two files with the same name never
    // clash. The ".gz" is stripped only from a longer name, so a file called just ".gz" keeps it.
    if (!io::is_gzip_file(path)) {
        return path;
    }
    const fs::path unpacked = workspace.root / "unpacked";
    fs::create_directories(unpacked);
    const fs::path folder =
        unpacked / std::to_string(std::distance(fs::directory_iterator(unpacked), {}));
    fs::create_directory(folder);
    std::string name = path.filename().string();
    if (name.ends_with(".gz") && name.size() > 3) {
        name.resize(name.size() - 3);
    }
    io::decompress_file(path, folder / name);
    return folder / name;
}

}  // namespace

// The facts are read from the unpacked copy. A failure to read them is kept in facts_error instead
// of thrown, so the network still runs; later code then skips the memory estimate and the known
// reasons, and the table shows "?" for n and m.
Network prepare_network(Workspace& workspace, const fs::path& path, std::string label) {
    Network network;
    network.label = std::move(label);
    network.path = path.string();
    const fs::path readable = readable_file(workspace, path);
    network.link = workspace.add_network(readable);
    try {
        network.facts = read_network_facts(readable.string());
    } catch (const std::exception& e) {
        network.facts_error = e.what();
    }
    return network;
}

// ---- memory ---------------------------------------------------------------------------------

std::uint64_t estimate_memory(const ProgramInfo& program, const NetworkFacts& facts) {
    if (const BaselineInfo* baseline = find_baseline(program.name)) {
        return baseline_memory(*baseline, facts);
    }
    // The distance table is indexed 0..n on each side, hence n + 1: for n = 999, side is 1000 and
    // table is 1000 * 1000 * 4 = 4,000,000 bytes.
    const std::uint64_t side = static_cast<std::uint64_t>(facts.n) + 1;
    const std::uint64_t table = side * side * sizeof(std::int32_t);
    const std::uint64_t arcs =
        static_cast<std::uint64_t>(std::max<std::int64_t>(facts.arc_lines, 0));
    // Two growable lists per node (head, weight), filled up to 1.5 times their length.
    const std::uint64_t lists = side * 2 * 24 + arcs * 12;
    // A fixed 16 MiB is added to every estimate below.
    const std::uint64_t base = 16u << 20;  // program image, stream buffers
    const std::string_view name = program.name;
    if (name == "spheap") {
        return base + table + side * 24 + arcs * 12 + arcs * 16;  // edge lists and heap
    }
    if (name == "bf" || name == "pape" || name == "pape_batch") {
        return base + table + lists + side * 8;
    }
    if (name == "spdial" || name == "spdial_trace") {
        // n*C + 1 buckets of one 32-bit entry each, grown up to the largest label (below
        // INF) when a label lies beyond them, and two links per node.
        const std::uint64_t w = static_cast<std::uint64_t>(facts.largest_weight);
        // Example with largest weight 100 and n = 1000: spdial takes C = sqrt(100) = 10, so n*C +
        // 1 = 10001, but the longest label n*w = 100000 gives 100001 buckets; spdial_trace takes C
        // = 100 and reaches 100001 buckets either way, 400,004 bytes of buckets.
        const std::uint64_t c =
            name == "spdial" ? static_cast<std::uint64_t>(std::sqrt(static_cast<double>(w))) : w;
        const std::uint64_t n = static_cast<std::uint64_t>(facts.n);
        const std::uint64_t longest = std::min<std::uint64_t>(n * w, INF);
        const std::uint64_t buckets = std::max(n * c + 1, longest + 1);
        return base + table + lists + buckets * 4 + side * 8;
    }
    if (name == "fwa" || name == "fwa_batch") {
        // A negative m counts as zero, so the product cannot wrap.
        return base + table + static_cast<std::uint64_t>(std::max(facts.m, 0)) * 12;
    }
    // Every name not matched above lands here.
    return base + 2 * table;  // fwg: the base table and the copy
}

namespace {

std::string mib_text(std::uint64_t bytes) {
    char buffer[64];
    if (bytes >= (std::uint64_t{1} << 30)) {
        std::snprintf(buffer, sizeof buffer, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.0f MiB", static_cast<double>(bytes) / (1 << 20));
    }
    return buffer;
}

}  // namespace

// ---- known reasons ----------------------------------------------------------------------------

std::string known_rejection(const ProgramInfo& program, const NetworkFacts& facts) {
    // A baseline with a non-empty ports name is judged as the program it ports, by recursing on
    // that program's entry.
    if (const BaselineInfo* baseline = find_baseline(program.name)) {
        // A plain port refuses what its program refuses; a library refuses nothing.
        return baseline->ports.empty() ? "" : known_rejection(program_info(baseline->ports), facts);
    }
    const std::string_view name = program.name;
    // The bucket bound is computed in 64 bits so it cannot overflow: with n = 100000 and largest
    // weight 1,000,000, spdial has C = 1000 and n*C + 1 = 100,000,001, accepted, while
    // spdial_trace has C = 1,000,000 and n*C + 1 = 100,000,000,001, above INT32_MAX, so it is
    // rejected.
    if (name == "spdial" || name == "spdial_trace") {
        if (facts.zero_weight_cycle) {
            return "the bucket search refuses a cycle of zero-weight arcs";
        }
        const std::int64_t w = facts.largest_weight;
        const std::int64_t c =
            name == "spdial" ? static_cast<std::int64_t>(std::sqrt(static_cast<double>(w))) : w;
        if (std::int64_t{facts.n} * c + 1 > INT32_MAX) {
            return "the bucket range n*C + 1 is above 2147483647";
        }
    }
    if ((name == "fwa" || name == "fwa_batch") && facts.arc_lines > facts.m) {
        return "the arc list holds only m records and the file has more arc lines";
    }
    return {};
}

// When no search program ran, the reference group is Floyd-Warshall and only heavy weights explain
// a difference; otherwise only a Floyd-Warshall program is given reasons, and a search program
// never gets one. Reasons are joined with "; ".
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

// ---- running ----------------------------------------------------------------------------------

namespace {

// Only the first line is kept, with trailing CR and spaces cut: "bad input \r\nmore" gives "bad
// input".
std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

struct Attempt {
    bool ok = false;
    ParsedReport report;
};

// One program run with `count` iterations; on failure fills the record's outcome and message.
Attempt attempt(const Workspace& workspace, const Network& network, const ProgramInfo& program,
                const RunSettings& settings, std::int32_t count, RunRecord& record) {
    // The checks go in order: not started, interrupted, timed out, non-zero exit, unparsable
    // report, n and m unlike the file; the first that applies sets the outcome and ends the
    // attempt. The count is recorded first, so a failure shows the iterations it was attempted
    // with.
    const Invocation call = invocation_for(program.profile, network.link, count);
    const fs::path exe = settings.bin_dir / std::string(program.name);
    const ProcessResult result = run_process(exe.string(), call.args, call.input,
                                             workspace.work().string(), settings.timeout);
    record.iterations = count;
    Attempt out;
    if (!result.started) {
        record.outcome = Outcome::failed;
        record.message = result.launch_error;
        return out;
    }
    if (result.interrupted) {
        record.outcome = Outcome::interrupted;
        record.message = "interrupted";
        return out;
    }
    if (result.timed_out) {
        record.outcome = Outcome::timeout;
        std::ostringstream text;
        text << "timeout after " << settings.timeout << " s at " << count << " iterations";
        record.message = text.str();
        return out;
    }
    // A crash counts as rejected only when the facts are known, a known rejection applies and the
    // exit status is exit_bad_input; any other non-zero exit is failed. A negative exit_status
    // stands for a signal, named in the message when stderr was empty.
    if (result.exit_status != 0) {
        const std::string rejection =
            network.facts_error.empty() ? known_rejection(program, network.facts) : "";
        std::string error = first_line(result.err);
        if (error.empty()) {
            error = result.exit_status >= 0 ? "exit status " + std::to_string(result.exit_status)
                                            : "killed by signal " + std::to_string(result.signal);
        }
        record.outcome = !rejection.empty() && result.exit_status == exit_bad_input
                             ? Outcome::rejected
                             : Outcome::failed;
        record.message = error;
        return out;
    }
    try {
        out.report = parse_report(result.out, program.profile.report_form);
    } catch (const ReportError& e) {
        record.outcome = Outcome::failed;
        record.message = e.what();
        return out;
    }
    // The check runs only when the report gives n and the file's facts were read.
    if (out.report.n && network.facts_error.empty() &&
        (*out.report.n != network.facts.n || *out.report.m != network.facts.m)) {
        record.outcome = Outcome::failed;
        record.message = "the report shows n " + std::to_string(*out.report.n) + ", m " +
                         std::to_string(*out.report.m) + "; the file says " +
                         std::to_string(network.facts.n) + ", " + std::to_string(network.facts.m);
        return out;
    }
    out.ok = true;
    return out;
}

// A later run must repeat the probe's sum and its counter scaled by the count.
bool consistent(const ParsedReport& probe, const ParsedReport& run, std::int32_t count,
                RunRecord& record) {
    // The product is taken modulo 2^32, so a counter that wrapped at 32 bits still matches:
    // 3,000,000,000 per iteration at count 2 expects 6,000,000,000 - 4,294,967,296 =
    // 1,705,032,704.
    const auto per_iteration = static_cast<std::uint32_t>(probe.counter);
    const auto expected =
        static_cast<std::uint32_t>(per_iteration * static_cast<std::uint32_t>(count));
    if (run.sum != probe.sum || static_cast<std::uint32_t>(run.counter) != expected) {
        record.outcome = Outcome::failed;
        record.message = "results changed with the count: one iteration gave sum " +
                         std::to_string(probe.sum) + ", counter " + std::to_string(probe.counter) +
                         "; " + std::to_string(count) + " gave sum " + std::to_string(run.sum) +
                         ", counter " + std::to_string(run.counter);
        return false;
    }
    return true;
}

}  // namespace

// The memory check runs only when the facts are known and a budget above zero is set; a skipped
// record never starts the program. Each attempt overwrites the record's outcome and message on
// failure, so a returned record carries the first failure met.
RunRecord run_program(const Workspace& workspace, const std::vector<Network>& networks,
                      std::size_t index, const ProgramInfo& program, const RunSettings& settings) {
    const Network& network = networks[index];
    RunRecord record;
    record.network = index;
    record.program = std::string(program.name);
    if (network.facts_error.empty() && settings.memory_budget > 0) {
        const std::uint64_t need = estimate_memory(program, network.facts);
        if (need > settings.memory_budget) {
            record.outcome = Outcome::skipped;
            record.message = "needs about " + mib_text(need) + ", " +
                             mib_text(settings.memory_budget) + " available";
            return record;
        }
    }

    // The probe: one iteration gives the work per iteration before any counter can wrap.
    const Attempt probe = attempt(workspace, network, program, settings, 1, record);
    if (!probe.ok) {
        return record;
    }
    // Sum and work per iteration come from the probe; every later run is held to them by
    // consistent.
    record.sum = probe.report.sum;
    if (probe.report.counted) {
        record.work_per_iteration = static_cast<std::uint32_t>(probe.report.counter);
    }

    // Three cases: iterations above 1 runs once more at that fixed count; exactly 1 reuses the
    // probe as the first sample; 0 calibrates until one run lasts at least min_time. Any other
    // value leaves count 1 and the probe.
    std::int32_t count = settings.iterations > 0 ? settings.iterations : 1;
    Attempt first = probe;
    if (settings.iterations > 1) {
        first = attempt(workspace, network, program, settings, count, record);
    } else if (settings.iterations == 0) {
        double seconds = probe.report.seconds;
        // Example: the probe took 0.01 s and min_time is 0.05: next = ceil(1 * 0.05 * 1.5 / 0.01)
        // = 8, within the clamp [2, 100], so 8 iterations run; if they take 0.08 s the loop ends.
        // A probe showing 0 s grows tenfold, and the clamp keeps each step between doubling and a
        // hundredfold.
        while (seconds < settings.min_time && count < INT32_MAX) {
            // Aim past the target so that one more run usually suffices.
            double next =
                seconds > 0 ? std::ceil(count * settings.min_time * 1.5 / seconds) : count * 10.0;
            next = std::clamp(next, count * 2.0, count * 100.0);
            count = static_cast<std::int32_t>(std::min<double>(next, INT32_MAX));
            first = attempt(workspace, network, program, settings, count, record);
            if (!first.ok) {
                return record;
            }
            seconds = first.report.seconds;
        }
    }
    // With one iteration the probe is compared with itself and always passes.
    if (!first.ok || !consistent(probe.report, first.report, count, record)) {
        return record;
    }
    record.iterations = count;
    record.seconds.push_back(first.report.seconds);
    // repeat counts all samples, the first included. A failed or inconsistent repeat returns at
    // once with its failure outcome; the seconds already collected stay in the record, but output
    // shows them only for an ok outcome.
    for (int r = 1; r < settings.repeat; ++r) {
        const Attempt again = attempt(workspace, network, program, settings, count, record);
        if (!again.ok || !consistent(probe.report, again.report, count, record)) {
            return record;
        }
        record.seconds.push_back(again.report.seconds);
    }
    record.outcome = Outcome::ok;
    return record;
}

// ---- agreement --------------------------------------------------------------------------------

std::vector<RunRecord> run_programs(const Workspace& workspace,
                                    const std::vector<Network>& networks,
                                    const std::vector<std::string>& programs,
                                    const RunSettings& settings, std::ostream& progress) {
    // Runs go network by network, each program in the given order. An interrupt is checked before
    // every run, so records holds only the runs begun, and the progress total counts every pair
    // even if fewer are run.
    std::vector<RunRecord> records;
    const std::size_t total = networks.size() * programs.size();
    std::size_t done = 0;
    for (std::size_t index = 0; index < networks.size() && !interrupt_requested(); ++index) {
        for (const std::string& program : programs) {
            if (interrupt_requested()) {
                break;
            }
            ++done;
            progress << '[' << done << '/' << total << "] " << program << " on "
                     << networks[index].label << std::endl;
            records.push_back(
                run_program(workspace, networks, index, program_info(program), settings));
        }
    }
    return records;
}

// Only ok records of a network take part. When any search program ran, the Floyd-Warshall programs
// do not vote and are judged against the search programs' sum. A count must exceed the best so far
// to win, so the earlier sum wins a tie: sums 5, 7, 7, 5 make 7 the reference. A voter always
// exists when ran is not empty, so reference is then set.
void judge_agreement(std::vector<RunRecord>& records, const std::vector<Network>& networks) {
    for (std::size_t index = 0; index < networks.size(); ++index) {
        std::vector<RunRecord*> ran;
        bool any_search = false;
        for (RunRecord& record : records) {
            if (record.network == index && record.outcome == Outcome::ok) {
                ran.push_back(&record);
                any_search = any_search || !program_info(record.program).floyd_warshall;
            }
        }
        // The most common sum of the reference group; the earlier record wins a tie.
        std::map<std::int32_t, int> votes;
        std::optional<std::int32_t> reference;
        int best = 0;
        for (const RunRecord* record : ran) {
            if (any_search && program_info(record->program).floyd_warshall) {
                continue;
            }
            if (++votes[record->sum] > best) {
                best = votes[record->sum];
                reference = record->sum;
            }
        }
        for (RunRecord* record : ran) {
            if (ran.size() == 1) {
                record->agreement = "only run";
            } else if (record->sum == *reference) {
                record->agreement = "yes";
            } else {
                // !any_search tells known_difference that the reference group itself is
                // Floyd-Warshall.
                const std::string reason = known_difference(program_info(record->program),
                                                            networks[index].facts, !any_search);
                // A reason counts as known only when the network's facts were read.
                if (!reason.empty() && networks[index].facts_error.empty()) {
                    record->agreement = "no, known: " + reason;
                } else {
                    record->agreement =
                        "NO: differs from " + std::to_string(*reference) + " with no known reason";
                    record->unexplained = true;
                }
            }
        }
    }
    // The second pass labels every record that is not ok; failed, interrupted, missing and
    // cancelled make it unexplained, while rejected, timeout and skipped do not.
    for (RunRecord& record : records) {
        switch (record.outcome) {
            case Outcome::ok:
                break;
            case Outcome::failed:
                record.agreement = "FAILED: " + record.message;
                record.unexplained = true;
                break;
            case Outcome::rejected:
                record.agreement =
                    "rejected, known: " +
                    known_rejection(program_info(record.program), networks[record.network].facts) +
                    " (" + record.message + ")";
                break;
            case Outcome::timeout:
                record.agreement = record.message;
                break;
            case Outcome::skipped:
                record.agreement = "skipped: " + record.message;
                break;
            case Outcome::interrupted:
                record.agreement = "interrupted";
                record.unexplained = true;
                break;
            case Outcome::missing:
                record.agreement = "missing: " + record.message;
                record.unexplained = true;
                break;
            case Outcome::cancelled:
                record.agreement = "cancelled: " + record.message;
                record.unexplained = true;
                break;
        }
    }
}

// Exit status 1 as soon as any record is unexplained, 0 otherwise, including for no records.
int exit_status_for(const std::vector<RunRecord>& records) {
    for (const RunRecord& record : records) {
        if (record.unexplained) {
            return 1;
        }
    }
    return 0;
}

// ---- output -----------------------------------------------------------------------------------

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::ok:
            return "ok";
        case Outcome::failed:
            return "failed";
        case Outcome::rejected:
            return "rejected";
        case Outcome::timeout:
            return "timeout";
        case Outcome::skipped:
            return "skipped";
        case Outcome::interrupted:
            return "interrupted";
        case Outcome::missing:
            return "missing";
        case Outcome::cancelled:
            return "cancelled";
    }
    return "";
}

// Each outcome is tried in turn against outcome_name; an unknown name throws invalid_argument.
Outcome outcome_named(std::string_view name) {
    for (const Outcome outcome :
         {Outcome::ok, Outcome::failed, Outcome::rejected, Outcome::timeout, Outcome::skipped,
          Outcome::interrupted, Outcome::missing, Outcome::cancelled}) {
        if (name == outcome_name(outcome)) {
            return outcome;
        }
    }
    throw std::invalid_argument("'" + std::string(name) + "' is not an outcome");
}

// The vector is taken by value so sorting leaves the caller's order alone. An even count averages
// the two middle values: {3, 1, 2, 4} gives 2.5; empty gives 0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Three significant digits, switching to exponent form for small values: 0.00001 prints "1e-05".
std::string format_seconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", seconds);
    return buffer;
}

// Example with seconds {0.2, 0.4, 0.3} at 100 iterations: "0.003 [0.002..0.004]". A single sample
// showing 0 s at 100 iterations prints "<1e-05", one clock step divided by the count.
std::string seconds_per_iteration_text(const RunRecord& record) {
    if (record.outcome != Outcome::ok || record.seconds.empty()) {
        return "-";
    }
    const double count = record.iterations;
    const auto per = [count](double s) { return s / count; };
    if (record.seconds.size() == 1) {
        // The clock has millisecond steps: a run that shows 0 took less than one step.
        return record.seconds[0] > 0 ? format_seconds(per(record.seconds[0]))
                                     : "<" + format_seconds(per(0.001));
    }
    const auto [low, high] = std::minmax_element(record.seconds.begin(), record.seconds.end());
    return format_seconds(per(median(record.seconds))) + " [" + format_seconds(per(*low)) + ".." +
           format_seconds(per(*high)) + "]";
}

namespace {

// One header row, then one row per record in records' order; only ok records show iterations, sum
// and work.
std::vector<std::vector<std::string>> table_rows(const std::vector<RunRecord>& records,
                                                 const std::vector<Network>& networks) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"network", "n", "m", "program", "iterations", "sum", "s/iteration",
                    "work/iteration", "agrees"});
    for (const RunRecord& record : records) {
        const Network& network = networks[record.network];
        const bool known = network.facts_error.empty();
        const bool ok = record.outcome == Outcome::ok;
        rows.push_back({
            network.label,
            known ? std::to_string(network.facts.n) : "?",
            known ? std::to_string(network.facts.m) : "?",
            record.program,
            ok ? std::to_string(record.iterations) : "-",
            ok ? std::to_string(record.sum) : "-",
            seconds_per_iteration_text(record),
            ok && record.work_per_iteration ? std::to_string(*record.work_per_iteration) : "-",
            record.agreement,
        });
    }
    return rows;
}

// Columns that hold numbers are aligned right.
constexpr const char* table_align = "lrrlrrrrl";

}  // namespace

// Each column is as wide as its widest cell; cells beyond the header's column count are dropped.
// Two spaces separate columns, trailing spaces are cut, and the dash rule under the header spans
// all widths and gaps: widths 3 and 5 give 3 + 2 + 5 = 10 dashes.
void print_aligned_table(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                         const std::string& align) {
    if (rows.empty()) {
        return;
    }
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size() && c < width.size(); ++c) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    const auto left = [&](std::size_t c) { return c < align.size() && align[c] == 'l'; };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < rows[r].size() && c < width.size(); ++c) {
            const std::string& cell = rows[r][c];
            const std::string pad(width[c] - cell.size(), ' ');
            line += left(c) ? cell + pad : pad + cell;
            line += "  ";
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
        if (r == 0) {
            std::size_t total = 0;
            for (std::size_t c = 0; c < width.size(); ++c) {
                total += width[c] + (c + 1 < width.size() ? 2 : 0);
            }
            out << std::string(total, '-') << '\n';
        }
    }
}

// Each '|' in a cell becomes "\|", and the search resumes two characters on so it skips the bar
// just inserted. The separator row marks a column right-aligned with "---:" unless align gives it
// 'l'.
void print_markdown_table(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                          const std::string& align) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out << '|';
        for (std::string cell : rows[r]) {
            for (std::size_t at = cell.find('|'); at != std::string::npos;
                 at = cell.find('|', at + 2)) {
                cell.replace(at, 1, "\\|");
            }
            out << ' ' << cell << " |";
        }
        out << '\n';
        if (r == 0) {
            out << '|';
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                out << (c < align.size() && align[c] == 'l' ? "---|" : "---:|");
            }
            out << '\n';
        }
    }
}

void print_table(std::ostream& out, const std::vector<RunRecord>& records,
                 const std::vector<Network>& networks) {
    print_aligned_table(out, table_rows(records, networks), table_align);
}

// The ratio section follows the table in the Markdown file only.
void write_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                    const std::vector<Network>& networks) {
    print_markdown_table(out, table_rows(records, networks), table_align);
    write_ratios_markdown(out, records, networks);
}

namespace {

// A field is quoted only when it holds a comma, quote or newline, and inner quotes are doubled:
// a"b becomes "a""b".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// Nine significant digits, enough to read a double's timing back closely.
std::string number_text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

}  // namespace

// An ok record writes one line per sample, numbered from 1 in the repeat column. Any other record
// writes a single line: head ends with a comma, six commas leave repeat through work_per_iteration
// empty, and the tail's own leading comma is dropped so the agreement lands in its column.
void write_csv(std::ostream& out, const std::vector<RunRecord>& records,
               const std::vector<Network>& networks) {
    out << "network,path,n,m,program,outcome,repeat,iterations,sum,seconds,"
           "seconds_per_iteration,work_per_iteration,agrees,"
        << ratio_csv_header() << '\n';
    for (const RunRecord& record : records) {
        const Network& network = networks[record.network];
        const std::string head = csv_field(network.label) + "," + csv_field(network.path) + "," +
                                 std::to_string(network.facts.n) + "," +
                                 std::to_string(network.facts.m) + "," + record.program + "," +
                                 outcome_name(record.outcome) + ",";
        const std::string tail =
            "," + csv_field(record.agreement) + "," + ratio_csv_cells(records, record) + "\n";
        if (record.outcome != Outcome::ok) {
            out << head << ",,,,,," << tail.substr(1);
            continue;
        }
        for (std::size_t r = 0; r < record.seconds.size(); ++r) {
            out << head << r + 1 << ',' << record.iterations << ',' << record.sum << ','
                << number_text(record.seconds[r]) << ','
                << number_text(record.seconds[r] / record.iterations) << ','
                << (record.work_per_iteration ? std::to_string(*record.work_per_iteration) : "")
                << tail;
        }
    }
}

// An ok record carries its timings and null for work when there is none; any other record carries
// its message instead.
void write_json(std::ostream& out, const std::vector<RunRecord>& records,
                const std::vector<Network>& networks) {
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (const RunRecord& record : records) {
        const Network& network = networks[record.network];
        nlohmann::ordered_json run = {
            {"network", network.label},  {"path", network.path},
            {"n", network.facts.n},      {"m", network.facts.m},
            {"program", record.program}, {"outcome", outcome_name(record.outcome)}};
        if (record.outcome == Outcome::ok) {
            run["iterations"] = record.iterations;
            run["sum"] = record.sum;
            run["work_per_iteration"] = record.work_per_iteration
                                            ? nlohmann::ordered_json(*record.work_per_iteration)
                                            : nlohmann::ordered_json();
            run["seconds"] = record.seconds;
            nlohmann::ordered_json per_iteration = nlohmann::ordered_json::array();
            for (const double seconds : record.seconds) {
                per_iteration.push_back(seconds / record.iterations);
            }
            run["seconds_per_iteration"] = per_iteration;
        } else {
            run["message"] = record.message;
        }
        run["agrees"] = record.agreement;
        run["unexplained"] = record.unexplained;
        runs.push_back(std::move(run));
    }
    // Invalid UTF-8 in a label or a message is replaced, never a reason to lose the output.
    out << nlohmann::ordered_json{{"runs", runs}}.dump(2, ' ', false,
                                                       nlohmann::json::error_handler_t::replace)
        << '\n';
}

// The files are written in the order CSV, JSON, Markdown; an empty path is skipped and "-" writes
// to standard output. The stream is closed before the last check so that a failure while flushing
// is also reported.
void write_outputs(const OutputFiles& files, const std::vector<RunRecord>& records,
                   const std::vector<Network>& networks) {
    using Writer =
        void (*)(std::ostream&, const std::vector<RunRecord>&, const std::vector<Network>&);
    const std::pair<const std::string*, Writer> outputs[] = {
        {&files.csv, write_csv}, {&files.json, write_json}, {&files.markdown, write_markdown}};
    for (const auto& [path, writer] : outputs) {
        if (path->empty()) {
            continue;
        }
        if (*path == "-") {
            writer(std::cout, records, networks);
            continue;
        }
        std::ofstream file(*path);
        if (!file) {
            throw std::runtime_error("cannot open '" + *path + "' for writing");
        }
        writer(file, records, networks);
        file.close();
        if (!file) {
            throw std::runtime_error("cannot write '" + *path + "'");
        }
    }
}

}  // namespace apsp::compare

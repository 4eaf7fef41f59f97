#include "tools/compare/run/runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include "tools/available_memory.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/report_parser.h"
#include "tools/compare/stats/statistics.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// `text` with each placeholder replaced.
std::string expand(const std::string& text,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        if (text[at] == '{') {
            for (const auto& [placeholder, value] : values) {
                if (text.compare(at, placeholder.size(), placeholder) == 0) {
                    out += value;
                    at += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += text[at++];
        }
    }
    return out;
}

}  // namespace

Invocation invocation_for(const ProgramInfo& program, const fs::path& bin_dir,
                          const Workspace& workspace, const std::string& link, std::int32_t count) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"{bin}", bin_dir.string()},
        {"{link}", link},
        {"{network}", (workspace.inputs() / link).string()},
        {"{iterations}", std::to_string(count)},
    };
    Invocation call;
    for (const std::string& word : program.command) {
        call.args.push_back(expand(word, values));
    }
    if (!call.args.empty()) {
        // A path runs as it is, so that the system's own reason (no such file, not
        // executable) reaches the record; a bare name is searched on PATH.
        const std::string& first = call.args.front();
        call.executable = first.find('/') != std::string::npos ? first : find_executable(first);
        call.args.erase(call.args.begin());
    }
    call.input = expand(program.input, values);
    std::error_code ec;
    call.workdir = program.in_workspace ? workspace.work().string() : fs::current_path(ec).string();
    return call;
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

// The count at or above `wanted` in a series of steps about a quarter apart (1, 2, 3, 4, 5, 7,
// 8, 10, 13, 16, 20, 25, 32, 40, 50, 64, 80, 100, ...), so that two runs whose probes differ a
// little calibrate to the same count, and their times per iteration compare.
double round_count(double wanted) {
    static const double steps[] = {1, 1.25, 1.6, 2, 2.5, 3.2, 4, 5, 6.4, 8, 10};
    double scale = 1;
    while (scale * 10 <= wanted) {
        scale *= 10;
    }
    for (const double step : steps) {
        const double count = std::ceil(step * scale - 1e-9);
        if (count >= wanted) {
            return count;
        }
    }
    return std::ceil(wanted);
}

// What a remembered count belongs to: the program's file, or a user's whole command.
std::string program_key(const ProgramInfo& program, const RunSettings& settings) {
    if (program.role != Role::own) {
        return (settings.bin_dir / program.name).string();
    }
    std::string key;
    for (const std::string& word : program.command) {
        key += word + '\0';
    }
    return key + program.input;
}

struct Attempt {
    bool ok = false;
    ParsedReport report;
    Sample sample;
};

// One program run with `count` iterations; on failure fills the record's outcome and message.
Attempt attempt(const Workspace& workspace, const Network& network, const ProgramInfo& program,
                const RunSettings& settings, std::int32_t count, RunRecord& record) {
    const Invocation call =
        invocation_for(program, settings.bin_dir, workspace, network.link, count);
    Attempt out;
    if (call.executable.empty()) {
        record.outcome = Outcome::failed;
        record.message = "cannot run: " + printable(program_problem(program.command.front()));
        return out;
    }
    const ProcessResult result =
        run_process(call.executable, call.args, call.input, call.workdir, settings.limits.timeout);
    if (!result.started) {
        record.outcome = Outcome::failed;
        record.message = result.launch_error;
        return out;
    }
    // A program that wrote to its network would change what every later run reads.
    if (const std::string change = workspace.restore_if_changed(network.link); !change.empty()) {
        record.outcome = Outcome::failed;
        record.message =
            "changed the network file it was given (" + change + "); the run's copy is restored";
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
        text << "timeout after " << settings.limits.timeout << " s at " << count << " iterations";
        record.message = text.str();
        return out;
    }
    if (result.output_held) {
        record.outcome = Outcome::failed;
        record.message = "exited; a child kept its output open";
        return out;
    }
    if (result.exit_status != 0) {
        const std::string rejection =
            network.facts_error.empty() ? known_rejection(program, network.facts) : "";
        std::string error = printable(first_line(result.err));
        const std::string status = result.exit_status >= 0
                                       ? "exit status " + std::to_string(result.exit_status)
                                       : "killed by signal " + std::to_string(result.signal) +
                                             " (" + printable(strsignal(result.signal)) + ")";
        if (program.role == Role::own) {
            // A script's first line of errors is often a heading ("Traceback ..."): the last
            // line says what went wrong.
            const std::string last = printable(last_line(result.err));
            error = last.empty() ? status : status + ": " + last;
        } else if (error.empty()) {
            error = status;
        }
        record.outcome = !rejection.empty() && result.exit_status == exit_bad_input
                             ? Outcome::rejected
                             : Outcome::failed;
        record.message = error;
        return out;
    }
    try {
        out.report = program.report == ReportRules::contract
                         ? parse_own_report(result.out)
                         : parse_report(result.out, program.report == ReportRules::long_form
                                                        ? ReportForm::long_form
                                                        : ReportForm::short_form);
    } catch (const ReportError& e) {
        record.outcome = Outcome::failed;
        record.message = e.what();
        return out;
    }
    if (out.report.n && network.facts_error.empty() &&
        (*out.report.n != network.facts.n || *out.report.m != network.facts.m)) {
        record.outcome = Outcome::failed;
        record.message = "the report shows n " + std::to_string(*out.report.n) + ", m " +
                         std::to_string(*out.report.m) + "; the file says " +
                         std::to_string(network.facts.n) + ", " + std::to_string(network.facts.m);
        return out;
    }
    if (!out.report.timed) {
        // No time line: the process's own processor time, reading the network included.
        out.report.seconds = std::max(result.child_seconds, 0.0);
        record.process_time = true;
    }
    out.sample = {out.report.seconds, result.child_seconds, result.wall_seconds, result.peak_bytes};
    out.ok = true;
    return out;
}

// A later run must repeat the probe's sum and its counter scaled by the count.
bool consistent(std::int32_t sum, std::uint32_t per_iteration, const ParsedReport& run,
                std::int32_t count, RunRecord& record) {
    const auto expected =
        static_cast<std::uint32_t>(per_iteration * static_cast<std::uint32_t>(count));
    if (run.sum != sum || static_cast<std::uint32_t>(run.counter) != expected) {
        record.outcome = Outcome::failed;
        record.message = "results changed with the count: one iteration gave sum " +
                         std::to_string(sum) + ", counter " +
                         std::to_string(static_cast<std::int32_t>(per_iteration)) + "; " +
                         std::to_string(count) + " gave sum " + std::to_string(run.sum) +
                         ", counter " + std::to_string(run.counter);
        return false;
    }
    return true;
}

void add_sample(RunRecord& record, const Sample& sample) {
    record.samples.push_back(sample);
}

}  // namespace

bool remembered_count_plausible(std::int32_t count, double probe_seconds, double min_time) {
    // One iteration of the probe holds the fixed cost too, so count * probe_seconds overstates
    // the run's time; beyond 16 times the target it is far from anything calibration reaches.
    return count > 1 && !(probe_seconds > 0 && count * probe_seconds > 16 * min_time);
}

double remembered_count_time_limit(const RunSettings& settings) {
    // A run at a count worth keeping takes at most four times the target; the rest is room
    // for starting the program and reading the network on a busy machine.
    const double limit = 8 * settings.limits.min_time + 2;
    return settings.limits.timeout > 0 ? std::min(settings.limits.timeout, limit) : limit;
}

std::uint64_t memory_budget(double limit_mib) {
    return limit_mib > 0 ? static_cast<std::uint64_t>(limit_mib * 1024 * 1024)
                         : io::available_memory();
}

bool wants_another_sample(const RunRecord& record, const RunSettings& settings) {
    std::vector<double> seconds;
    double spent = 0;
    for (const Sample& sample : record.samples) {
        seconds.push_back(sample.seconds);
        spent += sample.seconds;
    }
    return stats::needs_more_samples(seconds, settings.sampling, spent);
}

namespace {

// The calibration, started from a remembered count when there is one.
RunRecord calibrate_with(const Workspace& workspace, const std::vector<Network>& networks,
                         std::size_t index, const ProgramInfo& program, const RunSettings& settings,
                         CountMemory* memory);

}  // namespace

RunRecord calibrate_program(const Workspace& workspace, const std::vector<Network>& networks,
                            std::size_t index, const ProgramInfo& program,
                            const RunSettings& settings) {
    return calibrate_with(workspace, networks, index, program, settings, nullptr);
}

namespace {

RunRecord calibrate_with(const Workspace& workspace, const std::vector<Network>& networks,
                         std::size_t index, const ProgramInfo& program, const RunSettings& settings,
                         CountMemory* memory) {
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
    record.iterations = 1;
    const Attempt probe = attempt(workspace, network, program, settings, 1, record);
    if (!probe.ok) {
        return record;
    }
    record.sum = probe.report.sum;
    if (probe.report.counted) {
        record.work_per_iteration = static_cast<std::uint32_t>(probe.report.counter);
    }
    const auto per_iteration = static_cast<std::uint32_t>(probe.report.counter);

    // The remembered count's key: calibrated runs of a network whose bytes are known.
    const std::string key =
        memory != nullptr && settings.limits.iterations == 0 && !network.hash.empty()
            ? count_key(network.hash, program_key(program, settings), settings.limits.min_time)
            : "";
    std::int32_t count = settings.limits.iterations > 0 ? settings.limits.iterations : 1;
    Attempt first = probe;
    if (settings.limits.iterations > 1) {
        record.iterations = count;
        first = attempt(workspace, network, program, settings, count, record);
    } else if (settings.limits.iterations == 0) {
        double seconds = probe.report.seconds;
        std::int32_t remembered = 0;
        if (memory != nullptr && !key.empty()) {
            const auto known = memory->counts.find(key);
            remembered = known != memory->counts.end() ? known->second : 0;
        }
        if (remembered > 1) {
            // A remembered count is only a hint, which anyone able to write the cache may have
            // changed: it is tried when the probe does not rule it out, under a time limit of
            // its own, and kept while its run lands between half and four times the target;
            // otherwise it is forgotten and the calibration goes on from the probe.
            if (remembered_count_plausible(remembered, probe.report.seconds,
                                           settings.limits.min_time)) {
                RunSettings bounded = settings;
                bounded.limits.timeout = remembered_count_time_limit(settings);
                record.iterations = remembered;
                first = attempt(workspace, network, program, bounded, remembered, record);
                if (!first.ok && record.outcome != Outcome::timeout) {
                    return record;
                }
                if (first.ok && first.report.seconds <= 4 * settings.limits.min_time) {
                    count = remembered;
                    seconds = first.report.seconds;
                    if (seconds >= settings.limits.min_time / 2) {
                        seconds = std::max(seconds, settings.limits.min_time);
                    }
                } else {
                    record.outcome = Outcome::ok;
                    record.message.clear();
                    record.iterations = 1;
                    first = probe;
                }
            }
            if (count != remembered) {
                forget_count(*memory, key);
            }
        }
        while (seconds < settings.limits.min_time && count < INT32_MAX) {
            // Aim past the target so that one more run usually suffices.
            double next =
                seconds > 0 ? count * settings.limits.min_time * 1.5 / seconds : count * 10.0;
            next = std::clamp(next, count * 2.0, count * 100.0);
            count = static_cast<std::int32_t>(std::min<double>(round_count(next), INT32_MAX));
            record.iterations = count;
            first = attempt(workspace, network, program, settings, count, record);
            if (!first.ok) {
                return record;
            }
            seconds = first.report.seconds;
        }
    }
    if (!first.ok || !consistent(record.sum, per_iteration, first.report, count, record)) {
        return record;
    }
    record.iterations = count;
    add_sample(record, first.sample);
    record.outcome = Outcome::ok;
    if (!key.empty()) {
        remember_count(*memory, key, count);
    }
    return record;
}

}  // namespace

RunRecord run_program(const Workspace& workspace, const std::vector<Network>& networks,
                      std::size_t index, const ProgramInfo& program, const RunSettings& settings) {
    RunRecord record = calibrate_program(workspace, networks, index, program, settings);
    while (record.outcome == Outcome::ok && wants_another_sample(record, settings)) {
        take_sample(workspace, networks, program, settings, record);
    }
    return record;
}

void take_sample(const Workspace& workspace, const std::vector<Network>& networks,
                 const ProgramInfo& program, const RunSettings& settings, RunRecord& record) {
    const std::uint32_t per_iteration = record.work_per_iteration.value_or(0);
    const Attempt again =
        attempt(workspace, networks[record.network], program, settings, record.iterations, record);
    if (!again.ok ||
        !consistent(record.sum, per_iteration, again.report, record.iterations, record)) {
        record.samples.clear();
        return;
    }
    add_sample(record, again.sample);
}

namespace {

// Rounds of samples over every cell still wanting one, each round in a shuffled order, until
// no cell wants another or an interrupt comes. `where` names the networks in the progress lines.
void sample_rounds(const Workspace& workspace, const std::vector<Network>& networks,
                   const RunSettings& settings, std::vector<RunRecord>& records,
                   stats::SplitMix64& order, const std::string& where, std::ostream& progress) {
    for (int round = 1; !interrupt_requested(); ++round) {
        std::vector<bool> wants;
        for (std::size_t r = 0; r < records.size(); ++r) {
            wants.push_back(records[r].outcome == Outcome::ok &&
                            wants_another_sample(records[r], settings));
        }
        const std::vector<int> cells = stats::next_round(wants, order);
        if (cells.empty()) {
            break;
        }
        progress << "round " << round + 1 << where << ": " << cells.size()
                 << (cells.size() == 1 ? " cell" : " cells") << std::endl;
        for (const int cell : cells) {
            if (interrupt_requested()) {
                break;
            }
            RunRecord& record = records[static_cast<std::size_t>(cell)];
            take_sample(workspace, networks, program_info(settings.catalogue, record.program),
                        settings, record);
        }
    }
}

}  // namespace

std::vector<RunRecord> run_programs(const Workspace& workspace,
                                    const std::vector<Network>& networks,
                                    const std::vector<std::string>& programs,
                                    const RunSettings& settings, std::ostream& progress) {
    std::vector<RunRecord> records;
    CountMemory memory = load_counts(settings.counts_file);
    stats::SplitMix64 order{settings.order_seed};
    const std::size_t total = networks.size() * programs.size();
    std::size_t done = 0;
    for (std::size_t index = 0; index < networks.size() && !interrupt_requested(); ++index) {
        // The records keep the programs' order; the calibrations (each cell's first sample)
        // take a shuffled one.
        const std::size_t base = records.size();
        // What a skip rule reads: the records of the networks before this one, each with its
        // calibration at least.
        const std::vector<RunRecord> before = settings.skip ? records : std::vector<RunRecord>();
        std::vector<bool> present(programs.size(), false);
        records.resize(base + programs.size());
        for (const int at : stats::shuffled(static_cast<int>(programs.size()), order)) {
            if (interrupt_requested()) {
                break;
            }
            const std::string& program = programs[static_cast<std::size_t>(at)];
            RunRecord& slot = records[base + static_cast<std::size_t>(at)];
            present[static_cast<std::size_t>(at)] = true;
            ++done;
            if (settings.skip) {
                std::string why = settings.skip(before, networks, index, program);
                if (!why.empty()) {
                    slot.network = index;
                    slot.program = program;
                    slot.outcome = Outcome::skipped;
                    slot.message = std::move(why);
                    continue;
                }
            }
            progress << '[' << done << '/' << total << "] " << program << " on "
                     << printable(networks[index].label) << std::endl;
            slot = calibrate_with(workspace, networks, index,
                                  program_info(settings.catalogue, program), settings,
                                  settings.counts_file.empty() ? nullptr : &memory);
        }
        // An interrupt leaves slots never run: they are no records.
        for (std::size_t at = programs.size(); at-- > 0;) {
            if (!present[at]) {
                records.erase(records.begin() + static_cast<long>(base + at));
            }
        }
    }
    sample_rounds(workspace, networks, settings, records, order,
                  networks.size() == 1 ? " on " + printable(networks[0].label)
                                       : " over " + std::to_string(networks.size()) + " networks",
                  progress);
    if (!interrupt_requested()) {
        save_counts(memory);
    }
    return records;
}

void take_reference_sums(const Workspace& workspace, std::vector<Network>& networks,
                         const std::vector<RunRecord>& records, const RunSettings& settings,
                         std::ostream& progress) {
    RunSettings once = settings;
    once.limits.iterations = 1;
    once.memory_budget = 0;
    for (std::size_t index = 0; index < networks.size(); ++index) {
        const auto on_network = [&](bool (*pick)(const ProgramInfo&)) {
            return std::any_of(records.begin(), records.end(), [&](const RunRecord& record) {
                const ProgramInfo* info = find_program(settings.catalogue, record.program);
                return record.network == index && info != nullptr && pick(*info);
            });
        };
        const bool own = on_network([](const ProgramInfo& p) { return p.role == Role::own; });
        const bool search = on_network(
            [](const ProgramInfo& p) { return p.role == Role::program && !p.floyd_warshall; });
        if (!own || search || interrupt_requested()) {
            continue;
        }
        progress << "reference: spheap once on " << printable(networks[index].label) << std::endl;
        RunRecord record;
        const Attempt run =
            attempt(workspace, networks[index], program_info("spheap"), once, 1, record);
        if (run.ok) {
            networks[index].reference_sum = run.report.sum;
        }
    }
}

}  // namespace apsp::compare

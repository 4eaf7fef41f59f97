/*
 * Names the outcomes of a run and reads names back, fills each run record's summary from its
 * samples, and describes the machine a run happens on. The machine description comes from Linux's
 * /proc files, uname and gethostname, plus the compiler, build type, revision and version fixed at
 * build time. stolen_seconds_now returns the cumulative steal time of all processors, or -1 when
 * it cannot be read.
 */
#include "tools/compare/model/results.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "apsp_revision.h"  // the build's revision, written by tools/compare/revision.cmake

namespace apsp::compare {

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
    // Reached only for a value outside the enumerators, such as one cast from an integer; it gets
    // an empty name.
    return "";
}

// Tries each outcome's name in turn, so the match is exact and case-sensitive: "OK" throws.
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

void summarize_cells(std::vector<RunRecord>& records) {
    for (RunRecord& record : records) {
        // The summary is also told whether the run ended ok.
        record.summary =
            stats::summarize_cell(record.samples, record.iterations, record.outcome == Outcome::ok);
    }
}

namespace {

// Returns the text after the colon of the first matching line that has one, with leading spaces
// and tabs removed. A line with nothing after its colon is passed over. When no line qualifies or
// the file cannot be opened, the result is "unknown".
std::string processor_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // x86 says "model name", some ARM kernels "Processor" or only "CPU part".
        if (line.starts_with("model name") || line.starts_with("Processor")) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string model = line.substr(colon + 1);
                model.erase(0, model.find_first_not_of(" \t"));
                if (!model.empty()) {
                    return model;
                }
            }
        }
    }
    return "unknown";
}

}  // namespace

Machine this_machine() {
    Machine machine;
    machine.processor = processor_model();
    // Counts the processors online now, not those configured.
    machine.cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    utsname names{};
    if (uname(&names) == 0) {
        machine.kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;
    }
#if defined(__clang__)
    machine.compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    machine.compiler = "g++ " __VERSION__;
#endif
#ifdef APSP_BUILD_TYPE
    machine.build_type = APSP_BUILD_TYPE;
#endif
    machine.revision = APSP_REVISION;
    // Passing one byte less than the buffer keeps the last byte zero, so the name stays terminated
    // even if it is cut short.
    char host[256] = {};
    machine.host = gethostname(host, sizeof host - 1) == 0 ? host : "unknown";
    machine.version = APSP_VERSION;
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (line.starts_with("PRETTY_NAME=")) {
            // Twelve is the length of "PRETTY_NAME=". Quotes are stripped only when the same quote
            // closes the value. The loop does not stop, so a later PRETTY_NAME line wins.
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            machine.os_release = value;
        }
    }
    std::ifstream memory("/proc/meminfo");
    // MemTotal is given in KiB: 16384 becomes 16777216 bytes. Any other label has the rest of its
    // line skipped.
    for (std::string label; memory >> label;) {
        unsigned long long kib = 0;
        if (label == "MemTotal:" && memory >> kib) {
            machine.memory_bytes = static_cast<std::uint64_t>(kib) * 1024;
            break;
        }
        memory.ignore(1 << 20, '\n');
    }
    return machine;
}

std::string machine_text(const Machine& machine) {
    return machine.processor + ", " + std::to_string(machine.cores) + " logical cores";
}

double stolen_seconds_now() {
    std::ifstream stat("/proc/stat");
    std::string line;
    if (!std::getline(stat, line) || !line.starts_with("cpu ")) {
        return -1;
    }
    std::istringstream fields(line.substr(4));
    long long value = 0;
    long long steal = -1;
    // On the aggregate "cpu" line the eighth number (column 7) is steal time, in clock ticks. A
    // line with fewer numbers leaves steal at -1. At 100 ticks per second, 250 ticks give 2.5
    // seconds.
    for (int column = 0; column < 8 && fields >> value; ++column) {
        steal = column == 7 ? value : steal;
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return steal < 0 || ticks <= 0 ? -1 : static_cast<double>(steal) / static_cast<double>(ticks);
}

}  // namespace apsp::compare

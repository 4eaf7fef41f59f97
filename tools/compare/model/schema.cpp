/*
 * Converts a Results to the JSON document of schema.h and back. Writing goes top-down:
 * results_json assembles the machine, the run settings, the user's programs, the networks
 * (network_json) and one entry per record (record_json). It adds the summary's derived numbers
 * only to records whose outcome is ok. Reading mirrors this: results_from_json checks the format
 * and version, then reads the machine, the settings, the programs, the networks and finally the
 * runs. The networks must come before the runs, because each run's network_index is bounded by how
 * many networks were read. Every field helper throws std::runtime_error naming the key, and a
 * failing run's message is prefixed with its position and cell.
 */
#include "tools/compare/model/schema.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "tools/compare/model/catalogue.h"

namespace apsp::compare {

// Throws when `object` is not an object or lacks the key. The returned reference points into
// `object`, so it lives only as long as `object` does.
const Json& field(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        throw std::runtime_error(std::string("no field \"") + key + "\"");
    }
    return object.at(key);
}

// Only JSON integers pass, so 3.0 is refused although it is whole. The range is inclusive:
// "cores": 8 checked against 0..1048576 returns 8, while 2000000 throws "\"cores\" is 2000000,
// outside 0..1048576".
std::int64_t integer_field(const Json& object, const char* key, std::int64_t low,
                           std::int64_t high) {
    const Json& value = field(object, key);
    if (!value.is_number_integer()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not a whole number");
    }
    // Unsigned values above INT64_MAX read as negative through get<int64_t>.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
        throw std::runtime_error(std::string("\"") + key + "\" is out of range");
    }
    const std::int64_t number = value.get<std::int64_t>();
    if (number < low || number > high) {
        throw std::runtime_error(std::string("\"") + key + "\" is " + std::to_string(number) +
                                 ", outside " + std::to_string(low) + ".." + std::to_string(high));
    }
    return number;
}

namespace {

// Accepts integers and reals alike. NaN and infinities are refused before the inclusive range
// check, and unlike integer_field the message does not quote the offending value.
double checked_number(const Json& value, const char* key, double low, double high) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < low ||
        value.get<double>() > high) {
        throw std::runtime_error(std::string("\"") + key + "\" is not a number in range");
    }
    return value.get<double>();
}

}  // namespace

// Used for numbers inside an object; elements of a bare array go to checked_number directly, as
// the "seconds" list does.
double number_field(const Json& object, const char* key, double low, double high) {
    return checked_number(field(object, key), key, low, high);
}

std::string string_field(const Json& object, const char* key) {
    const Json& value = field(object, key);
    if (!value.is_string()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    }
    return value.get<std::string>();
}

bool bool_field(const Json& object, const char* key) {
    const Json& value = field(object, key);
    if (!value.is_boolean()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not true or false");
    }
    return value.get<bool>();
}

// ensure_ascii is false, so non-ASCII text stays UTF-8. The replace handler substitutes invalid
// bytes instead of throwing, so a bad label cannot stop the output.
std::string dump(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Writes version, os_release and memory_bytes on every call, so a file written by this code always
// passes the "version" gate in machine_from_json with all three present.
Json machine_json(const Machine& m) {
    return {{"processor", m.processor},
            {"cores", m.cores},
            {"kernel", m.kernel},
            {"compiler", m.compiler},
            {"build_type", m.build_type},
            {"revision", m.revision},
            {"host", m.host},
            {"version", m.version},
            {"os_release", m.os_release},
            {"memory_bytes", m.memory_bytes}};
}

// The three newer fields are read as a group: a file carrying "version" but lacking "os_release"
// or "memory_bytes" throws rather than reading partly.
Machine machine_from_json(const Json& object) {
    Machine m;
    m.processor = string_field(object, "processor");
    m.cores = static_cast<int>(integer_field(object, "cores", 0, 1 << 20));
    m.kernel = string_field(object, "kernel");
    m.compiler = string_field(object, "compiler");
    m.build_type = string_field(object, "build_type");
    m.revision = string_field(object, "revision");
    m.host = string_field(object, "host");
    // Recorded since the suite has a version; older files lack them.
    if (object.contains("version")) {
        m.version = string_field(object, "version");
        m.os_release = string_field(object, "os_release");
        // The integer_field bound caps the value at INT64_MAX, although the member is unsigned
        // 64-bit.
        m.memory_bytes = static_cast<std::uint64_t>(
            integer_field(object, "memory_bytes", 0, std::numeric_limits<std::int64_t>::max()));
    }
    return m;
}

// The facts are written flat beside the label. link and hash are not written, so they read back
// empty; an absent reference_sum is written as null.
Json network_json(const Network& network) {
    const NetworkFacts& f = network.facts;
    return {{"label", network.label},
            {"path", network.path},
            {"n", f.n},
            {"m", f.m},
            {"arc_lines", f.arc_lines},
            {"largest_weight", f.largest_weight},
            {"heavier_last_parallel", f.heavier_last_parallel},
            {"heavy_weight", f.heavy_weight},
            {"zero_weight_cycle", f.zero_weight_cycle},
            {"node0_transit", f.node0_transit},
            {"node_out_of_range", f.node_out_of_range},
            {"may_reach_inf", f.may_reach_inf},
            {"pairs_beyond_inf", f.pairs_beyond_inf},
            {"true_sum", f.true_sum},
            {"error", network.facts_error},
            {"reference_sum", network.reference_sum ? Json(*network.reference_sum) : Json()},
            {"family", network.family},
            {"size", network.size},
            {"instance", network.instance}};
}

// n, m, arc_lines and largest_weight accept any value of their type. The counts of parallel lines
// must be at least 0, while pairs_beyond_inf and true_sum allow -1, their "not searched" value.
Network network_from_json(const Json& object) {
    Network network;
    network.label = string_field(object, "label");
    network.path = string_field(object, "path");
    NetworkFacts& f = network.facts;
    f.n = static_cast<std::int32_t>(integer_field(object, "n", INT32_MIN, INT32_MAX));
    f.m = static_cast<std::int32_t>(integer_field(object, "m", INT32_MIN, INT32_MAX));
    f.arc_lines = integer_field(object, "arc_lines", INT64_MIN, INT64_MAX);
    f.largest_weight =
        static_cast<std::int32_t>(integer_field(object, "largest_weight", INT32_MIN, INT32_MAX));
    f.heavier_last_parallel = integer_field(object, "heavier_last_parallel", 0, INT64_MAX);
    f.heavy_weight = bool_field(object, "heavy_weight");
    f.zero_weight_cycle = bool_field(object, "zero_weight_cycle");
    f.node0_transit = bool_field(object, "node0_transit");
    f.node_out_of_range = bool_field(object, "node_out_of_range");
    f.may_reach_inf = bool_field(object, "may_reach_inf");
    f.pairs_beyond_inf = integer_field(object, "pairs_beyond_inf", -1, INT64_MAX);
    f.true_sum = integer_field(object, "true_sum", -1, INT64_MAX);
    network.facts_error = string_field(object, "error");
    // A missing key and a null both leave reference_sum empty; any other value must be an int32
    // integer.
    if (object.contains("reference_sum") && !object["reference_sum"].is_null()) {
        network.reference_sum =
            static_cast<std::int32_t>(integer_field(object, "reference_sum", INT32_MIN, INT32_MAX));
    }
    // Files from before a network carried its family read as named files.
    if (object.contains("family")) {
        network.family = string_field(object, "family");
        network.size = static_cast<std::int32_t>(integer_field(object, "size", 0, INT32_MAX));
        network.instance = string_field(object, "instance");
    }
    return network;
}

// The network's label, path, n and m are copied into each run for a reader's convenience; only
// network_index is read back. A record that is not ok carries no iterations, sum or samples.
Json record_json(const RunRecord& record, const Network& network) {
    Json run = {{"network", network.label},
                {"network_index", record.network},
                {"path", network.path},
                {"n", network.facts.n},
                {"m", network.facts.m},
                {"program", record.program},
                {"outcome", outcome_name(record.outcome)},
                {"message", record.message}};
    if (record.outcome == Outcome::ok) {
        run["iterations"] = record.iterations;
        run["sum"] = record.sum;
        run["work_per_iteration"] =
            record.work_per_iteration ? Json(*record.work_per_iteration) : Json();
        const stats::CellSummary& cell = record.summary;
        Json seconds = Json::array();
        Json per_iteration = Json::array();
        Json samples = Json::array();
        for (std::size_t i = 0; i < record.samples.size(); ++i) {
            const Sample& sample = record.samples[i];
            seconds.push_back(sample.seconds);
            // Derived, for a reader's convenience (not read back), from the cell's summary: a
            // reading below the clock's resolution has no value.
            per_iteration.push_back(i < cell.per_iteration.size() && cell.per_iteration[i]
                                        ? Json(*cell.per_iteration[i])
                                        : Json());
            Json entry = {{"seconds", sample.seconds},
                          {"child_seconds", sample.child_seconds},
                          {"wall_seconds", sample.wall_seconds},
                          {"peak_memory_bytes", sample.peak_bytes},
                          {"mark", i < cell.flags.size() ? cell.flags[i] : std::string()}};
            // A sample's "node" key appears only where sample_nodes reaches that index, so local
            // runs write none.
            if (i < record.sample_nodes.size()) {
                entry["node"] = record.sample_nodes[i];
            }
            samples.push_back(std::move(entry));
        }
        run["seconds"] = seconds;
        run["seconds_per_iteration"] = per_iteration;
        // The median and its interval, null for a cell below the clock's resolution.
        if (!record.samples.empty()) {
            run["median_seconds_per_iteration"] = cell.timing ? Json(cell.timing->median) : Json();
            run["interval_95"] =
                cell.timing ? Json::array({cell.timing->interval.low, cell.timing->interval.high})
                            : Json();
        }
        run["samples"] = samples;
        run["process_time"] = record.process_time;
    }
    run["agrees"] = record.agreement;
    run["unexplained"] = record.unexplained;
    return run;
}

// `networks` bounds network_index to 0..networks-1. With no networks that range is 0..-1, so every
// index is refused.
RunRecord record_from_json(const Json& run, std::size_t networks) {
    RunRecord record;
    record.network = static_cast<std::size_t>(
        integer_field(run, "network_index", 0, static_cast<std::int64_t>(networks) - 1));
    record.program = string_field(run, "program");
    // outcome_named signals with std::invalid_argument; converting it to std::runtime_error gives
    // it the same kind as every other field error.
    try {
        record.outcome = outcome_named(string_field(run, "outcome"));
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    record.message = string_field(run, "message");
    // Only an ok record reads timing and sum fields; any such fields on other outcomes are ignored
    // and keep their defaults.
    if (record.outcome == Outcome::ok) {
        record.iterations =
            static_cast<std::int32_t>(integer_field(run, "iterations", 1, INT32_MAX));
        record.sum = static_cast<std::int32_t>(integer_field(run, "sum", INT32_MIN, INT32_MAX));
        // field() throws when the key is absent; only an explicit null leaves work_per_iteration
        // empty.
        if (!field(run, "work_per_iteration").is_null()) {
            record.work_per_iteration =
                static_cast<std::uint32_t>(integer_field(run, "work_per_iteration", 0, UINT32_MAX));
        }
        // Each sample's seconds stand twice in the file, alone and with the operating
        // system's view: both must say the same (a file from before the samples held the
        // operating system's view has an empty "samples").
        const Json& seconds = field(run, "seconds");
        if (!seconds.is_array() || seconds.empty()) {
            throw std::runtime_error("\"seconds\" is not a list of times");
        }
        if (seconds.size() > samples_per_cell_bound) {
            throw std::runtime_error("\"seconds\" holds " + std::to_string(seconds.size()) +
                                     " samples, more than the " +
                                     std::to_string(samples_per_cell_bound) + " a cell may hold");
        }
        const Json& samples = field(run, "samples");
        if (!samples.is_array() || samples.size() > samples_per_cell_bound) {
            throw std::runtime_error("\"samples\" is not a list of at most " +
                                     std::to_string(samples_per_cell_bound) + " samples");
        }
        // An empty "samples" list is accepted for older files, and then child_seconds,
        // wall_seconds and peak_bytes keep Sample's defaults.
        if (!samples.empty() && samples.size() != seconds.size()) {
            throw std::runtime_error("\"seconds\" and \"samples\" hold different counts");
        }
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            Sample sample;
            sample.seconds = checked_number(seconds[i], "seconds", 0, 1e12);
            if (!samples.empty()) {
                // The writer puts the same double into both places, so an exact comparison holds
                // for an untouched file and catches any edit to only one of them.
                if (number_field(samples[i], "seconds", 0, 1e12) != sample.seconds) {
                    throw std::runtime_error("sample " + std::to_string(i + 1) +
                                             ": \"seconds\" and \"samples\" disagree");
                }
                // The lower bound of -1 lets the "not measured" negative values through.
                sample.child_seconds = number_field(samples[i], "child_seconds", -1, 1e12);
                sample.wall_seconds = number_field(samples[i], "wall_seconds", -1, 1e12);
                // Older files have no memory.
                if (samples[i].contains("peak_memory_bytes")) {
                    sample.peak_bytes = static_cast<std::int64_t>(
                        number_field(samples[i], "peak_memory_bytes", -1, 1e18));
                }
                // Where a campaign's sample was taken; older files do not say.
                if (samples[i].contains("node")) {
                    // Pads earlier samples that lack a node with empty strings, so sample_nodes[i]
                    // belongs to samples[i]. Example: only the third sample names a node; at i =
                    // 2, resize gives ["", ""] and the push makes three entries. Samples without a
                    // node after the last one that has a node leave the list shorter.
                    record.sample_nodes.resize(i, std::string());
                    record.sample_nodes.push_back(string_field(samples[i], "node"));
                }
            }
            record.samples.push_back(sample);
        }
        // An absent key reads as false; a present one must be a boolean.
        record.process_time = run.contains("process_time") && bool_field(run, "process_time");
    }
    // "agrees" and "unexplained" are required for every outcome, not only for ok.
    record.agreement = string_field(run, "agrees");
    record.unexplained = bool_field(run, "unexplained");
    return record;
}

// " (LABEL PROGRAM)": the cell a run is of, as far as its fields say.
std::string cell_named(const Json& run) {
    // This never throws, whatever shape the run has, because it labels error messages about runs
    // that may themselves be malformed: a missing or non-string field shows as "?".
    const auto text = [&run](const char* key) {
        return run.is_object() && run.contains(key) && run[key].is_string()
                   ? run[key].get<std::string>()
                   : std::string("?");
    };
    return " (" + text("network") + " " + text("program") + ")";
}

}  // namespace

// The input is written under the key "stdin". The executable's path, SHA-256 and size are written
// only when a path was recorded.
Json own_program_json(const OwnProgram& program) {
    Json json = {{"name", program.name},
                 {"command", program.command},
                 {"stdin", program.input},
                 {"kind", program.kind}};
    if (!program.executable.empty()) {
        json["executable"] = program.executable;
        json["executable_sha256"] = program.executable_sha256;
        json["executable_size"] = program.executable_size;
    }
    return json;
}

// Each record's network is looked up with at(), so a record indexing past the networks throws
// std::out_of_range. ordered_json keeps the keys in the order written here. campaign_lines and
// network_notes are not saved.
Json results_json(const Results& results) {
    Json networks = Json::array();
    for (const Network& network : results.networks) {
        networks.push_back(network_json(network));
    }
    Json runs = Json::array();
    Json programs = Json::array();
    for (const OwnProgram& program : results.own_programs) {
        programs.push_back(own_program_json(program));
    }
    for (const RunRecord& record : results.records) {
        runs.push_back(record_json(record, results.networks.at(record.network)));
    }
    Json document = {{"format", "apsp-compare results"},
                     {"version", 1},
                     {"title", results.title},
                     {"command", results.command},
                     {"date", results.date},
                     {"machine", machine_json(results.machine)},
                     {"run_seconds", results.run_seconds},
                     {"stolen_seconds", results.stolen_seconds},
                     {"sample_cap", results.sample_cap},
                     {"target_width", results.target_width},
                     {"programs", programs},
                     {"networks", networks},
                     {"runs", runs}};
    // Both keys are omitted when unknown or empty, which is what the reader's contains() checks
    // expect.
    if (results.order_seed) {
        document["order_seed"] = *results.order_seed;
    }
    if (!results.reference.empty()) {
        document["reference"] = results.reference;
    }
    return document;
}

std::string results_text(const Results& results) {
    return dump(results_json(results), 2) + "\n";
}

// The format check compares the JSON value with the string, so a missing "format" and a non-string
// "format" fail alike, with the same message.
Results results_from_json(const Json& document) {
    if (!document.is_object() || !document.contains("format") ||
        document["format"] != "apsp-compare results") {
        throw std::runtime_error("not a results file of apsp-compare (no \"format\" field)");
    }
    // Only version 1 is read; any other whole number is refused.
    if (integer_field(document, "version", 0, INT32_MAX) != 1) {
        throw std::runtime_error("results of an unknown version");
    }
    Results results;
    results.title = string_field(document, "title");
    results.command = string_field(document, "command");
    if (document.contains("reference")) {
        results.reference = string_field(document, "reference");
    }
    results.date = string_field(document, "date");
    results.machine = machine_from_json(field(document, "machine"));
    results.run_seconds = number_field(document, "run_seconds", 0, 1e12);
    results.stolen_seconds = number_field(document, "stolen_seconds", -1, 1e12);
    results.sample_cap = static_cast<int>(integer_field(document, "sample_cap", 0, 1000000));
    results.target_width = number_field(document, "target_width", 0, 1);
    if (document.contains("order_seed")) {
        const Json& seed = document["order_seed"];
        // A non-negative integer in a file parses as unsigned, but a value built in code may be
        // signed. Both are accepted when at least 0, and negatives and reals are refused.
        if (!seed.is_number_unsigned() &&
            !(seed.is_number_integer() && seed.get<std::int64_t>() >= 0)) {
            throw std::runtime_error("\"order_seed\" is not a whole number of at least 0");
        }
        results.order_seed = seed.get<std::uint64_t>();
    }
    // Optional for older files. Each program's error is prefixed with "\"programs\": " so the
    // message says where it came from.
    if (document.contains("programs")) {
        const Json& programs = document["programs"];
        if (!programs.is_array()) {
            throw std::runtime_error("\"programs\" is not a list");
        }
        for (const Json& program : programs) {
            try {
                results.own_programs.push_back(own_program_from_json(program));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(std::string("\"programs\": ") + e.what());
            }
        }
    }
    const Json& networks = field(document, "networks");
    const Json& runs = field(document, "runs");
    if (!networks.is_array() || !runs.is_array()) {
        throw std::runtime_error("\"networks\" and \"runs\" must be lists");
    }
    // Read before the runs: record_from_json needs the final count of networks to bound
    // network_index.
    for (const Json& network : networks) {
        results.networks.push_back(network_from_json(network));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        try {
            results.records.push_back(record_from_json(runs[i], results.networks.size()));
        } catch (const std::exception& e) {
            throw std::runtime_error("run " + std::to_string(i + 1) + cell_named(runs[i]) + ": " +
                                     e.what());
        }
    }
    return results;
}

// Only parse errors are wrapped here; results_from_json already throws std::runtime_error for
// field errors.
Results results_from_text(const std::string& text) {
    try {
        return results_from_json(Json::parse(text));
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("not a results file: ") + e.what());
    }
}

}  // namespace apsp::compare

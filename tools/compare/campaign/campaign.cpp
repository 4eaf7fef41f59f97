/*
 * Plans a benchmark campaign as a list of jobs, one JSON line each, runs one job of that list on a
 * node, and merges the result files of all jobs back into one table. plan_campaign and plan_blocks
 * build the jobs, job_line writes them, and job_list_from_text reads them back and checks them, so
 * the two formats must stay in step. adopt_job_list ties a results folder to one list, and run_job
 * writes each job's result as job-NNNNNN.json, stamped with the list's id. merge_results reads
 * every result once, groups the runs by network and program, and folds each group with
 * merge_repeats. judge_nodes then compares the nodes' speeds.
 */
#include "tools/compare/campaign/campaign.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/bounded_read.h"
#include "tools/compare/model/catalogue.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/stats/statistics.h"
#include "tools/compare/text.h"
#include "tools/gzip_input.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// ---- jobs ---------------------------------------------------------------------------------------

Json job_json(const Job& job) {
    // job_from_json reads back exactly the keys written here, so a key renamed or added here must
    // be handled there too.
    Json line = {{"job", job.index}, {"network", job.network}, {"label", job.source.label}};
    // A source is either a file or apsp-gen arguments, never both: empty gen_args means a file,
    // and the reader refuses a line with both keys or with neither.
    if (job.source.gen_args.empty()) {
        line["path"] = job.source.path;
    } else {
        line["generate"] = job.source.gen_args;
    }
    // The instance is written only beside a family, and the reader looks for it only when "family"
    // is present.
    if (!job.source.family.empty()) {
        line["family"] = job.source.family;
        line["instance"] = job.source.instance;
    }
    // A job of one program keeps the line it always had; a block names its programs and rounds.
    if (job.block) {
        line["programs"] = job.programs;
        line["rounds"] = job.rounds;
        if (!job.own.empty()) {
            Json own = Json::array();
            for (const OwnProgram& program : job.own) {
                own.push_back(own_program_json(program));
            }
            line["own_programs"] = own;
        }
    } else {
        line["program"] = job.programs.front();
        if (!job.own.empty()) {
            line["own_program"] = own_program_json(job.own.front());
        }
    }
    // "repeat" counts from 1 within "repeats", and the reader checks it against that range.
    line["repeat"] = job.repeat;
    line["repeats"] = job.repeats;
    line["iterations"] = job.limits.iterations;
    line["min_time"] = job.limits.min_time;
    line["timeout"] = job.limits.timeout;
    line["memory_limit_mib"] = job.limits.memory_limit_mib;
    return line;
}

// Linear search by name that returns the first match or nullptr; the pointer points into
// `programs` and stays valid only until that vector grows.
const OwnProgram* own_named(const std::vector<OwnProgram>& programs, const std::string& name) {
    const auto found = std::find_if(programs.begin(), programs.end(),
                                    [&](const OwnProgram& p) { return p.name == name; });
    return found != programs.end() ? &*found : nullptr;
}

// A user's program of a job line: its command must be the one its name has in the list
// (`listed`: the user's programs of the lines before, to which it is added).
OwnProgram own_of_line(const Json& object, const std::vector<std::string>& programs,
                       std::vector<OwnProgram>& listed) {
    OwnProgram own = own_program_from_json(object);
    if (std::find(programs.begin(), programs.end(), own.name) == programs.end()) {
        throw std::runtime_error("the command is that of " + own.name);
    }
    if (const OwnProgram* known = own_named(listed, own.name)) {
        if (*known != own) {
            throw std::runtime_error("program " + own.name + " has two commands in the list");
        }
    } else {
        listed.push_back(own);
    }
    return own;
}

// One line of a job list. A line may name a user's program that an earlier line brought in
// (`listed`): the job carries its command all the same.
Job job_from_json(const Json& line, std::vector<OwnProgram>& listed) {
    Job job;
    // Both indices are bounded to 0..INT32_MAX before the cast, so a negative or huge JSON number
    // is refused instead of wrapping.
    job.index = static_cast<std::size_t>(integer_field(line, "job", 0, INT32_MAX));
    job.network = static_cast<std::size_t>(integer_field(line, "network", 0, INT32_MAX));
    job.source.label = string_field(line, "label");
    if (line.contains("family")) {
        job.source.family = string_field(line, "family");
        job.source.instance = string_field(line, "instance");
    }
    // Comparing the two tests catches both faults at once: a line with both "path" and "generate",
    // and a line with neither.
    const bool has_path = line.contains("path");
    if (has_path == line.contains("generate")) {
        throw std::runtime_error("a job needs either \"path\" or \"generate\"");
    }
    if (has_path) {
        job.source.path = string_field(line, "path");
        if (job.source.path.empty()) {
            throw std::runtime_error("\"path\" is empty");
        }
    } else {
        // The arguments must form a non-empty array in which every entry is a string; a single
        // non-string entry refuses the whole line.
        const Json& args = field(line, "generate");
        if (!args.is_array() || args.empty()) {
            throw std::runtime_error("\"generate\" is not a list of apsp-gen arguments");
        }
        for (const Json& arg : args) {
            if (!arg.is_string()) {
                throw std::runtime_error("\"generate\" holds a value that is not a string");
            }
            job.source.gen_args.push_back(arg.get<std::string>());
        }
    }
    // The same either-or check as for the source: "programs" makes the job a block, and "program"
    // makes it a single run.
    job.block = line.contains("programs");
    if (job.block == line.contains("program")) {
        throw std::runtime_error("a job needs either \"program\" or \"programs\"");
    }
    if (job.block) {
        const Json& programs = field(line, "programs");
        // Names may not repeat in a block, because merge_results groups runs by network and
        // program name, and a name given twice would fold into one group.
        if (!programs.is_array() || programs.empty() || programs.size() > 10000) {
            throw std::runtime_error("\"programs\" is not a list of program names");
        }
        for (const Json& program : programs) {
            if (!program.is_string()) {
                throw std::runtime_error("\"programs\" holds a value that is not a name");
            }
            const std::string name = program.get<std::string>();
            if (std::find(job.programs.begin(), job.programs.end(), name) != job.programs.end()) {
                throw std::runtime_error("\"programs\" names " + printable(name) + " twice");
            }
            job.programs.push_back(name);
        }
        // Rounds are read only for a block, within 1..1000.
        job.rounds = static_cast<int>(integer_field(line, "rounds", 1, 1000));
        if (line.contains("own_programs")) {
            const Json& own = line["own_programs"];
            if (!own.is_array()) {
                throw std::runtime_error("\"own_programs\" is not a list");
            }
            for (const Json& program : own) {
                job.own.push_back(own_of_line(program, job.programs, listed));
            }
        }
    } else {
        job.programs = {string_field(line, "program")};
        if (line.contains("own_program")) {
            job.own.push_back(own_of_line(line["own_program"], job.programs, listed));
        }
    }
    // Each program name must resolve to a catalogue program, to a user's program on this line, or
    // to one an earlier line brought in. In the last case its command is copied into job.own, so
    // the job can still run by itself.
    for (const std::string& program : job.programs) {
        if (find_program(program) != nullptr || own_named(job.own, program) != nullptr) {
            continue;
        }
        const OwnProgram* earlier = own_named(listed, program);
        if (earlier == nullptr) {
            throw std::runtime_error("'" + program +
                                     "' is neither one of the nine programs nor a baseline");
        }
        job.own.push_back(*earlier);
    }
    // "repeats" is read first because it is the upper bound for "repeat".
    job.repeats = static_cast<int>(integer_field(line, "repeats", 1, 1000));
    job.repeat = static_cast<int>(integer_field(line, "repeat", 1, job.repeats));
    job.limits.iterations =
        static_cast<std::int32_t>(integer_field(line, "iterations", 0, INT32_MAX));
    // A timeout of 0 is allowed; job_time_limit reads a value of 0 or less as having no limit.
    job.limits.min_time = number_field(line, "min_time", 0.001, 3600);
    job.limits.timeout = number_field(line, "timeout", 0, 1e6);
    job.limits.memory_limit_mib = number_field(line, "memory_limit_mib", 0, 1e12);
    return job;
}

// All five fields must agree. The list reader uses this to refuse a network index whose jobs
// describe different sources.
bool same_source(const CampaignNetwork& a, const CampaignNetwork& b) {
    return a.label == b.label && a.path == b.path && a.gen_args == b.gen_args &&
           a.family == b.family && a.instance == b.instance;
}

// The shown "path" of a network: the file, or the command that writes it.
std::string source_text(const CampaignNetwork& source) {
    // A generated network has no file, so the table shows the command that gen_command builds from
    // its arguments.
    return source.gen_args.empty() ? source.path : gen_command(source.gen_args);
}

}  // namespace

namespace {

// Refuses a job on a damaged file now, not on the cluster, where it could only fail.
void check_network_files(const std::vector<CampaignNetwork>& networks) {
    // Only file sources are checked here; a generated network does not exist until run_job makes
    // it on the node.
    for (const CampaignNetwork& network : networks) {
        if (!network.path.empty()) {
            io::check_gzip_file(network.path);
        }
    }
}

// Fills the fields that every planned job shares; the callers then set repeat, repeats and, for
// blocks, block and rounds. Callers pass jobs.size() as the index, so indices run 0, 1, 2 and so
// on, which the list reader requires.
Job planned_job(std::size_t index, std::size_t network, const CampaignNetwork& source,
                const std::vector<std::string>& programs, const Catalogue& catalogue,
                const RunLimits& limits) {
    Job job;
    job.index = index;
    job.network = network;
    job.source = source;
    job.programs = programs;
    job.own = own_programs_among(catalogue, programs);
    job.limits = limits;
    return job;
}

}  // namespace

Cut cut_named(const std::string& name) {
    if (name == "block") {
        return Cut::block;
    }
    if (name == "program") {
        return Cut::program;
    }
    throw std::invalid_argument("no cut '" + printable(name) + "' (block, program)");
}

std::vector<Job> plan_campaign(const std::vector<CampaignNetwork>& networks,
                               const std::vector<std::string>& programs, const Catalogue& catalogue,
                               int repeats, const RunLimits& limits) {
    // Jobs are ordered by network, then program, then repeat. For example, 2 networks, 3 programs
    // and 2 repeats give 12 jobs: job 0 is network 0, first program, repeat 1, and job 1 is the
    // same pair at repeat 2.
    check_network_files(networks);
    std::vector<Job> jobs;
    for (std::size_t network = 0; network < networks.size(); ++network) {
        for (const std::string& program : programs) {
            for (int repeat = 1; repeat <= repeats; ++repeat) {
                Job job = planned_job(jobs.size(), network, networks[network], {program}, catalogue,
                                      limits);
                job.repeat = repeat;
                job.repeats = repeats;
                jobs.push_back(std::move(job));
            }
        }
    }
    return jobs;
}

std::vector<Job> plan_blocks(const std::vector<CampaignNetwork>& networks,
                             const std::vector<std::string>& programs, const Catalogue& catalogue,
                             int repeats, int rounds_per_job, const RunLimits& limits) {
    check_network_files(networks);
    // Rounds per job are clamped to 1..repeats. The block count is the quotient rounded up: 10
    // repeats at 4 rounds give (10+3)/4 = 3 blocks.
    rounds_per_job = std::clamp(rounds_per_job, 1, std::max(repeats, 1));
    const int blocks = (repeats + rounds_per_job - 1) / rounds_per_job;
    std::vector<Job> jobs;
    for (std::size_t network = 0; network < networks.size(); ++network) {
        for (int block = 1; block <= blocks; ++block) {
            Job job =
                planned_job(jobs.size(), network, networks[network], programs, catalogue, limits);
            job.block = true;
            // The last block takes what is left: with 10 repeats at 4 rounds, the blocks run 4, 4
            // and 2 rounds.
            job.rounds = std::min(rounds_per_job, repeats - (block - 1) * rounds_per_job);
            // In a block plan, "repeat" is the block's number and "repeats" is the number of
            // blocks, not the number of rounds.
            job.repeat = block;
            job.repeats = blocks;
            jobs.push_back(std::move(job));
        }
    }
    return jobs;
}

// Gives, for example, "a block of 3 programs on road, 4 rounds, repeat 2 of 3", or "<program> on
// road, repeat 1 of 5" for a single run.
std::string job_text(const Job& job) {
    std::string what = printable(job.programs.front());
    if (job.block) {
        what = "a block of " + std::to_string(job.programs.size()) + " programs";
    }
    std::string text = what + " on " + printable(job.source.label);
    if (job.block) {
        text += ", " + std::to_string(job.rounds) + (job.rounds == 1 ? " round" : " rounds");
    }
    return text + ", repeat " + std::to_string(job.repeat) + " of " + std::to_string(job.repeats);
}

std::string job_line(const Job& job) {
    // The list reader parses one job per text line, so a job must be written without line breaks.
    return dump(job_json(job), -1);
}

std::string campaign_id(const std::string& text) {
    // Every result is stamped with this id, and result_from_text refuses one whose id differs, so
    // results match only the list text they were planned from.
    return hash_text({text}, false);
}

JobList job_list_from_text(const std::string& text) {
    JobList list;
    list.text = text;
    list.id = campaign_id(text);
    std::istringstream in(text);
    // The count includes blank lines, so an error names the line as it stands in the file.
    std::size_t number = 0;
    std::map<std::size_t, CampaignNetwork> sources;
    std::vector<OwnProgram> listed;  // the user's programs of the lines read so far
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        try {
            Job job = job_from_json(Json::parse(line), listed);
            // Jobs must come in index order from 0. merge_results and run_job rely on this when
            // they index by job.index.
            if (job.index != list.jobs.size()) {
                throw std::runtime_error("holds job " + std::to_string(job.index) + " where job " +
                                         std::to_string(list.jobs.size()) + " belongs");
            }
            // The first job that names a network fixes its source, and each later job of that
            // network must describe the same source.
            const auto [known, added] = sources.emplace(job.network, job.source);
            if (!added && !same_source(known->second, job.source)) {
                throw std::runtime_error("network " + std::to_string(job.network) +
                                         " differs from its earlier jobs");
            }
            list.jobs.push_back(std::move(job));
        } catch (const std::exception& e) {
            // Any error from the line, whether from JSON parsing or from a check above, is
            // reported with its line number.
            throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
        }
    }
    if (list.jobs.empty()) {
        throw std::runtime_error("the job list holds no jobs");
    }
    return list;
}

JobList read_job_list(const fs::path& file) {
    std::string text;
    try {
        // The read is bounded by job_list_bound, so an oversized or special file gives an error
        // instead of filling memory.
        text = io::read_bounded_file(file, job_list_bound);
    } catch (const io::UnreadableFile& e) {
        throw std::runtime_error("the job list: " + std::string(e.what()));
    }
    try {
        return job_list_from_text(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

fs::path job_list_in(const fs::path& results) {
    return results / "jobs.jsonl";
}

fs::path result_path(const fs::path& results, std::size_t index) {
    char name[32];
    // The index is zero-padded to six digits, so job 42 becomes job-000042.json; larger indices
    // just take more digits.
    std::snprintf(name, sizeof name, "job-%06zu.json", index);
    return results / name;
}

void adopt_job_list(const JobList& list, const fs::path& results) {
    std::error_code ec;
    // The error code is ignored because the is_directory test below decides; this also accepts a
    // folder that already exists.
    fs::create_directories(results, ec);
    if (!fs::is_directory(results)) {
        throw std::runtime_error("cannot create the results folder '" + results.string() + "'");
    }
    // The first list to arrive claims the folder, all at once: of two runs starting together
    // on a fresh folder, exactly one places its list and the other compares against it.
    const fs::path copy = job_list_in(results);
    // Returns true when this call placed the list; otherwise a list was already there, and it is
    // read back and compared byte for byte.
    if (io::create_file_atomically(copy, list.text)) {
        return;
    }
    std::string text;
    try {
        text = io::read_bounded_file(copy, job_list_bound);
    } catch (const io::UnreadableFile&) {
        text.clear();  // a FIFO or an oversized file is not this list either
    }
    if (text != list.text) {
        throw std::runtime_error("the results folder '" + results.string() +
                                 "' holds another job list; give each campaign a folder of "
                                 "its own");
    }
}

// Returns 0 for no limit. Example: a block of 3 programs with 4 rounds, timeout 100 and min_time 1
// with calibration (iterations 0) gives per_program = 5*100 + 31 = 531, and a total of 3*531 + 60
// = 1653 seconds.
double job_time_limit(const Job& job) {
    if (job.limits.timeout <= 0) {
        return 0;
    }
    // Calibration doubles the count at least each time, so it ends within 31 runs, each but
    // the last one below the chosen time.
    const double calibration = job.limits.iterations == 0 ? 31 * job.limits.min_time : 0;
    const double per_program = (1 + job.rounds) * job.limits.timeout + calibration;
    // A fixed 60 seconds is added to whatever the programs need.
    return static_cast<double>(job.programs.size()) * per_program + 60;
}

// ---- results ------------------------------------------------------------------------------------

namespace {

double memory_total_mib() {
    // Reads "key value unit" entries in turn. MemTotal is given in KiB, so dividing by 1024 gives
    // MiB. The result is -1 when the file cannot be read or lacks the key, and node_from_json
    // accepts -1 as its lowest value.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemTotal:") {
            return kib / 1024;
        }
    }
    return -1;
}

// A Slurm variable, when set and printable: it is written into the result as it stands.
std::string slurm_variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty string; a set one is cut to 200 characters before it is
    // made printable.
    return value == nullptr ? std::string() : printable(std::string(value).substr(0, 200));
}

Json node_json(const JobNode& node) {
    // node_from_json reads back these same keys; every field is a string except memory.
    return {{"name", node.name},
            {"slurm_job_id", node.slurm_job},
            {"slurm_array_job_id", node.slurm_array_job},
            {"slurm_array_task_id", node.slurm_array_task},
            {"slurm_restart_count", node.restarts},
            {"memory_mib", node.memory_mib}};
}

JobNode node_from_json(const Json& object) {
    if (!object.is_object()) {
        throw std::runtime_error("\"node\" is not an object");
    }
    JobNode node;
    node.name = string_field(object, "name");
    node.slurm_job = string_field(object, "slurm_job_id");
    node.slurm_array_job = string_field(object, "slurm_array_job_id");
    node.slurm_array_task = string_field(object, "slurm_array_task_id");
    node.restarts = string_field(object, "slurm_restart_count");
    node.memory_mib = number_field(object, "memory_mib", -1, 1e12);
    return node;
}

}  // namespace

// Outside Slurm, SLURMD_NODENAME is unset, so the node takes the machine's host name, and the
// Slurm fields stay empty.
JobNode this_node(const Machine& machine) {
    JobNode node;
    node.name = slurm_variable("SLURMD_NODENAME");
    if (node.name.empty()) {
        node.name = machine.host;
    }
    node.slurm_job = slurm_variable("SLURM_JOB_ID");
    node.slurm_array_job = slurm_variable("SLURM_ARRAY_JOB_ID");
    node.slurm_array_task = slurm_variable("SLURM_ARRAY_TASK_ID");
    node.restarts = slurm_variable("SLURM_RESTART_COUNT");
    node.memory_mib = memory_total_mib();
    return node;
}

// A result is a results document of one network and a record per program of the job, with
// the campaign, the job it answers and the node it ran on.
std::string result_text(const JobResult& result, const Job& job) {
    Results run;
    Network network;
    network.label = job.source.label;
    network.path = source_text(job.source);
    network.facts = result.facts;
    network.facts_error = result.facts_error;
    run.networks = {network};
    run.records = result.records;
    // A result file holds only this job's network, so every record points at network 0; the job's
    // own network index is kept in the "job" object.
    for (RunRecord& record : run.records) {
        record.network = 0;
    }
    run.machine = result.machine;
    run.date = result.date;
    run.title = "Job " + std::to_string(job.index);
    Json text = results_json(run);
    // The campaign id, the job and the node are added to the ordinary results document;
    // result_from_text checks the first two.
    text["campaign"] = result.campaign;
    text["job"] = job_json(job);
    text["node"] = node_json(result.node);
    return dump(text, 2) + "\n";
}

JobResult result_from_text(const std::string& text, const Job& job, const std::string& campaign) {
    // The document must carry this campaign's id and this job's index, and one record per program
    // of the job in the same order. The runtime_errors thrown here go through the Json::exception
    // handler unchanged; only JSON parse and type errors are rewrapped.
    try {
        const Json object = Json::parse(text);
        JobResult result;
        result.campaign = string_field(object, "campaign");
        if (result.campaign != campaign) {
            throw std::runtime_error("it belongs to another job list");
        }
        result.index =
            static_cast<std::size_t>(integer_field(field(object, "job"), "job", 0, INT32_MAX));
        if (result.index != job.index) {
            throw std::runtime_error("it is the result of job " + std::to_string(result.index));
        }
        Results run = results_from_json(object);
        if (run.networks.size() != 1 || run.records.size() != job.programs.size()) {
            throw std::runtime_error("it holds " + std::to_string(run.records.size()) + " runs");
        }
        for (std::size_t p = 0; p < job.programs.size(); ++p) {
            // Record p must be program p, which is why run_programs_of puts its records back in
            // the job's order.
            if (run.records[p].program != job.programs[p]) {
                throw std::runtime_error("it is a result of " + printable(run.records[p].program));
            }
        }
        result.records = run.records;
        result.facts = run.networks.front().facts;
        result.facts_error = run.networks.front().facts_error;
        result.machine = run.machine;
        result.date = run.date;
        // Results written before the node was recorded have none.
        if (object.contains("node")) {
            result.node = node_from_json(object["node"]);
        }
        return result;
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("not a result: ") + e.what());
    }
}

namespace {

const char* const stopped_message = "stopped by a signal (cancelled, or out of time)";

// Writes the apsp-gen network of `source` into the workspace; on failure fills the record.
std::optional<fs::path> generate(const Workspace& workspace, const CampaignNetwork& source,
                                 const std::string& gen, RunRecord& record) {
    // The generated network always goes to generated.gr in the job's workspace. A generator
    // stopped by a signal counts as cancelled, and any other generator failure counts as failed.
    const fs::path file = workspace.root / "generated.gr";
    try {
        generate_network(gen, source.gen_args, file, workspace.root, source.label);
    } catch (const GeneratorError& e) {
        record.outcome = e.interrupted ? Outcome::cancelled : Outcome::failed;
        record.message = e.interrupted ? stopped_message : e.what();
        return std::nullopt;
    }
    return file;
}

// The job's programs run here: one alone, or a block interleaved round by round in a shuffled
// order drawn from the job's own seed, as a local run takes them.
std::vector<RunRecord> run_programs_of(const Workspace& workspace,
                                       const std::vector<Network>& networks, const Job& job,
                                       const std::string& campaign, RunSettings settings) {
    if (!job.block) {
        // A single-program job runs its one program on network 0, the only network prepared.
        return {run_program(workspace, networks, 0,
                            program_info(settings.catalogue, job.programs.front()), settings)};
    }
    // A block takes exactly one sample per round, so a block of 4 rounds yields 4 samples per
    // program.
    settings.sampling = stats::fixed_samples(job.rounds);
    // The campaign's hash and the job's index: a seed of its own for every job, the same
    // when the job runs again.
    std::uint64_t seed = 0;
    // Multiplicative hash over the bytes of the campaign id, then XORed with the job index times a
    // constant. Different jobs get different shuffles, and a rerun of the same job repeats its
    // order.
    for (const char c : campaign) {
        seed = seed * 1099511628211u + static_cast<unsigned char>(c);
    }
    settings.order_seed = seed ^ (job.index * 0x9E3779B97F4A7C15u);
    // The run's progress output goes into this stream, which is then dropped.
    std::ostringstream progress;  // a job's log holds its result, not its rounds
    std::vector<RunRecord> records =
        run_programs(workspace, networks, job.programs, settings, progress);
    // An interrupt leaves programs never started, or with fewer samples than the job's rounds:
    // the job as a whole is run again.
    std::vector<RunRecord> in_order;
    // Records are put back in the job's program order. A program with no record, or an ok record
    // with fewer samples than rounds, is marked interrupted, which run_job then turns into
    // cancelled.
    for (const std::string& program : job.programs) {
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const RunRecord& r) { return r.program == program; });
        RunRecord record;
        record.program = program;
        if (found != records.end()) {
            record = *found;
        }
        if (found == records.end() ||
            (record.outcome == Outcome::ok &&
             record.samples.size() < static_cast<std::size_t>(job.rounds))) {
            record.outcome = Outcome::interrupted;
        }
        in_order.push_back(std::move(record));
    }
    return in_order;
}

}  // namespace

void accept_job_program(const Job& job, const JobTools& tools) {
    // With --trust-job-commands, the commands in the list run as written.
    if (tools.listed_commands_trusted) {
        return;
    }
    // The catalogue's entry is what runs: a job line without "own_program" may name a
    // program an earlier line of the list brought in. A block checks each of its programs.
    const Catalogue catalogue = catalogue_with(job.own);
    // Only programs with the own role are checked. Each one needs an entry named on this command
    // line with the same name, command and input. The error says whether the name was known but
    // its command differed, or the name was absent.
    for (const std::string& program : job.programs) {
        const ProgramInfo& info = program_info(catalogue, program);
        if (info.role != Role::own) {
            continue;
        }
        const bool accepted =
            std::any_of(tools.named.begin(), tools.named.end(), [&](const OwnProgram& named) {
                return named.name == program && named.command == info.command &&
                       named.input == info.input;
            });
        if (accepted) {
            continue;
        }
        const bool known = std::any_of(tools.named.begin(), tools.named.end(),
                                       [&](const OwnProgram& p) { return p.name == program; });
        throw std::runtime_error(
            "job " + std::to_string(job.index) + " runs the command of program '" +
            printable(program) + "' from the job list" +
            (known ? ", which differs from the one named here" : "") +
            ": name it with --program or --program-file (or pass --trust-job-commands)");
    }
}

JobResult run_job(const JobList& list, std::size_t index, const fs::path& results,
                  const JobTools& tools) {
    // Order of steps: accept the commands, make or find the network, prepare it, run the programs,
    // then write the result. Each failure before the run becomes every program's outcome, so a
    // result file is still written.
    const Job& job = list.jobs.at(index);
    accept_job_program(job, tools);
    JobResult result;
    result.campaign = list.id;
    result.index = index;
    result.machine = this_machine();
    result.node = this_node(result.machine);
    // Filled by generate or by the prepare step, then copied to every program when the network
    // cannot be used.
    RunRecord failure;  // the network could not be made or read: every program's outcome

    Workspace workspace;
    // Starts as the listed path; for a generated network it is replaced by generate's file, or
    // left empty on failure.
    std::optional<fs::path> file = job.source.path;
    if (!job.source.gen_args.empty()) {
        file = generate(workspace, job.source, tools.gen, failure);
        if (!file) {
            result.facts_error = failure.message;
        }
    }
    std::vector<Network> networks;
    if (file) {
        // A file that cannot be read or unpacked is the job's failure, written as its result.
        try {
            networks.push_back(prepare_network(workspace, *file, job.source.label));
        } catch (const std::exception& e) {
            failure.outcome = Outcome::failed;
            failure.message = e.what();
            result.facts_error = e.what();
            // Clearing the file sends the job down the failure branch below.
            file.reset();
        }
    }
    if (file) {
        result.facts = networks[0].facts;
        result.facts_error = networks[0].facts_error;
        RunSettings settings;
        settings.bin_dir = tools.bin_dir;
        settings.catalogue = catalogue_with(job.own);
        settings.limits = job.limits;
        // Limits and budget come from the job line, so each node runs under the same limits the
        // list planned.
        settings.memory_budget = memory_budget(job.limits.memory_limit_mib);
        result.records = run_programs_of(workspace, networks, job, list.id, settings);
        for (RunRecord& record : result.records) {
            // The signal may reach the program first, which then ends of it before this
            // process sees its own: a run that did not finish under a stop request was
            // stopped.
            if (record.outcome == Outcome::interrupted ||
                (record.outcome != Outcome::ok && interrupt_requested())) {
                record.outcome = Outcome::cancelled;
                record.message = stopped_message;
                record.samples.clear();
            }
        }
    } else {
        for (const std::string& program : job.programs) {
            RunRecord record = failure;
            record.program = program;
            result.records.push_back(std::move(record));
        }
    }
    summarize_cells(result.records);  // the result file holds each record's summary
    result.date = utc_now();
    // Written atomically, so merge_results and unfinished_jobs never read a half-written result.
    io::write_file_atomically(result_path(results, index), result_text(result, job));
    return result;
}

namespace {

std::string record_text(const RunRecord& record) {
    // An ok run shows its sum and iteration count, and any other outcome shows its message.
    std::string text = outcome_name(record.outcome);
    if (record.outcome == Outcome::ok) {
        text += ", sum " + std::to_string(record.sum) + ", " + std::to_string(record.iterations) +
                " iterations";
    } else {
        text += ": " + printable(record.message);
    }
    return text;
}

}  // namespace

// A single run fits on one line. A block gives a header naming the node, then one indented line
// per program.
std::string job_result_text(const Job& job, const JobResult& result) {
    std::string text = "job " + std::to_string(job.index) + ": " + job_text(job);
    if (!job.block) {
        return text + ": " + record_text(result.records.front()) + "\n";
    }
    text += " on node " + printable(result.node.name) + ":\n";
    for (const RunRecord& record : result.records) {
        text += "  " + printable(record.program) + ": " + record_text(record) + "\n";
    }
    return text;
}

// Any cancelled or interrupted record gives 130 at once, the exit code shells use for an
// interrupt. Otherwise any failed record gives 1, and a job with no failures gives 0.
int job_exit_status(const JobResult& result) {
    int status = 0;
    for (const RunRecord& record : result.records) {
        if (record.outcome == Outcome::cancelled || record.outcome == Outcome::interrupted) {
            return 130;
        }
        status = record.outcome == Outcome::failed ? 1 : status;
    }
    return status;
}

// ---- merging ------------------------------------------------------------------------------------

namespace {

std::optional<JobResult> read_result(const fs::path& results, const Job& job,
                                     const std::string& campaign, std::string& problem) {
    const fs::path file = result_path(results, job.index);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link counts as present and is then judged by
    // reading it. A truly absent file is nullopt with `problem` left empty.
    if (!fs::exists(fs::symlink_status(file, ec))) {
        return std::nullopt;
    }
    std::string text;
    try {
        // A planted FIFO, a link to /dev/zero or a huge file is an unreadable result, not a
        // hang or a flood.
        text = io::read_bounded_file(file, job_result_bound);
    } catch (const io::UnreadableFile& e) {
        // Both kinds of unreadable result give nullopt with a reason in `problem`, and
        // merge_repeats quotes that reason when it reports the run as missing.
        problem = "unreadable result of job " + std::to_string(job.index) + " (" +
                  printable(e.what()) + ")";
        return std::nullopt;
    }
    try {
        return result_from_text(text, job, campaign);
    } catch (const std::exception& e) {
        problem = "unreadable result of job " + std::to_string(job.index) + " (" + e.what() + ")";
        return std::nullopt;
    }
}

std::string job_numbers(const std::vector<std::size_t>& jobs) {
    // Gives "job 3" for one index, or "jobs 1, 4, 7" for several.
    std::string text = jobs.size() == 1 ? "job " : "jobs ";
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(jobs[i]);
    }
    return text;
}

// One program's run in one job: the job, its result (if readable) and the program's place in
// the job.
struct Share {
    // All pointers point into merge_results' vectors (the list's jobs, the read results and the
    // problems), which must not change size while shares exist.
    const Job* job = nullptr;
    const std::optional<JobResult>* result = nullptr;
    std::size_t position = 0;
    const std::string* problem = nullptr;

    // nullptr when the job's result is absent or unreadable; `position` is this program's place in
    // that result's records.
    const RunRecord* record() const { return *result ? &(*result)->records[position] : nullptr; }
};

// The runs of one program on one network as one record: every job must have run it and agree
// with the others; otherwise the record shows the worst outcome among them.
RunRecord merge_repeats(const std::vector<Share>& shares) {
    RunRecord merged;
    merged.program = shares.front().job->programs[shares.front().position];
    // The first outcome in this list that any share has decides the merged record. For example,
    // with one repeat failed and another missing, the record is failed with "job 4: <message>",
    // using the first such share's message.
    const Outcome worst_first[] = {Outcome::failed,  Outcome::cancelled, Outcome::interrupted,
                                   Outcome::missing, Outcome::timeout,   Outcome::rejected,
                                   Outcome::skipped};
    for (const Outcome outcome : worst_first) {
        std::vector<std::size_t> with;
        std::string message;
        for (const Share& share : shares) {
            const RunRecord* run = share.record();
            // An unreadable or absent result counts as missing, and its message is the read
            // problem, which is empty for a file that was never written.
            const Outcome got = run != nullptr ? run->outcome : Outcome::missing;
            if (got == outcome) {
                with.push_back(share.job->index);
                if (message.empty()) {
                    message = run != nullptr ? run->message : *share.problem;
                }
            }
        }
        if (with.empty()) {
            continue;
        }
        merged.outcome = outcome;
        if (outcome == Outcome::missing) {
            // Gives, for example, "unreadable result of job 2 (...); no result for jobs 2, 5", or
            // only "no result for jobs 2, 5" when no reason was recorded.
            merged.message = (message.empty() ? "no result for " : message + "; no result for ") +
                             job_numbers(with);
        } else {
            // A program with one share keeps its message as it is, without job numbers.
            merged.message = shares.size() > 1 ? job_numbers(with) + ": " + message : message;
        }
        return merged;
    }
    // Every job ran it: same sum, same work; times in the first job's count.
    const RunRecord& first = *shares.front().record();
    const std::size_t first_job = shares.front().job->index;
    merged.iterations = first.iterations;
    merged.sum = first.sum;
    merged.work_per_iteration = first.work_per_iteration;
    for (const Share& share : shares) {
        const RunRecord& run = *share.record();
        const std::size_t job = share.job->index;
        // Every repeat must give the first repeat's sum and work per iteration; one mismatch fails
        // the whole cell and drops all samples. A work mismatch replaces the sum message.
        if (run.sum != first.sum || run.work_per_iteration != first.work_per_iteration) {
            merged.outcome = Outcome::failed;
            merged.message = "repeats disagree: job " + std::to_string(first_job) + " gave sum " +
                             std::to_string(first.sum) + ", job " + std::to_string(job) +
                             " gave sum " + std::to_string(run.sum);
            if (run.work_per_iteration != first.work_per_iteration) {
                merged.message = "repeats disagree: job " + std::to_string(first_job) +
                                 " and job " + std::to_string(job) +
                                 " differ in work per iteration";
            }
            merged.samples.clear();
            merged.sample_nodes.clear();
            return merged;
        }
        // The job's samples, in the first job's count, each with the node that took it.
        const double scale = static_cast<double>(first.iterations) / run.iterations;
        for (Sample sample : run.samples) {
            sample.seconds *= scale;
            sample.child_seconds = sample.child_seconds < 0 ? -1 : sample.child_seconds * scale;
            sample.wall_seconds = sample.wall_seconds < 0 ? -1 : sample.wall_seconds * scale;
            merged.samples.push_back(sample);
            // sample_nodes runs parallel to samples, one node name per sample, which judge_nodes
            // depends on.
            merged.sample_nodes.push_back((*share.result)->node.name);
        }
    }
    merged.outcome = Outcome::ok;
    return merged;
}

}  // namespace

MergedCampaign merge_results(const JobList& list, const fs::path& results) {
    MergedCampaign merged;
    // Every job's result, read once.
    std::vector<std::optional<JobResult>> read(list.jobs.size());
    std::vector<std::string> problems(list.jobs.size());
    for (const Job& job : list.jobs) {
        read[job.index] = read_result(results, job, list.id, problems[job.index]);
    }
    // Networks enter the table in the order their first job appears, whatever their campaign
    // index.
    std::map<std::size_t, std::size_t> position;  // a job's network: its place in the table
    std::vector<bool> facts_known;
    struct Group {
        std::size_t network = 0;
        std::vector<Share> shares;
    };
    std::vector<Group> groups;
    std::map<std::pair<std::size_t, std::string>, std::size_t> group_of;
    for (const Job& job : list.jobs) {
        const auto [at, added] = position.emplace(job.network, merged.networks.size());
        if (added) {
            Network network;
            network.label = job.source.label;
            network.path = source_text(job.source);
            // "no result" stays until some job's result brings the network's facts.
            network.facts_error = "no result";
            network.family = job.source.family;
            network.instance = job.source.instance;
            merged.networks.push_back(network);
            facts_known.push_back(false);
        }
        const std::size_t network = at->second;
        const std::optional<JobResult>& result = read[job.index];
        if (result) {
            ++merged.results;
            // Every readable result counts toward its processor and its node. The table's machine
            // is the first one with a processor name, and its date is the latest of the results.
            ++merged.processors[result->machine.processor];
            NodeShare& node = merged.nodes[result->node.name];
            ++node.jobs;
            node.processor = result->machine.processor;
            node.memory_mib = result->node.memory_mib;
            if (merged.machine.processor.empty()) {
                merged.machine = result->machine;
            }
            merged.date = std::max(merged.date, result->date);
            // The first result that read the network; one whose network could not be made
            // or read gives way to a later one that could.
            if (!facts_known[network] ||
                (!merged.networks[network].facts_error.empty() && result->facts_error.empty())) {
                merged.networks[network].facts = result->facts;
                merged.networks[network].facts_error = result->facts_error;
                // Only a network from a family gets a size, taken from the node count n in its
                // facts.
                if (!merged.networks[network].family.empty()) {
                    merged.networks[network].size = result->facts.n;
                }
                facts_known[network] = true;
            }
        }
        for (std::size_t p = 0; p < job.programs.size(); ++p) {
            // One group per pair of network and program, in the order first seen; a block
            // contributes to as many groups as it has programs.
            const auto [group, new_group] =
                group_of.emplace(std::make_pair(job.network, job.programs[p]), groups.size());
            if (new_group) {
                groups.push_back({network, {}});
            }
            // The pointers point into `list.jobs`, `read` and `problems`, none of which change
            // size from here until merge_repeats has run.
            groups[group->second].shares.push_back({&job, &result, p, &problems[job.index]});
        }
    }
    for (const Group& g : groups) {
        RunRecord record = merge_repeats(g.shares);
        record.network = g.network;
        merged.records.push_back(std::move(record));
    }
    // Node factors are worked out last because they need every merged cell's samples and node
    // names.
    judge_nodes(merged);
    return merged;
}

void judge_nodes(MergedCampaign& merged) {
    // For each cell with samples from at least two nodes, each node's median time is divided by
    // the cell's overall median, and a node's factor is the median of those ratios. Example: node
    // A at 1.0 and 1.0, node B at 2.0; the overall median of {1, 1, 2} is 1.0, so A's ratio is 1.0
    // and B's is 2.0.
    merged.mixed_cells = 0;
    std::map<std::string, std::vector<double>> ratios;  // node: its cells' ratios
    for (const RunRecord& record : merged.records) {
        // Only ok cells whose every sample carries its node are used.
        if (record.outcome != Outcome::ok || record.sample_nodes.size() != record.samples.size()) {
            continue;
        }
        std::map<std::string, std::vector<double>> by_node;
        std::vector<double> all;
        for (std::size_t i = 0; i < record.samples.size(); ++i) {
            // Samples of zero seconds are left out of the medians.
            if (record.samples[i].seconds > 0) {
                by_node[record.sample_nodes[i]].push_back(record.samples[i].seconds);
                all.push_back(record.samples[i].seconds);
            }
        }
        // The node set counts every sample, including zero ones, so a cell can count as mixed even
        // when fewer than two nodes are left with usable times.
        std::set<std::string> nodes(record.sample_nodes.begin(), record.sample_nodes.end());
        if (nodes.size() < 2) {
            continue;
        }
        ++merged.mixed_cells;
        if (by_node.size() < 2) {
            continue;  // times below the clock's step say nothing of the nodes
        }
        const double overall = stats::median(all);
        for (const auto& [node, seconds] : by_node) {
            ratios[node].push_back(stats::median(seconds) / overall);
        }
    }
    // Every node is reset first, so a node with no mixed cell ends with no factor and zero cells,
    // and the function can run again on the same table.
    for (auto& [name, node] : merged.nodes) {
        const auto found = ratios.find(name);
        node.factor.reset();
        node.cells = 0;
        if (found != ratios.end()) {
            node.factor = stats::median(found->second);
            node.cells = found->second.size();
        }
    }
}

std::vector<std::size_t> unfinished_jobs(const JobList& list, const fs::path& results) {
    // A job is unfinished when its result is absent, unreadable or from another list, or when any
    // of its programs was cancelled or interrupted. Failed runs count as finished.
    std::vector<std::size_t> unfinished;
    for (const Job& job : list.jobs) {
        std::string problem;
        const std::optional<JobResult> result = read_result(results, job, list.id, problem);
        const bool stopped =
            result && std::any_of(result->records.begin(), result->records.end(),
                                  [](const RunRecord& record) {
                                      return record.outcome == Outcome::cancelled ||
                                             record.outcome == Outcome::interrupted;
                                  });
        if (!result || stopped) {
            unfinished.push_back(job.index);
        }
    }
    return unfinished;
}

}  // namespace apsp::compare

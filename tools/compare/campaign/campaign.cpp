#include "tools/compare/campaign/campaign.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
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
#include "tools/compare/text.h"
#include "tools/gzip_input.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// ---- jobs ---------------------------------------------------------------------------------------

Json job_json(const Job& job) {
    Json line = {{"job", job.index}, {"network", job.network}, {"label", job.source.label}};
    if (job.source.gen_args.empty()) {
        line["path"] = job.source.path;
    } else {
        line["generate"] = job.source.gen_args;
    }
    if (!job.source.family.empty()) {
        line["family"] = job.source.family;
        line["instance"] = job.source.instance;
    }
    line["program"] = job.program;
    if (job.own) {
        line["own_program"] = own_program_json(*job.own);
    }
    line["repeat"] = job.repeat;
    line["repeats"] = job.repeats;
    line["iterations"] = job.limits.iterations;
    line["min_time"] = job.limits.min_time;
    line["timeout"] = job.limits.timeout;
    line["memory_limit_mib"] = job.limits.memory_limit_mib;
    return line;
}

Job job_from_json(const Json& line) {
    Job job;
    job.index = static_cast<std::size_t>(integer_field(line, "job", 0, INT32_MAX));
    job.network = static_cast<std::size_t>(integer_field(line, "network", 0, INT32_MAX));
    job.source.label = string_field(line, "label");
    if (line.contains("family")) {
        job.source.family = string_field(line, "family");
        job.source.instance = string_field(line, "instance");
    }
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
    job.program = string_field(line, "program");
    if (line.contains("own_program")) {
        job.own = own_program_from_json(line["own_program"]);
        if (job.own->name != job.program) {
            throw std::runtime_error("the command is that of " + job.own->name);
        }
        const std::vector<OwnProgram> known = own_programs_among({job.program});
        if (!known.empty() && known.front() != *job.own) {
            throw std::runtime_error("program " + job.program + " has two commands in the list");
        }
        remember_own_programs({*job.own});
    }
    try {
        program_info(job.program);
    } catch (const std::out_of_range& e) {
        throw std::runtime_error(e.what());
    }
    job.repeats = static_cast<int>(integer_field(line, "repeats", 1, 1000));
    job.repeat = static_cast<int>(integer_field(line, "repeat", 1, job.repeats));
    job.limits.iterations =
        static_cast<std::int32_t>(integer_field(line, "iterations", 0, INT32_MAX));
    job.limits.min_time = number_field(line, "min_time", 0.001, 3600);
    job.limits.timeout = number_field(line, "timeout", 0, 1e6);
    job.limits.memory_limit_mib = number_field(line, "memory_limit_mib", 0, 1e12);
    return job;
}

bool same_source(const CampaignNetwork& a, const CampaignNetwork& b) {
    return a.label == b.label && a.path == b.path && a.gen_args == b.gen_args &&
           a.family == b.family && a.instance == b.instance;
}

// The shown "path" of a network: the file, or the command that writes it.
std::string source_text(const CampaignNetwork& source) {
    return source.gen_args.empty() ? source.path : gen_command(source.gen_args);
}

}  // namespace

std::vector<Job> plan_campaign(const std::vector<CampaignNetwork>& networks,
                               const std::vector<std::string>& programs, int repeats,
                               const RunLimits& limits) {
    // A job on a damaged file could only fail: refuse it now, not on the cluster.
    for (const CampaignNetwork& network : networks) {
        if (!network.path.empty()) {
            io::check_gzip_file(network.path);
        }
    }
    std::vector<Job> jobs;
    for (std::size_t network = 0; network < networks.size(); ++network) {
        for (const std::string& program : programs) {
            for (int repeat = 1; repeat <= repeats; ++repeat) {
                Job job;
                job.index = jobs.size();
                job.network = network;
                job.source = networks[network];
                job.program = program;
                const std::vector<OwnProgram> own = own_programs_among({program});
                if (!own.empty()) {
                    job.own = own.front();
                }
                job.repeat = repeat;
                job.repeats = repeats;
                job.limits = limits;
                jobs.push_back(std::move(job));
            }
        }
    }
    return jobs;
}

std::string job_line(const Job& job) {
    return dump(job_json(job), -1);
}

std::string campaign_id(const std::string& text) {
    return hash_text({text}, false);
}

JobList job_list_from_text(const std::string& text) {
    JobList list;
    list.text = text;
    list.id = campaign_id(text);
    std::istringstream in(text);
    std::size_t number = 0;
    std::map<std::size_t, CampaignNetwork> sources;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        try {
            Job job = job_from_json(Json::parse(line));
            if (job.index != list.jobs.size()) {
                throw std::runtime_error("holds job " + std::to_string(job.index) + " where job " +
                                         std::to_string(list.jobs.size()) + " belongs");
            }
            const auto [known, added] = sources.emplace(job.network, job.source);
            if (!added && !same_source(known->second, job.source)) {
                throw std::runtime_error("network " + std::to_string(job.network) +
                                         " differs from its earlier jobs");
            }
            list.jobs.push_back(std::move(job));
        } catch (const std::exception& e) {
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
    std::snprintf(name, sizeof name, "job-%06zu.json", index);
    return results / name;
}

void adopt_job_list(const JobList& list, const fs::path& results) {
    std::error_code ec;
    fs::create_directories(results, ec);
    if (!fs::is_directory(results)) {
        throw std::runtime_error("cannot create the results folder '" + results.string() + "'");
    }
    // The first list to arrive claims the folder, all at once: of two runs starting together
    // on a fresh folder, exactly one places its list and the other compares against it.
    const fs::path copy = job_list_in(results);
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

double job_time_limit(const Job& job) {
    if (job.limits.timeout <= 0) {
        return 0;
    }
    // Calibration doubles the count at least each time, so it ends within 31 runs, each but
    // the last one below the chosen time.
    const double calibration = job.limits.iterations == 0 ? 31 * job.limits.min_time : 0;
    return 2 * job.limits.timeout + calibration + 60;
}

// ---- results
// -------------------------------------------------------------------------------------

// A result is a results document of one network and one record, with the campaign and the
// job it answers.
std::string result_text(const JobResult& result, const Job& job) {
    Results run;
    Network network;
    network.label = job.source.label;
    network.path = source_text(job.source);
    network.facts = result.facts;
    network.facts_error = result.facts_error;
    run.networks = {network};
    run.records = {result.record};
    run.records.front().network = 0;
    run.machine = result.machine;
    run.date = result.date;
    run.title = "Job " + std::to_string(job.index);
    Json text = results_json(run);
    text["campaign"] = result.campaign;
    text["job"] = job_json(job);
    return dump(text, 2) + "\n";
}

JobResult result_from_text(const std::string& text, const Job& job, const std::string& campaign) {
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
        if (run.networks.size() != 1 || run.records.size() != 1) {
            throw std::runtime_error("it holds " + std::to_string(run.records.size()) + " runs");
        }
        result.record = run.records.front();
        if (result.record.program != job.program) {
            throw std::runtime_error("it is a result of " + result.record.program);
        }
        result.facts = run.networks.front().facts;
        result.facts_error = run.networks.front().facts_error;
        result.machine = run.machine;
        result.date = run.date;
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

}  // namespace

void accept_job_program(const Job& job, const JobTools& tools) {
    // The catalogue's entry is what runs: a job line without "own_program" may name a
    // program an earlier line of the list brought in.
    const ProgramInfo& info = program_info(job.program);
    if (info.role != Role::own || tools.listed_commands_trusted) {
        return;
    }
    for (const OwnProgram& named : tools.named) {
        if (named.name == job.program && named.command == info.command &&
            named.input == info.input) {
            return;
        }
    }
    const bool known = std::any_of(tools.named.begin(), tools.named.end(),
                                   [&](const OwnProgram& p) { return p.name == job.program; });
    throw std::runtime_error(
        "job " + std::to_string(job.index) + " runs the command of program '" +
        printable(job.program) + "' from the job list" +
        (known ? ", which differs from the one named here" : "") +
        ": name it with --program or --program-file (or pass --trust-job-commands)");
}

JobResult run_job(const JobList& list, std::size_t index, const fs::path& results,
                  const JobTools& tools) {
    const Job& job = list.jobs.at(index);
    accept_job_program(job, tools);
    JobResult result;
    result.campaign = list.id;
    result.index = index;
    result.machine = this_machine();
    RunRecord& record = result.record;
    record.program = job.program;

    Workspace workspace;
    std::optional<fs::path> file = job.source.path;
    if (!job.source.gen_args.empty()) {
        file = generate(workspace, job.source, tools.gen, record);
        if (!file) {
            result.facts_error = record.message;
        }
    }
    std::vector<Network> networks;
    if (file) {
        // A file that cannot be read or unpacked is the job's failure, written as its result.
        try {
            networks.push_back(prepare_network(workspace, *file, job.source.label));
        } catch (const std::exception& e) {
            record.outcome = Outcome::failed;
            record.message = e.what();
            result.facts_error = e.what();
            file.reset();
        }
    }
    if (file) {
        result.facts = networks[0].facts;
        result.facts_error = networks[0].facts_error;
        RunSettings settings;
        settings.bin_dir = tools.bin_dir;
        settings.limits = job.limits;
        settings.memory_budget = memory_budget(job.limits.memory_limit_mib);
        record = run_program(workspace, networks, 0, program_info(job.program), settings);
        // The signal may reach the program first, which then ends of it before this process
        // sees its own: a run that did not finish under a stop request was stopped.
        if (record.outcome == Outcome::interrupted ||
            (record.outcome != Outcome::ok && interrupt_requested())) {
            record.outcome = Outcome::cancelled;
            record.message = stopped_message;
        }
    }
    std::vector<RunRecord> records = {record};
    summarize_cells(records);  // the result file holds the record's summary
    record = records.front();
    result.date = utc_now();
    io::write_file_atomically(result_path(results, index), result_text(result, job));
    return result;
}

// ---- merging ------------------------------------------------------------------------------------

namespace {

std::optional<JobResult> read_result(const fs::path& results, const Job& job,
                                     const std::string& campaign, std::string& problem) {
    const fs::path file = result_path(results, job.index);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        return std::nullopt;
    }
    std::string text;
    try {
        // A planted FIFO, a link to /dev/zero or a huge file is an unreadable result, not a
        // hang or a flood.
        text = io::read_bounded_file(file, job_result_bound);
    } catch (const io::UnreadableFile& e) {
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
    std::string text = jobs.size() == 1 ? "job " : "jobs ";
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(jobs[i]);
    }
    return text;
}

// The repeats of one program on one network as one record: every repeat must have run and
// agree with the others; otherwise the record shows the worst outcome among them.
RunRecord merge_repeats(const std::vector<const Job*>& jobs,
                        const std::vector<std::optional<JobResult>>& results,
                        const std::vector<std::string>& problems) {
    RunRecord merged;
    merged.program = jobs.front()->program;
    const Outcome worst_first[] = {Outcome::failed,  Outcome::cancelled, Outcome::interrupted,
                                   Outcome::missing, Outcome::timeout,   Outcome::rejected,
                                   Outcome::skipped};
    for (const Outcome outcome : worst_first) {
        std::vector<std::size_t> with;
        std::string message;
        for (std::size_t r = 0; r < jobs.size(); ++r) {
            const Outcome got = results[r] ? results[r]->record.outcome : Outcome::missing;
            if (got == outcome) {
                with.push_back(jobs[r]->index);
                if (message.empty()) {
                    message = results[r] ? results[r]->record.message : problems[r];
                }
            }
        }
        if (with.empty()) {
            continue;
        }
        merged.outcome = outcome;
        if (outcome == Outcome::missing) {
            merged.message = (message.empty() ? "no result for " : message + "; no result for ") +
                             job_numbers(with);
        } else {
            merged.message = jobs.size() > 1 ? job_numbers(with) + ": " + message : message;
        }
        return merged;
    }
    // Every repeat ran: same sum, same work; times in the first repeat's count.
    const RunRecord& first = results.front()->record;
    merged.iterations = first.iterations;
    merged.sum = first.sum;
    merged.work_per_iteration = first.work_per_iteration;
    for (std::size_t r = 0; r < jobs.size(); ++r) {
        const RunRecord& run = results[r]->record;
        if (run.sum != first.sum || run.work_per_iteration != first.work_per_iteration) {
            merged.outcome = Outcome::failed;
            merged.message = "repeats disagree: job " + std::to_string(jobs[0]->index) +
                             " gave sum " + std::to_string(first.sum) + ", job " +
                             std::to_string(jobs[r]->index) + " gave sum " +
                             std::to_string(run.sum);
            if (run.work_per_iteration != first.work_per_iteration) {
                merged.message = "repeats disagree: job " + std::to_string(jobs[0]->index) +
                                 " and job " + std::to_string(jobs[r]->index) +
                                 " differ in work per iteration";
            }
            merged.samples.clear();
            return merged;
        }
        // Each repeat's one sample, in the first repeat's count.
        const double scale = static_cast<double>(first.iterations) / run.iterations;
        Sample sample = run.samples.front();
        sample.seconds *= scale;
        sample.child_seconds = sample.child_seconds < 0 ? -1 : sample.child_seconds * scale;
        sample.wall_seconds = sample.wall_seconds < 0 ? -1 : sample.wall_seconds * scale;
        merged.samples.push_back(sample);
    }
    merged.outcome = Outcome::ok;
    return merged;
}

}  // namespace

MergedCampaign merge_results(const JobList& list, const fs::path& results) {
    MergedCampaign merged;
    std::map<std::size_t, std::size_t> position;  // a job's network: its place in the table
    std::vector<bool> facts_known;
    struct Group {
        std::size_t network = 0;
        std::vector<const Job*> jobs;
        std::vector<std::optional<JobResult>> results;
        std::vector<std::string> problems;
    };
    std::vector<Group> groups;
    std::map<std::pair<std::size_t, std::string>, std::size_t> group_of;
    for (const Job& job : list.jobs) {
        const auto [at, added] = position.emplace(job.network, merged.networks.size());
        if (added) {
            Network network;
            network.label = job.source.label;
            network.path = source_text(job.source);
            network.facts_error = "no result";
            network.family = job.source.family;
            network.instance = job.source.instance;
            merged.networks.push_back(network);
            facts_known.push_back(false);
        }
        const auto [group, new_group] =
            group_of.emplace(std::make_pair(job.network, job.program), groups.size());
        if (new_group) {
            groups.push_back({at->second, {}, {}, {}});
        }
        Group& g = groups[group->second];
        std::string problem;
        std::optional<JobResult> result = read_result(results, job, list.id, problem);
        if (result) {
            ++merged.results;
            ++merged.processors[result->machine.processor];
            if (merged.machine.processor.empty()) {
                merged.machine = result->machine;
            }
            merged.date = std::max(merged.date, result->date);
            // The first result that read the network; one whose network could not be made
            // or read gives way to a later one that could.
            if (!facts_known[g.network] ||
                (!merged.networks[g.network].facts_error.empty() && result->facts_error.empty())) {
                merged.networks[g.network].facts = result->facts;
                merged.networks[g.network].facts_error = result->facts_error;
                if (!merged.networks[g.network].family.empty()) {
                    merged.networks[g.network].size = result->facts.n;
                }
                facts_known[g.network] = true;
            }
        }
        g.jobs.push_back(&job);
        g.results.push_back(std::move(result));
        g.problems.push_back(problem);
    }
    for (const Group& g : groups) {
        RunRecord record = merge_repeats(g.jobs, g.results, g.problems);
        record.network = g.network;
        merged.records.push_back(std::move(record));
    }
    return merged;
}

std::vector<std::size_t> unfinished_jobs(const JobList& list, const fs::path& results) {
    std::vector<std::size_t> unfinished;
    for (const Job& job : list.jobs) {
        std::string problem;
        const std::optional<JobResult> result = read_result(results, job, list.id, problem);
        if (!result || result->record.outcome == Outcome::cancelled ||
            result->record.outcome == Outcome::interrupted) {
            unfinished.push_back(job.index);
        }
    }
    return unfinished;
}

}  // namespace apsp::compare

/*
 * Carries out the tool's modes. The running modes (compare_files, run_study, run_scaling) each
 * gather networks into a Results and then call run_all, which runs the programs, takes reference
 * sums and measures wall and steal time. finish_run then calls settle_results, which judges the
 * sums, summarizes the cells and fills in the machine and date. After that it checks --reference
 * and presents the tables and files. The saved modes read Results from a JSON file or a campaign
 * folder through load_saved or read_campaign and pass them through the same finish_run, or through
 * settle_results and build_diff for a diff. The status is 130 when interrupted, and otherwise
 * comes from the records or the diff's findings.
 */
#include "tools/compare/modes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "tools/bounded_read.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/judge/judge.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/present/diff.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/plots.h"
#include "tools/compare/present/table.h"
#include "tools/compare/present/views.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/skip_rules.h"
#include "tools/compare/source/generator.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/text.h"
#include "tools/file_digest.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// Which executable each own program's command ran: the file its first word resolves to (as
// the runner resolves it), with its SHA-256 and size, for the results file.
void record_executables(std::vector<OwnProgram>& programs) {
    // A program with an empty command, or whose first word resolves to nothing, is skipped: its
    // executable stays empty and its size 0.
    for (OwnProgram& program : programs) {
        const std::string found =
            program.command.empty() ? std::string() : find_executable(program.command.front());
        if (found.empty()) {
            continue;
        }
        std::error_code error;
        // canonical resolves symlinks. If that fails, the digest is taken of the path as found and
        // its absolute form is recorded.
        const fs::path resolved = fs::canonical(found, error);
        const io::FileDigest digest = io::file_digest(error ? fs::path(found) : resolved);
        program.executable = (error ? fs::absolute(found) : resolved).string();
        program.executable_sha256 = digest.sha256;
        program.executable_size = digest.size;
    }
}

// The runner over the results' networks, with the wall time and the host's steal time.
void run_all(const Workspace& workspace, Results& results, const std::vector<std::string>& programs,
             const RunSettings& settings, bool quiet, std::ostream& progress) {
    // The sink for a quiet run: progress written to it is discarded.
    std::ostringstream silent;
    // The sampling settings and the order seed are copied into the results so that the saved file
    // records how it was sampled.
    results.sample_cap = settings.sampling.max_samples;
    results.target_width = settings.sampling.target_half_width;
    results.order_seed = settings.order_seed;
    if (!quiet) {
        progress << "sample order: seed " << settings.order_seed << " (--order-seed "
                 << settings.order_seed << " repeats it)" << std::endl;
    }
    // Steal time is read before and after the run, and a negative reading at either end makes the
    // result -1 (unknown). Example: 120.5 before and 121.0 after gives 0.5 seconds.
    const double stolen_before = stolen_seconds_now();
    const auto started = std::chrono::steady_clock::now();
    // The measured wall time covers the program runs, the reference sums and the executable
    // digests.
    results.records =
        run_programs(workspace, results.networks, programs, settings, quiet ? silent : progress);
    take_reference_sums(workspace, results.networks, results.records, settings,
                        quiet ? silent : progress);
    // Only the user's programs named in `programs` are recorded, not the whole catalogue.
    results.own_programs = own_programs_among(settings.catalogue, programs);
    record_executables(results.own_programs);
    results.run_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double stolen_after = stolen_seconds_now();
    results.stolen_seconds =
        stolen_before >= 0 && stolen_after >= 0 ? stolen_after - stolen_before : -1;
}

}  // namespace

// Sums are judged before the cells are summarized, as summarize_cells expects. The machine and the
// date are filled in only when empty, so loaded results keep those they were made with, while a
// fresh run gets this machine and the current time.
void settle_results(Results& results) {
    judge_agreement(results.records, results.networks, catalogue_of(results));
    summarize_cells(results.records);
    if (results.machine.processor.empty()) {
        results.machine = this_machine();
    }
    if (results.date.empty()) {
        results.date = utc_now();
    }
}

// --reference must name a program found in the records. A presentation that reports failure, or an
// interrupt, gives 130; otherwise the records decide the status.
int finish_run(Results& results, const ResultOutputs& outputs, std::ostream& out,
               std::ostream& warnings) {
    settle_results(results);
    if (!outputs.reference.empty()) {
        const std::vector<std::string> ran = programs_of(results.records);
        if (std::find(ran.begin(), ran.end(), outputs.reference) == ran.end()) {
            throw std::runtime_error("--reference " + printable(outputs.reference) +
                                     ": no such program in the results");
        }
        results.reference = outputs.reference;
    }
    if (!present_results(out, warnings, results, outputs) || interrupt_requested()) {
        return 130;
    }
    return exit_status_for(results.records);
}

int compare_files(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& programs, const RunSettings& settings,
                  const ResultOutputs& outputs, bool quiet, std::ostream& out,
                  std::ostream& progress) {
    // All network files are resolved and the outputs checked before any network is prepared.
    const std::vector<fs::path> files = network_files(arguments);
    check_result_outputs(outputs);  // refuse an output before the runs, not after
    Workspace workspace;
    Results results;
    results.command = outputs.command;
    const std::vector<std::string> labels = network_labels(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        results.networks.push_back(prepare_network(workspace, files[i], labels[i]));
        const Network& network = results.networks.back();
        // A file the suite's reader rejected (facts_error set) is kept as a network with its
        // error. Only a file that was read but has no positive node count stops the comparison.
        if (network.facts_error.empty() && network.facts.n <= 0) {
            throw std::runtime_error("'" + printable(files[i].string()) +
                                     "' holds no network: no problem line with nodes");
        }
    }
    run_all(workspace, results, programs, settings, quiet, progress);
    return finish_run(results, outputs, out, progress);
}

int run_study(const Study& chosen, const RunSettings& settings,
              const std::vector<std::string>& programs, const NetworkCache& cache,
              const ResultOutputs& given, bool quiet, std::ostream& out, std::ostream& progress) {
    // A family whose data is not on this machine is left out, in one line.
    const StudyWithData present = with_present_data(chosen, cache.data_folder);
    if (!present.skipped.empty()) {
        progress << present.skipped << std::endl;
    }
    const Study& study = present.study;
    // The study forces the summary on, whatever was asked.
    ResultOutputs outputs = given;
    outputs.summary = true;
    check_result_outputs(outputs);  // fail before the study, not after
    std::ostringstream silent;
    std::ostream& talk = quiet ? silent : progress;
    // Held for the whole study, from the first generated network to the last run.
    const CacheHold hold(fs::absolute(cache.folder));
    Workspace workspace;
    Results results;
    results.title = "The " + study.name + " study";
    results.command = given.command;
    results.network_notes = network_notes(study);
    for (const StudyNetwork& network : study.networks) {
        // On an interrupt the remaining networks are not made; the runs go on over those prepared
        // so far.
        if (interrupt_requested()) {
            break;
        }
        fs::path file;
        try {
            file = cached_network(cache, network, talk);
        } catch (const GeneratorError& e) {
            // Only an interrupted generator is handled here; any other generator error propagates.
            if (!e.interrupted) {
                throw;
            }
            // apsp-gen was stopped and removed its temporary file; nothing ran yet: no table,
            // no output file touched.
            talk << "interrupted while making " << network.label << std::endl;
            return 130;
        }
        Network prepared = prepare_network(workspace, file, network.label);
        // The size is the prepared network's node count, not a size taken from the study's entry.
        prepared.family = family_of(network.label);
        prepared.size = prepared.facts.n;
        prepared.instance = instance_of(network);
        results.networks.push_back(std::move(prepared));
    }
    // Pads or trims the notes to one per prepared network, which matters when an interrupt left
    // networks out.
    results.network_notes.resize(results.networks.size());
    // A copy of the settings whose skip rule passes each cell to skip_by_estimate along with the
    // records so far and the timeout.
    RunSettings skipping = settings;
    const double timeout = settings.limits.timeout;
    skipping.skip = [timeout](const std::vector<RunRecord>& before,
                              const std::vector<Network>& networks, std::size_t network,
                              const std::string& program) {
        return skip_by_estimate(before, networks, network, program, timeout);
    };
    run_all(workspace, results, programs, skipping, quiet, progress);
    return finish_run(results, outputs, out, progress);
}

int run_scaling(const ScaleSettings& scale, RunSettings settings,
                const std::vector<std::string>& programs, const ResultOutputs& given, bool quiet,
                std::ostream& out, std::ostream& progress) {
    const std::vector<std::int32_t> sizes = scale_sizes(scale);
    if (sizes.empty()) {
        throw std::runtime_error("no sizes to study: check --min-n, --max-n and --steps");
    }
    ResultOutputs outputs = given;
    // A plot needs gnuplot, so it is looked up before any network is generated.
    if (!outputs.plot.file.empty() && find_executable(outputs.report.gnuplot).empty()) {
        // Say so before the study runs, not after.
        throw std::runtime_error("gnuplot ('" + printable(outputs.report.gnuplot) +
                                 "') was not found: install it (Debian or Ubuntu: apt-get "
                                 "install gnuplot-nox), pass --gnuplot PATH, or pass --no-plot");
    }
    if (!outputs.plot.file.empty()) {
        std::ostringstream title;
        title << "Processor seconds per iteration, " << scale.family << " networks";
        // Example: family random with degree 4 and maximum weight 1000 gives "Processor seconds
        // per iteration, random networks (4 arcs per node), weights 1..1000".
        if (scale.family == "random") {
            title << " (" << scale.degree << " arcs per node)";
        }
        title << ", weights 1.." << scale.max_weight;
        outputs.plot.series = scale.family;
        outputs.plot.title = title.str();
    }
    check_result_outputs(outputs);

    Workspace workspace;
    // create_directory without an error_code throws on failure, so a workspace that cannot take
    // the folder stops the study before anything runs.
    const fs::path generated = workspace.root / "generated";
    fs::create_directory(generated);
    Results results;
    results.title = "Scaling of " + scale.family + " networks";
    results.command = outputs.command;
    for (const std::int32_t size : sizes) {
        if (interrupt_requested()) {
            break;
        }
        // n is the node count scale_nodes derives from the step's size for the family, and it may
        // differ from `size`.
        const std::int64_t n = scale_nodes(scale.family, size);
        // Both sides of a power of two are flagged: n = 1023 and n = 1024 both warn.
        if (power_of_two(n) || power_of_two(n + 1)) {
            progress << "warning: n = " << n << " lies on a power of two; cache effects may "
                     << "distort its times\n";
        }
        // The file name doubles as the network's label, for example "random-n1024.gr".
        const std::string name = scale.family + "-n" + std::to_string(n) + ".gr";
        const fs::path file = generated / name;
        try {
            generate_network(scale.gen, scale_gen_args(scale, size), file, workspace.root, name);
        } catch (const GeneratorError& e) {
            if (!e.interrupted) {
                throw;
            }
            break;  // the table shows the sizes measured so far; the status is 130
        }
        results.networks.push_back(prepare_network(workspace, file, name));
        std::string note = "`";  // piece by piece: g++ 12 warns falsely (-Wrestrict) on "`" + s
        note += gen_command(scale_gen_args(scale, size));
        note += '`';
        results.network_notes.push_back(note);
    }
    // Unlike the study, the skip rule ignores the network index: skip_after_timeout decides from
    // the records before and the program.
    settings.skip = [](const std::vector<RunRecord>& before, const std::vector<Network>& networks,
                       std::size_t, const std::string& program) {
        return skip_after_timeout(before, networks, program);
    };
    run_all(workspace, results, programs, settings, quiet, progress);
    return finish_run(results, outputs, out, progress);
}

namespace {

// A campaign's results folder as one run: its list, its merged results, and those as Results.
struct Campaign {
    // The job list and its merge are kept beside the results, because print_merged later reports
    // the jobs, processors and nodes from them.
    JobList list;
    MergedCampaign merged;
    Results results;
};

Campaign read_campaign(const fs::path& folder) {
    // The job list's presence is what marks a folder as a campaign's results.
    if (!fs::exists(job_list_in(folder))) {
        throw std::runtime_error("'" + printable(folder.string()) +
                                 "' holds no jobs.jsonl: it is not the results folder of a "
                                 "campaign, or no job has started yet");
    }
    Campaign campaign;
    campaign.list = read_job_list(job_list_in(folder));
    campaign.merged = merge_results(campaign.list, folder);
    Results& results = campaign.results;
    results.title = "Campaign " + campaign.list.id;
    results.networks = campaign.merged.networks;
    results.records = campaign.merged.records;
    results.machine = campaign.merged.machine;
    results.date = campaign.merged.date;
    // The user's programs are collected from every job and deduplicated by OwnProgram's ==, which
    // compares name, command, input and kind but not the recorded executable.
    for (const Job& job : campaign.list.jobs) {
        for (const OwnProgram& own : job.own) {
            if (std::find(results.own_programs.begin(), results.own_programs.end(), own) ==
                results.own_programs.end()) {
                results.own_programs.push_back(own);
            }
        }
    }
    return campaign;
}

}  // namespace

namespace {

// The nodes the jobs ran on, when more than one: each with its jobs, memory and its times
// against the cells' medians, and how many cells mix nodes.
void add_node_lines(const MergedCampaign& merged, std::vector<std::string>& lines) {
    // With fewer than two nodes there is nothing to compare, so no line is added.
    if (merged.nodes.size() < 2) {
        return;
    }
    std::string line = "Nodes:";
    std::size_t shown = 0;
    for (const auto& [name, node] : merged.nodes) {
        line += (shown++ == 0 ? " " : "; ") + (name.empty() ? "(not recorded)" : name) + " (" +
                std::to_string(node.jobs) + (node.jobs == 1 ? " job" : " jobs");
        if (node.memory_mib > 0) {
            // The memory is shown in whole GiB: 16384 MiB shows as 16 GiB.
            line += ", " + std::to_string(std::llround(node.memory_mib / 1024)) + " GiB";
        }
        if (node.factor) {
            char factor[32];
            // The factor is shown to three decimals: 1.0423 prints as "x1.042".
            std::snprintf(factor, sizeof factor, "%.3f", *node.factor);
            line += ", times x" + std::string(factor) + " the cells' medians over " +
                    std::to_string(node.cells) + (node.cells == 1 ? " cell" : " cells");
        }
        line += ')';
    }
    lines.push_back(line + ".");
    // This line appears whenever there are two or more nodes, even when no cell mixes them.
    lines.push_back(std::to_string(merged.mixed_cells) + " of " +
                    std::to_string(merged.records.size()) +
                    " cells hold samples of more than one node" +
                    (merged.mixed_cells > 0 ? " (their spread includes the nodes')" : "") + ".");
}

// What a campaign's merge shows after the findings: the jobs with a result, the processors
// the results come from, and the nodes.
std::vector<std::string> campaign_lines(const JobList& list, const MergedCampaign& merged) {
    std::vector<std::string> lines;
    // The jobs still without a result, found by subtracting the jobs merged from the jobs listed.
    const std::size_t missing = list.jobs.size() - merged.results;
    std::string jobs = std::to_string(merged.results) + " of " + std::to_string(list.jobs.size()) +
                       " jobs have a result";
    if (missing > 0) {
        jobs +=
            "; " + std::to_string(missing) + " missing (apsp-compare submit --resume runs them)";
    }
    lines.push_back(jobs + ".");
    std::string processors;
    // More than one processor model brings a warning, exactly one a plain "Processor:" line, and
    // none leaves the line out.
    if (merged.processors.size() > 1) {
        processors = "WARNING: the results come from " + std::to_string(merged.processors.size()) +
                     " processor models, whose times do not compare:";
    } else if (merged.processors.size() == 1) {
        processors = "Processor:";
    }
    std::size_t shown = 0;
    for (const auto& [model, count] : merged.processors) {
        processors += (shown++ == 0 ? " " : "; ") + model + " (" + std::to_string(count) +
                      (count == 1 ? " job)" : " jobs)");
    }
    if (!merged.processors.empty()) {
        lines.push_back(processors);
    }
    add_node_lines(merged, lines);
    return lines;
}

}  // namespace

int print_merged(const fs::path& folder, const ResultOutputs& outputs, std::ostream& out) {
    Campaign campaign = read_campaign(folder);
    Results& results = campaign.results;
    results.campaign_lines = campaign_lines(campaign.list, campaign.merged);
    ResultOutputs to_show = outputs;
    to_show.summary = true;
    check_result_outputs(to_show);
    // Warnings go to the same stream as the output.
    const int status = finish_run(results, to_show, out, out);
    const bool missing = campaign.merged.results < campaign.list.jobs.size();
    // A clean status still becomes 1 while any job lacks a result; a nonzero status is kept as it
    // is.
    return status == 0 && missing ? 1 : status;
}

Results load_saved(const fs::path& saved) {
    std::error_code ec;
    if (fs::is_directory(saved, ec)) {
        return read_campaign(saved).results;
    }
    // The read is bounded by results_file_bound, 32 MiB.
    const std::string text = io::read_bounded_file(saved, results_file_bound);
    try {
        // A large file takes a while: a stop signal ends the reading.
        const Json::parser_callback_t stop_on_interrupt = [](int, Json::parse_event_t, Json&) {
            if (interrupt_requested()) {
                throw Interrupted();
            }
            return true;
        };
        return results_from_json(Json::parse(text, stop_on_interrupt));
    } catch (const Interrupted&) {
        // An interrupt passes through unchanged so that callers can answer 130; other errors are
        // prefixed with the file's name.
        throw;
    } catch (const Json::exception& e) {
        throw std::runtime_error(printable(saved.string()) + ": not a results file: " + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error(printable(saved.string()) + ": " + e.what());
    }
}

int diff_saved(const fs::path& old_run, const fs::path& new_run, const stats::DiffOptions& options,
               std::ostream& out, const ResultOutputs& outputs, std::ostream& warnings) {
    check_result_outputs(outputs);
    Results before;
    Results after;
    try {
        // An interrupt while either file is being read gives 130 before anything is shown.
        before = load_saved(old_run);
        after = load_saved(new_run);
    } catch (const Interrupted&) {
        return 130;
    }
    // Both sides are settled the way a shown run is, so their summaries come from the same
    // sampling statistics.
    settle_results(before);
    settle_results(after);
    // Whatever the stream already holds is flushed before the diff, which may take a while to
    // build.
    out.flush();
    const DiffFindings found =
        build_diff(before, after, old_run.string(), new_run.string(), options, outputs.command);
    if (found.interrupted) {
        return 130;
    }
    if (!present_diff(out, warnings, found.view, after, outputs)) {
        return 130;
    }
    // The status is 1 when any cell got slower, any entry in the view's differs, or a program as a
    // whole got slower; otherwise it is 0.
    return found.slower > 0 || !found.view.differs.empty() || found.program_slower ? 1 : 0;
}

Results merge_saved_results(const std::vector<Results>& runs, std::vector<std::string>& notes) {
    Results merged;
    merged.title = "Merged results of " + std::to_string(runs.size()) + " runs";
    std::map<std::string, int> labels;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Results& run = runs[r];
        if (r == 0) {
            // The first run's machine stands for the merge. Each later run on another processor
            // adds a note, but its records are still merged.
            merged.machine = run.machine;
        } else if (run.machine.processor != merged.machine.processor) {
            notes.push_back("run " + std::to_string(r + 1) + " was made on " +
                            printable(machine_text(run.machine)) + ", run 1 on " +
                            printable(machine_text(merged.machine)) +
                            ": their times do not compare");
        }
        // ISO 8601 UTC dates in one format order as text, so the text maximum is the latest run.
        merged.date = std::max(merged.date, run.date);
        // The wall times are summed. stolen_seconds, target_width and order_seed keep their
        // defaults: unknown, the default rule and none.
        merged.run_seconds += run.run_seconds;
        merged.sample_cap = std::max(merged.sample_cap, run.sample_cap);
        const std::size_t offset = merged.networks.size();
        for (Network network : run.networks) {
            // A repeated label gets a count: the second "road" becomes "road#2" and the third
            // "road#3".
            const int seen = ++labels[network.label];
            if (seen > 1) {
                network.label.push_back('#');
                network.label.append(std::to_string(seen));
            }
            merged.networks.push_back(std::move(network));
        }
        for (RunRecord record : run.records) {
            // Record indexes are shifted past the networks of earlier runs. Example: run 1 has 3
            // networks, so a record of run 2 pointing at index 1 now points at 4.
            record.network += offset;
            merged.records.push_back(std::move(record));
        }
        for (const OwnProgram& program : run.own_programs) {
            if (std::find(merged.own_programs.begin(), merged.own_programs.end(), program) ==
                merged.own_programs.end()) {
                merged.own_programs.push_back(program);
            }
        }
        // One note per network, left empty, since saved results carry no notes.
        merged.network_notes.resize(merged.networks.size());
    }
    return merged;
}

int show_saved_files(const std::vector<fs::path>& saved, const ResultOutputs& outputs,
                     std::ostream& out) {
    // A single path goes through show_saved, which also takes a campaign folder; with several
    // paths, load_saved reads each, and a folder among them is read as a campaign.
    if (saved.size() == 1) {
        return show_saved(saved.front(), outputs, out);
    }
    std::vector<Results> runs;
    for (const fs::path& file : saved) {
        try {
            runs.push_back(load_saved(file));
        } catch (const Interrupted&) {
            return 130;
        }
    }
    std::vector<std::string> notes;
    Results results = merge_saved_results(runs, notes);
    results.command = outputs.command;
    ResultOutputs shown = outputs;
    shown.summary = true;
    check_result_outputs(shown);
    const int status = finish_run(results, shown, out, out);
    // The notes about mismatched machines are printed after the tables, and they do not change the
    // status.
    for (const std::string& note : notes) {
        out << "WARNING: " << note << '\n';
    }
    return status;
}

int show_saved(const fs::path& saved, const ResultOutputs& outputs, std::ostream& out) {
    std::error_code ec;
    // A campaign folder shows its merge along with the lines about jobs and nodes; a file is shown
    // as a single run.
    if (fs::is_directory(saved, ec)) {
        return print_merged(saved, outputs, out);
    }
    Results results = load_saved(saved);
    ResultOutputs shown = outputs;
    shown.summary = true;
    check_result_outputs(shown);
    return finish_run(results, shown, out, out);
}

}  // namespace apsp::compare

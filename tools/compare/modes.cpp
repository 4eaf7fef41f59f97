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
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/plots.h"
#include "tools/compare/present/table.h"
#include "tools/compare/present/views.h"
#include "tools/compare/run/process.h"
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
    for (OwnProgram& program : programs) {
        const std::string found =
            program.command.empty() ? std::string() : find_executable(program.command.front());
        if (found.empty()) {
            continue;
        }
        std::error_code error;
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
    std::ostringstream silent;
    results.sample_cap = settings.sampling.max_samples;
    results.target_width = settings.sampling.target_half_width;
    results.order_seed = settings.order_seed;
    if (!quiet) {
        progress << "sample order: seed " << settings.order_seed << " (--order-seed "
                 << settings.order_seed << " repeats it)" << std::endl;
    }
    const double stolen_before = stolen_seconds_now();
    const auto started = std::chrono::steady_clock::now();
    results.records =
        run_programs(workspace, results.networks, programs, settings, quiet ? silent : progress);
    take_reference_sums(workspace, results.networks, results.records, settings,
                        quiet ? silent : progress);
    results.own_programs = own_programs_among(programs);
    record_executables(results.own_programs);
    results.run_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double stolen_after = stolen_seconds_now();
    results.stolen_seconds =
        stolen_before >= 0 && stolen_after >= 0 ? stolen_after - stolen_before : -1;
}

}  // namespace

void settle_results(Results& results) {
    judge_agreement(results.records, results.networks);
    summarize_cells(results.records);
    if (results.machine.processor.empty()) {
        results.machine = this_machine();
    }
    if (results.date.empty()) {
        results.date = utc_now();
    }
}

int finish_run(Results& results, const ResultOutputs& outputs, std::ostream& out,
               std::ostream& warnings) {
    settle_results(results);
    if (!present_results(out, warnings, results, outputs) || interrupt_requested()) {
        return 130;
    }
    return exit_status_for(results.records);
}

int compare_files(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& programs, const RunSettings& settings,
                  const ResultOutputs& outputs, bool quiet, std::ostream& out,
                  std::ostream& progress) {
    const std::vector<fs::path> files = network_files(arguments);
    check_result_outputs(outputs);  // refuse an output before the runs, not after
    Workspace workspace;
    Results results;
    results.command = outputs.command;
    const std::vector<std::string> labels = network_labels(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        results.networks.push_back(prepare_network(workspace, files[i], labels[i]));
        const Network& network = results.networks.back();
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
    ResultOutputs outputs = given;
    outputs.summary = true;
    check_result_outputs(outputs);  // fail before the study, not after
    std::ostringstream silent;
    std::ostream& talk = quiet ? silent : progress;
    const CacheHold hold(fs::absolute(cache.folder));
    Workspace workspace;
    Results results;
    results.title = "The " + study.name + " study";
    results.command = given.command;
    results.network_notes = network_notes(study);
    for (const StudyNetwork& network : study.networks) {
        if (interrupt_requested()) {
            break;
        }
        fs::path file;
        try {
            file = cached_network(cache, network, talk);
        } catch (const GeneratorError& e) {
            if (!e.interrupted) {
                throw;
            }
            // apsp-gen was stopped and removed its temporary file; nothing ran yet: no table,
            // no output file touched.
            talk << "interrupted while making " << network.label << std::endl;
            return 130;
        }
        Network prepared = prepare_network(workspace, file, network.label);
        prepared.family = network.family;
        prepared.size = prepared.facts.n;
        prepared.instance = instance_of(network);
        results.networks.push_back(std::move(prepared));
    }
    results.network_notes.resize(results.networks.size());
    run_all(workspace, results, programs, settings, quiet, progress);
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
    if (!outputs.plot.file.empty() && find_executable(outputs.report.gnuplot).empty()) {
        // Say so before the study runs, not after.
        throw std::runtime_error("gnuplot ('" + printable(outputs.report.gnuplot) +
                                 "') was not found: install it (Debian or Ubuntu: apt-get "
                                 "install gnuplot-nox), pass --gnuplot PATH, or pass --no-plot");
    }
    if (!outputs.plot.file.empty()) {
        std::ostringstream title;
        title << "Processor seconds per iteration, " << scale.family << " networks";
        if (scale.family == "random") {
            title << " (" << scale.degree << " arcs per node)";
        }
        title << ", weights 1.." << scale.max_weight;
        outputs.plot.series = scale.family;
        outputs.plot.title = title.str();
    }
    check_result_outputs(outputs);

    Workspace workspace;
    const fs::path generated = workspace.root / "generated";
    fs::create_directory(generated);
    Results results;
    results.title = "Scaling of " + scale.family + " networks";
    results.command = outputs.command;
    for (const std::int32_t size : sizes) {
        if (interrupt_requested()) {
            break;
        }
        const std::int64_t n = scale_nodes(scale.family, size);
        if (power_of_two(n) || power_of_two(n + 1)) {
            progress << "warning: n = " << n << " lies on a power of two; cache effects may "
                     << "distort its times\n";
        }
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
    // A program that timed out on a network is not run on the larger ones.
    settings.skip = [](const std::vector<RunRecord>& done, const std::vector<Network>& networks,
                       const std::string& program) -> std::string {
        for (const RunRecord& record : done) {
            if (record.program == program && record.outcome == Outcome::timeout) {
                return "timed out at n = " + std::to_string(networks[record.network].facts.n);
            }
        }
        return "";
    };
    run_all(workspace, results, programs, settings, quiet, progress);
    return finish_run(results, outputs, out, progress);
}

namespace {

// A campaign's results folder as one run: its list, its merged results, and those as Results.
struct Campaign {
    JobList list;
    MergedCampaign merged;
    Results results;
};

Campaign read_campaign(const fs::path& folder) {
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
    for (const Job& job : campaign.list.jobs) {
        if (job.own && std::find(results.own_programs.begin(), results.own_programs.end(),
                                 *job.own) == results.own_programs.end()) {
            results.own_programs.push_back(*job.own);
        }
    }
    return campaign;
}

}  // namespace

int print_merged(const fs::path& folder, const ResultOutputs& outputs, std::ostream& out) {
    Campaign campaign = read_campaign(folder);
    const JobList& list = campaign.list;
    const MergedCampaign& merged = campaign.merged;
    Results& results = campaign.results;
    ResultOutputs to_show = outputs;
    to_show.summary = true;
    check_result_outputs(to_show);
    const int status = finish_run(results, to_show, out, out);
    const std::size_t missing = list.jobs.size() - merged.results;
    out << '\n' << merged.results << " of " << list.jobs.size() << " jobs have a result";
    if (missing > 0) {
        out << "; " << missing << " missing (apsp-compare submit --resume runs them)";
    }
    out << ".\n";
    if (merged.processors.size() > 1) {
        out << "WARNING: the results come from " << merged.processors.size()
            << " processor models, whose times do not compare:";
    } else if (merged.processors.size() == 1) {
        out << "Processor:";
    }
    std::size_t shown = 0;
    for (const auto& [model, jobs] : merged.processors) {
        out << (shown++ == 0 ? " " : "; ") << printable(model) << " (" << jobs
            << (jobs == 1 ? " job)" : " jobs)");
    }
    if (!merged.processors.empty()) {
        out << '\n';
    }
    out.flush();
    return status == 0 && missing > 0 ? 1 : status;
}

Results load_saved(const fs::path& saved) {
    std::error_code ec;
    if (fs::is_directory(saved, ec)) {
        return read_campaign(saved).results;
    }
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
        throw;
    } catch (const Json::exception& e) {
        throw std::runtime_error(printable(saved.string()) + ": not a results file: " + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error(printable(saved.string()) + ": " + e.what());
    }
}

namespace {

std::string interval_text(const stats::Interval& interval) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%.3f-%.3f]", interval.low, interval.high);
    return buffer;
}

// The interval, and the coverage it attains where that falls short of the level asked.
std::string interval_text(const stats::Interval& interval, double coverage, double confidence) {
    std::string text = interval_text(interval);
    if (coverage < confidence - 1e-9) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " %.0f %%", coverage * 100);
        text += buffer;
    }
    return text;
}

}  // namespace

int diff_saved(const fs::path& old_run, const fs::path& new_run, const stats::DiffOptions& options,
               std::ostream& out, const ResultOutputs& outputs, std::ostream& warnings) {
    check_result_outputs(outputs);
    Results before;
    Results after;
    try {
        before = load_saved(old_run);
        after = load_saved(new_run);
    } catch (const Interrupted&) {
        return 130;
    }
    settle_results(before);
    settle_results(after);
    // Both runs must be of the same networks: the same labels with the same n and m.
    const auto shape = [](const Results& results) {
        std::vector<std::string> networks;
        for (const Network& network : results.networks) {
            networks.push_back(network.label + " " + std::to_string(network.facts.n) + " " +
                               std::to_string(network.facts.m));
        }
        std::sort(networks.begin(), networks.end());
        return networks;
    };
    if (shape(before) != shape(after)) {
        throw std::runtime_error(
            "the two runs are of different networks; diff compares runs of "
            "the same networks");
    }
    // Each side's cells by network and program: a cell twice in one run is refused, a cell
    // of one run only is listed.
    using CellKey = std::pair<std::string, std::string>;
    const auto cells_of = [](const Results& results, const fs::path& file) {
        std::map<CellKey, const RunRecord*> found;
        for (const RunRecord& record : results.records) {
            const CellKey key{results.networks[record.network].label, record.program};
            if (!found.emplace(key, &record).second) {
                throw std::runtime_error(printable(file.string()) + ": the cell " +
                                         printable(key.first) + " " + printable(key.second) +
                                         " appears twice");
            }
        }
        return found;
    };
    const std::map<CellKey, const RunRecord*> old_cells = cells_of(before, old_run);
    const std::map<CellKey, const RunRecord*> new_cells = cells_of(after, new_run);
    std::vector<std::string> only_old;
    std::vector<std::string> only_new;
    for (const auto& [key, record] : old_cells) {
        if (new_cells.count(key) == 0) {
            only_old.push_back(printable(key.first) + " " + printable(key.second));
        }
    }
    for (const auto& [key, record] : new_cells) {
        if (old_cells.count(key) == 0) {
            only_new.push_back(printable(key.first) + " " + printable(key.second));
        }
    }
    struct Cell {
        std::string network;
        std::string program;
        const RunRecord* old_record;
        const RunRecord* new_record;
    };
    std::vector<Cell> cells;
    std::vector<std::string> differences;
    std::vector<std::string> unjudged;
    std::size_t below_clock = 0;
    for (const RunRecord& record : after.records) {
        const std::string& label = after.networks[record.network].label;
        const auto old_cell = old_cells.find({label, record.program});
        if (old_cell == old_cells.end()) {
            continue;
        }
        const RunRecord* old_record = old_cell->second;
        const std::string cell = printable(label) + " " + printable(record.program);
        if (record.outcome != Outcome::ok || old_record->outcome != Outcome::ok) {
            unjudged.push_back(cell + ": " + outcome_name(old_record->outcome) + " before, " +
                               outcome_name(record.outcome) + " now");
            continue;
        }
        if (record.sum != old_record->sum ||
            record.work_per_iteration != old_record->work_per_iteration) {
            const auto work = [](const RunRecord& r) {
                return r.work_per_iteration ? std::to_string(*r.work_per_iteration) : "-";
            };
            differences.push_back(cell + ": sum " + std::to_string(old_record->sum) + " -> " +
                                  std::to_string(record.sum) + ", work per iteration " +
                                  work(*old_record) + " -> " + work(record));
            continue;
        }
        // A cell with a reading below the clock's step (stats::seconds_per_iteration) has no
        // median to compare.
        const auto measured = [](const RunRecord& r) { return r.summary.timing.has_value(); };
        if (!measured(record) || !measured(*old_record)) {
            const std::string where = !measured(*old_record) ? printable(old_run.string()) : "";
            const std::string also = !measured(record) ? printable(new_run.string()) : "";
            unjudged.push_back(cell + ": a sample below the clock's step in " + where +
                               (where.empty() || also.empty() ? "" : " and ") + also);
            ++below_clock;
            continue;
        }
        cells.push_back({label, record.program, old_record, &record});
    }
    if (interrupt_requested()) {
        return 130;
    }
    for (const std::string& cell : only_old) {
        unjudged.push_back(cell + ": only in " + printable(old_run.string()));
    }
    for (const std::string& cell : only_new) {
        unjudged.push_back(cell + ": only in " + printable(new_run.string()));
    }
    if (cells.empty() && differences.empty() && below_clock > 0 &&
        below_clock + only_old.size() + only_new.size() == unjudged.size()) {
        out.flush();
        throw std::runtime_error(
            "every cell that ran in both runs has a sample below the clock's step, so there is "
            "no time to compare: calibrate both runs with --min-time instead of a fixed "
            "--iterations");
    }
    if (cells.empty() && differences.empty()) {
        out.flush();
        throw std::runtime_error("the two runs have no cell that ran in both");
    }
    DiffView view;
    view.command = outputs.command;
    const auto run_text = [](const fs::path& path, const Results& results) {
        return printable(path.string()) + " (" + machine_text(results.machine) +
               (results.date.empty() ? "" : "; " + results.date) + ")";
    };
    view.old_run = run_text(old_run, before);
    view.new_run = run_text(new_run, after);
    view.differs = differences;
    view.unjudged = unjudged;
    int slower = 0;
    if (!cells.empty()) {
        std::vector<stats::SamplePair> pairs;
        for (const Cell& cell : cells) {
            pairs.push_back({stats::timed_values(cell.old_record->summary),
                             stats::timed_values(cell.new_record->summary),
                             static_cast<int>(cell.new_record->network)});
        }
        const stats::RunDiff diff = stats::diff_runs(pairs, options);
        // Twins apart in either run: the runs carry a bias the intervals do not see.
        std::vector<std::string> twins_apart;
        for (const auto& [run, results] : {std::pair{"old", &before}, std::pair{"new", &after}}) {
            for (const TwinCheck& twin : twin_checks(results->records)) {
                if (twin.apart) {
                    twins_apart.push_back(std::string("in the ") + run + " run, " +
                                          printable(twin_text(twin, results->networks)));
                }
            }
        }
        const std::string doubt = twins_apart.empty() ? "" : " (less certain)";
        Table& table = view.cells;
        table.align = "llrlrl";
        table.rows.push_back(
            {"network", "program", "new/old", "95 % interval", "against", "verdict"});
        int counts[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const stats::CellDiff& c = diff.cells[i];
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.3f", c.ratio);
            char reference[32];
            std::snprintf(reference, sizeof reference, "%.3f", c.reference);
            const bool changed =
                c.verdict == stats::Verdict::faster || c.verdict == stats::Verdict::slower;
            table.rows.push_back({cells[i].network, cells[i].program, ratio,
                                  interval_text(c.interval, c.coverage, options.confidence),
                                  reference,
                                  stats::verdict_name(c.verdict) + (changed ? doubt : "")});
            ++counts[static_cast<int>(c.verdict)];
        }
        slower = counts[static_cast<int>(stats::Verdict::slower)];
        const bool against_run = options.fallback == stats::Reference::run;
        char line[640];
        std::snprintf(line, sizeof line,
                      "%d faster, %d slower, %d same, %d too few samples of %zu cells; a verdict "
                      "needs an exact rank test at the family-wise level (%.4f, Bonferroni over "
                      "the cells) to exclude %s, a change of at least %.0f %% and at least %d "
                      "samples a side.",
                      counts[0], slower, counts[2], counts[3], cells.size(),
                      diff.cells[0].adjusted_confidence,
                      !options.network_factors ? (against_run ? "the run-wide factor" : "1")
                      : against_run
                          ? "the run-wide factor, or the network's where the machine moved on it"
                          : "1, or the network's factor where the machine moved on it",
                      options.threshold * 100, diff.samples_needed);
        view.notes.push_back(line);
        std::snprintf(line, sizeof line, "Run-wide factor (median of the cells' ratios): %.3f %s.",
                      diff.factor.factor, interval_text(diff.factor.interval).c_str());
        view.notes.push_back(line);
        for (const stats::GroupFactor& group : diff.groups) {
            if (group.moved) {
                std::snprintf(
                    line, sizeof line, "machine moved on %s by %.3f %s",
                    printable(after.networks[static_cast<std::size_t>(group.group)].label).c_str(),
                    group.factor.factor, interval_text(group.factor.interval).c_str());
                view.notes.push_back(line);
            }
        }
        if (diff.factor.moved_together) {
            view.notes.push_back(std::string("Every cell moved together: the machine was ") +
                                 (diff.factor.factor > 1 ? "slower" : "faster") +
                                 ", not the programs; --against-factor judges each cell against "
                                 "this factor.");
        }
        for (const std::string& twin : twins_apart) {
            view.notes.push_back("less certain: " + twin +
                                 "; the twins run the same computation, so their gap is a bias "
                                 "of that run that the intervals do not see");
        }
    }
    if (!present_diff(out, warnings, view, after, outputs)) {
        return 130;
    }
    return slower > 0 || !differences.empty() ? 1 : 0;
}

int show_saved(const fs::path& saved, const ResultOutputs& outputs, std::ostream& out) {
    std::error_code ec;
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

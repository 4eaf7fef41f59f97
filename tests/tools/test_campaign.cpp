// Campaigns: a job list run job by job and merged gives the local run's table; results that
// are missing, cancelled, broken or from another list never count; submit hands Slurm the
// right arrays (a fake sbatch stands in for it here; tests/cluster/ runs a real one).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/campaign/slurm.h"
#include "tools/compare/judge/judge.h"
#include "tools/compare/model/catalogue.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/exporters.h"
#include "tools/compare/present/format.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/present.h"
#include "tools/compare/present/views.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/report_parser.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;
using compare::CampaignNetwork;
using compare::family_of;
using compare::instance_of;
using compare::Job;
using compare::JobList;
using compare::Outcome;
using compare::RunRecord;
using compare::Study;
using compare::study_preset;
using compare::StudyNetwork;
using compare::with_instances;

// Parallel arcs: Floyd-Warshall keeps the heavier last line, a known difference.
const std::string parallel_network = "p sp 3 3\na 1 2 1\na 1 2 7\na 2 3 2\n";

// A job per program and repeat, or with `rounds_per_job` block jobs of that many rounds.
JobList job_list(const std::vector<CampaignNetwork>& networks,
                 const std::vector<std::string>& programs, int repeats, std::int32_t iterations = 2,
                 int rounds_per_job = 0) {
    // Only iterations and timeout are set here; both are written into each job's line, so two
    // lists that differ only in iterations are different lists, as the test of a results folder
    // relies on.
    compare::RunLimits settings;
    settings.iterations = iterations;
    settings.timeout = 120;  // only a hang reaches it
    std::string text;
    // With zero rounds per job, plan_campaign makes one job per network, program and repeat;
    // otherwise plan_blocks groups rounds into block jobs. For 3 networks, 4 programs and 2
    // repeats that gives 24 jobs, or 6 with one round per job, or 3 with two.
    const std::vector<Job> jobs =
        rounds_per_job == 0
            ? compare::plan_campaign(networks, programs, {}, repeats, settings)
            : compare::plan_blocks(networks, programs, {}, repeats, rounds_per_job, settings);
    // The planned jobs go through job_line and back through job_list_from_text, so the list is
    // parsed exactly as a jobs.jsonl file would be, and its text is what adopt_job_list later
    // stores.
    for (const Job& job : jobs) {
        text += compare::job_line(job) + "\n";
    }
    return compare::job_list_from_text(text);
}

// One set of tools shared by every in-process run_job call in this file.
const compare::JobTools tools{bin_dir, gen_exe, {}, false};

// The folder is adopted before any job runs so it is bound to this list; jobs then run one after
// another in index order, in this process.
void run_all(const JobList& list, const fs::path& results) {
    compare::adopt_job_list(list, results);
    for (const Job& job : list.jobs) {
        compare::run_job(list, job.index, results, tools);
    }
}

// Merges with default outputs into a string; the status, when asked for, is 0 when every job has a
// good result and 1 when some result is failed, missing or cancelled, as the tests below expect.
std::string merged_text(const fs::path& results, int* status = nullptr) {
    std::ostringstream out;
    const int got = compare::print_merged(results, {}, out);
    if (status != nullptr) {
        *status = got;
    }
    return out.str();
}

// Runs the same three networks and four programs once in this process and once as a campaign under
// three job cuts, and requires the merged records to match the local ones field by field.
TEST(Campaign, JobByJobAndMergedEqualsTheLocalRun) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    const auto parallel = dir.write("parallel.gr", parallel_network);
    const std::vector<std::string> programs = {"spheap", "spdial_trace", "fwa", "fwg"};
    // A file and a generated network, as a study's preset gives them.
    const std::vector<CampaignNetwork> networks = {
        {"chain.gr", chain.string(), {}},
        {"parallel.gr", parallel.string(), {}},
        {"random-12", "", {"random", "--nodes", "12", "--arcs", "40", "--seed", "3"}}};
    // The same comparison in one process.
    compare::Workspace workspace;
    // An empty file is written first only to get its path; the generator then overwrites it with
    // the same arguments the campaign's generated network uses, so both runs see the same graph.
    const auto generated = dir.write("random-12.gr", "");
    ASSERT_EQ(run_tool(gen_exe,
                       {"random", "--nodes", "12", "--arcs", "40", "--seed", "3", "-o",
                        generated.string()},
                       dir.path())
                  .exit_status,
              0);
    // The labels match the campaign networks' labels and order, so a record's network index means
    // the same network on both sides.
    std::vector<compare::Network> networks_here;
    for (const auto& [file, label] :
         {std::pair{chain, "chain.gr"}, {parallel, "parallel.gr"}, {generated, "random-12"}}) {
        networks_here.push_back(compare::prepare_network(workspace, file, label));
    }
    // These settings mirror job_list's: 2 iterations and 2 fixed samples, matching the campaign's
    // 2 repeats, which each add one sample.
    compare::RunSettings settings;
    settings.bin_dir = bin_dir;
    settings.limits.iterations = 2;
    settings.sampling = apsp::stats::fixed_samples(2);
    settings.limits.timeout = 120;
    std::vector<RunRecord> here;
    // Networks outside, programs inside: the merged records are compared by position, so they must
    // come out in this same order.
    for (std::size_t n = 0; n < networks_here.size(); ++n) {
        for (const std::string& program : programs) {
            here.push_back(compare::run_program(workspace, networks_here, n,
                                                compare::program_info(program), settings));
        }
    }
    // Agreement is judged after all records exist, on both sides, because it compares programs on
    // the same network.
    compare::judge_agreement(here, networks_here, {});

    // A job per program and repeat, a block per round, a block of both rounds: the same table.
    struct Cut {
        int rounds_per_job;
        std::size_t jobs;
    };
    // 3 networks × 4 programs × 2 repeats = 24 single jobs; one round per block gives one block
    // per network and round, 3 × 2 = 6; two rounds per block gives one per network, 3.
    for (const Cut cut : {Cut{0, 3 * 4 * 2}, Cut{1, 3 * 2}, Cut{2, 3}}) {
        SCOPED_TRACE("rounds per job " + std::to_string(cut.rounds_per_job));
        // Each cut plans a different list and a folder accepts only one list, so each cut gets its
        // own results folder.
        const fs::path results = dir.path() / ("results-" + std::to_string(cut.rounds_per_job));
        const JobList list = job_list(networks, programs, 2, 2, cut.rounds_per_job);
        ASSERT_EQ(list.jobs.size(), cut.jobs);
        run_all(list, results);
        const compare::MergedCampaign merged = compare::merge_results(list, results);
        // Every job wrote a result, so the count of results equals the number of jobs.
        EXPECT_EQ(merged.results, list.jobs.size());
        std::vector<RunRecord> records = merged.records;
        compare::judge_agreement(records, merged.networks, {});
        ASSERT_EQ(records.size(), here.size());
        for (std::size_t i = 0; i < here.size(); ++i) {
            SCOPED_TRACE(here[i].program + " on " + networks_here[here[i].network].label);
            EXPECT_EQ(records[i].network, here[i].network);
            EXPECT_EQ(records[i].program, here[i].program);
            EXPECT_EQ(records[i].outcome, here[i].outcome) << records[i].message;
            EXPECT_EQ(records[i].sum, here[i].sum);
            EXPECT_EQ(records[i].work_per_iteration, here[i].work_per_iteration);
            // Two repeats of each program give two samples, each with the node it ran on.
            EXPECT_EQ(records[i].iterations, 2);
            EXPECT_EQ(records[i].samples.size(), 2u);
            EXPECT_EQ(records[i].sample_nodes.size(), 2u);
            EXPECT_EQ(records[i].agreement, here[i].agreement);
            EXPECT_EQ(merged.networks[here[i].network].facts.m,
                      networks_here[here[i].network].facts.m);
        }
        // Record 6 is network 1 (parallel.gr) times 4 programs plus program 2, fwa, which differs
        // on the parallel arcs.
        EXPECT_TRUE(records[6].agreement.starts_with("no, known: parallel arcs"))
            << records[6].agreement;

        int status = -1;
        const std::string text = merged_text(results, &status);
        EXPECT_EQ(status, 0);
        const std::string count = std::to_string(cut.jobs);
        // The processor line follows the count directly; with a single node no Nodes line is
        // printed between them.
        EXPECT_NE(text.find(count + " of " + count + " jobs have a result.\nProcessor: "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Nodes:"), std::string::npos) << "one node here";
        // A generated network is shown by the generator command that makes it, not by a file path.
        EXPECT_EQ(merged.networks[2].path, "apsp-gen random --nodes 12 --arcs 40 --seed 3");
        if (cut.rounds_per_job == 2) {
            // The campaign's lines are a section of the findings: the reports show them too.
            compare::ResultOutputs outputs;
            // Only the two-round cut also writes the report folder, checking both the markdown and
            // the HTML report.
            outputs.report.folder = (dir.path() / "report").string();
            std::ostringstream shown;
            EXPECT_EQ(compare::print_merged(results, outputs, shown), 0);
            for (const char* file : {"report.md", "report.html"}) {
                EXPECT_NE(read_file(dir.path() / "report" / file)
                              .find(count + " of " + count + " jobs have a result."),
                          std::string::npos)
                    << file;
            }
        }
    }
}

// Every result says where it ran; merge keeps each sample's node, judges the nodes against
// each other, and reads results from before the node was recorded.
TEST(Campaign, TheNodeOfEveryJobIsRecordedAndMergedAsALevel) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    // One network, bf and fwg, 3 repeats of 2 iterations, one round per job: 3 block jobs, each
    // running both programs.
    const JobList list = job_list({{"chain.gr", chain.string(), {}}}, {"bf", "fwg"}, 3, 2, 1);
    const fs::path results = dir.path() / "results";
    compare::adopt_job_list(list, results);
    // Jobs 0 and 1 ran on n1, job 2 on n2 (as Slurm's variables tell a task).
    for (const Job& job : list.jobs) {
        // The variables are set before each run_job so its result records them: jobs 0 and 1 on
        // n1, job 2 on n2.
        setenv("SLURMD_NODENAME", job.index < 2 ? "n1" : "n2", 1);
        setenv("SLURM_ARRAY_JOB_ID", "4242", 1);
        const compare::JobResult result = compare::run_job(list, job.index, results, tools);
        EXPECT_EQ(result.node.name, job.index < 2 ? "n1" : "n2");
        EXPECT_EQ(result.node.slurm_array_job, "4242");
        EXPECT_GT(result.node.memory_mib, 0);
    }
    // Unset so later tests in this process do not inherit a node name.
    unsetenv("SLURMD_NODENAME");
    unsetenv("SLURM_ARRAY_JOB_ID");
    const compare::MergedCampaign merged = compare::merge_results(list, results);
    ASSERT_EQ(merged.records.size(), 2u);
    // The samples follow the repeats in order, so the third sample, from job 2, carries n2.
    EXPECT_EQ(merged.records[0].sample_nodes, (std::vector<std::string>{"n1", "n1", "n2"}));
    EXPECT_EQ(merged.nodes.size(), 2u);
    EXPECT_EQ(merged.nodes.at("n1").jobs, 2u);
    // Both cells, bf's and fwg's, hold samples from n1 and n2, so both count as mixed.
    EXPECT_EQ(merged.mixed_cells, 2u);
    const std::string text = merged_text(results);
    EXPECT_NE(text.find("Nodes: n1 (2 jobs, "), std::string::npos) << text;
    EXPECT_NE(text.find("2 of 2 cells hold samples of more than one node"), std::string::npos)
        << text;
    // The node of every sample in the CSV's last column and in the JSON's samples.
    compare::ResultOutputs outputs;
    outputs.files.csv = (dir.path() / "runs.csv").string();
    outputs.files.json = (dir.path() / "runs.json").string();
    std::ostringstream ignored;
    compare::print_merged(results, outputs, ignored);
    const std::vector<std::string> rows = lines_of(read_file(dir.path() / "runs.csv"));
    // One header row plus one row per sample: 2 programs × 3 samples = 7 rows; row 3 is the first
    // record's third sample, taken on n2.
    ASSERT_EQ(rows.size(), 1u + 2u * 3u);
    EXPECT_TRUE(rows[0].ends_with(",node")) << rows[0];
    EXPECT_TRUE(rows[3].ends_with(",n2")) << rows[3];
    const compare::Results saved = compare::load_saved(dir.path() / "runs.json");
    EXPECT_EQ(saved.records[1].sample_nodes, (std::vector<std::string>{"n1", "n1", "n2"}));

    // A result from before the node was recorded counts, of an unnamed node.
    std::string old = read_file(compare::result_path(results, 2));
    // Cuts the node member out of job 2's saved result: it erases from the comma before "node" up
    // to but not including the last character before the final brace, so the text stays a complete
    // object.
    old.erase(old.find(",\n  \"node\""), old.rfind('}') - old.find(",\n  \"node\"") - 1);
    // The path is relative to the temporary folder, so this overwrites job 2's result file.
    dir.write("results/job-000002.json", old);
    const compare::MergedCampaign older = compare::merge_results(list, results);
    EXPECT_EQ(older.results, 3u);
    EXPECT_EQ(older.records[0].outcome, Outcome::ok);
    // The old result is grouped under a node with an empty name rather than being dropped.
    EXPECT_EQ(older.nodes.count(""), 1u);
}

// A node's factor: the median over the cells it shares with another node of its median there
// against the cell's median.
TEST(Campaign, NodesAreJudgedByTheirMediansInTheCellsTheyShare) {
    // Built by hand so the factors can be worked out: cell 1's median is 1.1, a's median there 1.0
    // and b's 1.2; cell 2's median is 2.2 with a at 2.0 and b at 2.4, giving the same ratios 1/1.1
    // and 1.2/1.1.
    compare::MergedCampaign merged;
    // Each cell is a record whose i-th sample time pairs with the i-th node name.
    const auto cell = [](std::vector<double> seconds, std::vector<std::string> nodes) {
        RunRecord record;
        for (const double s : seconds) {
            compare::Sample sample;
            sample.seconds = s;
            record.samples.push_back(sample);
        }
        record.sample_nodes = std::move(nodes);
        return record;
    };
    merged.records = {cell({1.0, 1.0, 1.2, 1.2}, {"a", "a", "b", "b"}),
                      cell({2.0, 2.4}, {"a", "b"}), cell({5.0, 9.0}, {"a", "a"}),
                      cell({3.0}, {"c"})};
    // The nodes are entered with empty statistics; judge_nodes fills in their factors and cell
    // counts.
    merged.nodes = {{"a", {}}, {"b", {}}, {"c", {}}};
    compare::judge_nodes(merged);
    // Only cells 1 and 2 hold more than one node; cell 3 is a alone and cell 4 is c alone.
    EXPECT_EQ(merged.mixed_cells, 2u);
    ASSERT_TRUE(merged.nodes["a"].factor && merged.nodes["b"].factor);
    EXPECT_NEAR(*merged.nodes["a"].factor, 1.0 / 1.1, 1e-9);
    EXPECT_NEAR(*merged.nodes["b"].factor, 1.2 / 1.1, 1e-9);
    EXPECT_EQ(merged.nodes["b"].cells, 2u);
    EXPECT_FALSE(merged.nodes["c"].factor);  // shares no cell
}

TEST(Campaign, ANetworkThatCannotBeGeneratedFailsItsJobs) {
    TempDir dir;
    // Five nodes have room for 20 arcs, not 30.
    const JobList list =
        job_list({{"too-dense", "", {"random", "--nodes", "5", "--arcs", "30"}}}, {"bf"}, 1);
    // Generation fails inside run_job, which still writes a result for the job rather than
    // stopping the run.
    run_all(list, dir.path() / "results");
    const auto merged = compare::merge_results(list, dir.path() / "results");
    ASSERT_EQ(merged.records.size(), 1u);
    EXPECT_EQ(merged.records[0].outcome, Outcome::failed);
    EXPECT_TRUE(merged.records[0].message.starts_with("apsp-gen failed: "))
        << merged.records[0].message;
    int status = 0;
    const auto table = lines_of(merged_text(dir.path() / "results", &status));
    // A failed job makes the merge status 1.
    EXPECT_EQ(status, 1);
    // No network was made, so its size columns print as '?' in the table's third line.
    EXPECT_TRUE(table[2].starts_with("too-dense  ?  ?  bf")) << table[2];
}

// A folder with a result for every job but the ones a case spoils.
struct SpoiledFolder {
    // The folder owns the temporary directory, so the results vanish with it at the end of each
    // case.
    TempDir dir;
    JobList list;
    fs::path results;
    SpoiledFolder() {
        const auto chain = dir.write("chain.gr", chain_network);
        // One network, bf and pape, 2 repeats: jobs 0 and 1 are bf's repeats and jobs 2 and 3
        // pape's, so spoiling job 3 touches the second record only.
        list = job_list({{"chain.gr", chain.string(), {}}}, {"bf", "pape"}, 2);
        results = dir.path() / "results";
        run_all(list, results);
    }
    std::string result_of(std::size_t index) const {
        return read_file(compare::result_path(results, index));
    }
    // Writes through the temporary folder with a relative path, which works because the results
    // folder lies inside it.
    void replace(std::size_t index, const std::string& text) const {
        dir.write("results/" + compare::result_path(results, index).filename().string(), text);
    }
};

TEST(Campaign, ResultsThatAreMissingBrokenOrForeignNeverCount) {
    struct Case {
        const char* what;
        std::function<void(SpoiledFolder&)> spoil;
        Outcome shown;
        const char* message;
    };
    // Replaces the first occurrence of the marker in job 3's saved text; the ASSERT leaves only
    // this lambda, so a marker that is not found fails the case.
    auto edit = [](SpoiledFolder& f, std::size_t index, const std::string& from,
                   const std::string& to) {
        std::string text = f.result_of(index);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        f.replace(index, text.replace(at, from.size(), to));
    };
    // Each case spoils job 3's result one way and names the outcome and message merge must show
    // for pape; only cancelled is reported as cancelled, every other case as missing.
    const Case cases[] = {
        {"no file", [](SpoiledFolder& f) { fs::remove(compare::result_path(f.results, 3)); },
         Outcome::missing, "no result for job 3"},
        {"cut short", [](SpoiledFolder& f) { f.replace(3, f.result_of(3).substr(0, 200)); },
         Outcome::missing, "unreadable result of job 3"},
        {"another list",
         [&](SpoiledFolder& f) { edit(f, 3, "\"campaign\": \"", "\"campaign\": \"0"); },
         Outcome::missing, "another job list"},
        {"another job's", [](SpoiledFolder& f) { f.replace(3, f.result_of(2)); }, Outcome::missing,
         "it is the result of job 2"},
        {"a sum beyond 32 bits",
         [&](SpoiledFolder& f) { edit(f, 3, "\"sum\": ", "\"sum\": 99999999999"); },
         Outcome::missing, "\"sum\" is"},
        {"an unknown status",
         [&](SpoiledFolder& f) { edit(f, 3, "\"outcome\": \"ok\"", "\"outcome\": \"done\""); },
         Outcome::missing, "'done' is not an outcome"},
        {"cancelled",
         [&](SpoiledFolder& f) { edit(f, 3, "\"outcome\": \"ok\"", "\"outcome\": \"cancelled\""); },
         Outcome::cancelled, "job 3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpoiledFolder folder;
        c.spoil(folder);
        // A temporary file of a writer that was killed lies beside the results.
        folder.dir.write("results/.job-000003.json.vm.77.tmp", "{\"campaign\"");
        const auto merged = compare::merge_results(folder.list, folder.results);
        ASSERT_EQ(merged.records.size(), 2u);
        EXPECT_EQ(merged.records[0].outcome, Outcome::ok);
        EXPECT_EQ(merged.records[1].outcome, c.shown);
        EXPECT_NE(merged.records[1].message.find(c.message), std::string::npos)
            << merged.records[1].message;
        // However the result was spoiled, none of its samples may reach the record.
        EXPECT_TRUE(merged.records[1].samples.empty()) << "a partial result was counted";
        // A spoiled or cancelled result leaves job 3, and only job 3, to be run again.
        EXPECT_EQ(compare::unfinished_jobs(folder.list, folder.results),
                  std::vector<std::size_t>{3});
        int status = 0;
        const std::string text = merged_text(folder.results, &status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(c.shown == Outcome::missing ? "missing: " : "cancelled: "),
                  std::string::npos)
            << text;

        // Running the job again replaces the result whole.
        compare::run_job(folder.list, 3, folder.results, tools);
        EXPECT_TRUE(compare::unfinished_jobs(folder.list, folder.results).empty());
        EXPECT_EQ(compare::merge_results(folder.list, folder.results).records[1].outcome,
                  Outcome::ok);
    }
}

TEST(Campaign, RepeatsThatDisagreeFailAndMixedProcessorsAreFlagged) {
    SpoiledFolder folder;
    // Job 1 is bf's second repeat; its sum 10 becomes 12, and its processor name gains a prefix so
    // the folder now names two processor models.
    std::string text = folder.result_of(1);
    text.replace(text.find("\"sum\": 10"), 9, "\"sum\": 12");
    // The 14 replaced characters are the processor key and its opening quote; the original model
    // name follows the new prefix.
    text.replace(text.find("\"processor\": \""), 14, "\"processor\": \"Other CPU ");
    folder.replace(1, text);
    const auto merged = compare::merge_results(folder.list, folder.results);
    // bf's record fails because its two repeats gave different sums, while pape's stays
    // unaffected.
    EXPECT_EQ(merged.records[0].outcome, Outcome::failed);
    EXPECT_EQ(merged.records[0].message, "repeats disagree: job 0 gave sum 10, job 1 gave sum 12");
    EXPECT_EQ(merged.processors.size(), 2u);
    int status = 0;
    const std::string shown = merged_text(folder.results, &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(shown.find("WARNING: the results come from 2 processor models"), std::string::npos)
        << shown;
}

TEST(Campaign, JobListsAreCheckedLineByLine) {
    // A complete one-job line; each case below changes one piece of it to break exactly one rule.
    const std::string good =
        R"({"job":0,"network":0,"label":"a","path":"/a.gr","program":"bf","repeat":1,)"
        R"("repeats":1,"iterations":0,"min_time":0.1,"timeout":30,"memory_limit_mib":0})";
    // Replaces only the first occurrence, so each case changes one field.
    auto with = [&good](const std::string& from, const std::string& to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    const std::string second_job = with("\"job\":0", "\"job\":1");
    // Job 2 naming network 0 with another file, used as the third line after jobs 0 and 1.
    const std::string other_file =
        with("\"job\":0", "\"job\":2")
            .replace(with("\"job\":0", "\"job\":2").find("/a.gr"), 5, "/b.gr");
    struct Case {
        std::string text;
        const char* error;
    };
    // Each text must be refused with a runtime_error whose message contains the given part, from
    // an empty list through bad fields to job indices out of order and a network whose earlier
    // jobs named another file.
    const Case cases[] = {
        {"", "holds no jobs"},
        {"{\"job\":0", "line 1: "},
        {with("\"bf\"", "\"dijkstra\""),
         "'dijkstra' is neither one of the nine programs nor a baseline"},
        {with("\"path\":\"/a.gr\"", "\"other\":1"), "either \"path\" or \"generate\""},
        {with("\"path\":\"/a.gr\"", "\"path\":\"/a.gr\",\"generate\":[\"random\"]"),
         "either \"path\" or \"generate\""},
        {with("\"path\":\"/a.gr\"", "\"generate\":[]"), "\"generate\" is not a list"},
        {with("\"repeat\":1", "\"repeat\":2"), "\"repeat\" is 2, outside 1..1"},
        {with("\"iterations\":0", "\"iterations\":-3"), "\"iterations\" is -3"},
        {with("\"iterations\":0", "\"iterations\":1.5"), "\"iterations\" is not a whole number"},
        {with("\"timeout\":30", "\"timeout\":\"30\""), "\"timeout\" is not a number"},
        {second_job, "line 1: holds job 1 where job 0 belongs"},
        {with("\"program\":\"bf\"", "\"program\":\"bf\",\"programs\":[\"bf\"],\"rounds\":1"),
         "either \"program\" or \"programs\""},
        {with("\"program\":\"bf\"", "\"programs\":[],\"rounds\":1"), "\"programs\" is not a list"},
        {with("\"program\":\"bf\"", "\"programs\":[\"bf\",\"bf\"],\"rounds\":1"), "names bf twice"},
        {with("\"program\":\"bf\"", "\"programs\":[\"bf\",\"dijkstra\"],\"rounds\":1"),
         "'dijkstra' is neither"},
        {with("\"program\":\"bf\"", "\"programs\":[\"bf\"],\"rounds\":0"), "\"rounds\" is 0"},
        {good + "\n" + second_job + "\n" + other_file,
         "line 3: network 0 differs from its earlier jobs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            compare::job_list_from_text(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    // Blank lines are allowed, and a planned job reads back as written.
    const JobList list = compare::job_list_from_text(good + "\n\n" + second_job + "\n");
    ASSERT_EQ(list.jobs.size(), 2u);
    EXPECT_EQ(list.jobs[1].source.path, "/a.gr");
    // With 3 repeats of one program this plans three jobs; the third is repeat 3.
    const Job generated =
        compare::plan_campaign({{"g", "", {"grid", "--rows", "3"}}}, {"fwg"}, {}, 3, {})[2];
    const Job read =
        compare::job_list_from_text(compare::job_line(generated).replace(7, 1, "0")).jobs[0];
    EXPECT_EQ(read.source.gen_args, generated.source.gen_args);
    EXPECT_EQ(read.repeat, 3);
    // Writing the read job gives back the same text, so generator arguments and repeat survive the
    // round trip.
    EXPECT_EQ(compare::job_line(read), compare::job_line(generated).replace(7, 1, "0"));
    // A block of five rounds in jobs of two: 2, 2 and 1 rounds, and each reads back.
    const std::vector<Job> blocks =
        compare::plan_blocks({{"g", "", {"grid", "--rows", "3"}}}, {"bf", "fwg"}, {}, 5, 2, {});
    ASSERT_EQ(blocks.size(), 3u);
    for (const Job& block : blocks) {
        const Job back =
            compare::job_list_from_text(compare::job_line(block).replace(7, 1, "0")).jobs[0];
        EXPECT_EQ(back.programs, (std::vector<std::string>{"bf", "fwg"}));
        EXPECT_EQ(back.rounds, block.repeat < 3 ? 2 : 1);
        EXPECT_EQ(back.repeats, 3);
    }
}

TEST(Campaign, AFolderHoldsTheResultsOfOneJobList) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    const JobList one = job_list({{"chain.gr", chain.string(), {}}}, {"bf"}, 1);
    // The second list differs only in its iteration count, which is enough to make it another
    // list.
    const JobList other = job_list({{"chain.gr", chain.string(), {}}}, {"bf"}, 1, 3);
    compare::adopt_job_list(one, dir.path() / "results");
    compare::adopt_job_list(one, dir.path() / "results");  // the same list again is fine
    EXPECT_THROW(compare::adopt_job_list(other, dir.path() / "results"), std::runtime_error);
    // After the refused adoption the folder still holds the first list's text.
    EXPECT_EQ(read_file(dir.path() / "results" / "jobs.jsonl"), one.text);
}

TEST(Campaign, ACancelledJobLeavesACancelledResult) {
    // Slurm cancels a running task with SIGTERM to every process of the task: run-job may see
    // the signal before the program ends, or the program may end of it first.
    struct Case {
        const char* what;
        const char* program;
        const char* then;
    };
    // In the first case bf keeps sleeping while the shell signals run-job ($! is its process); in
    // the second bf signals its parent, run-job, and itself, so the program ends of the signal
    // first.
    const Case cases[] = {
        {"the program runs on", "exec sleep 30", "sleep 0.5; kill -TERM $!"},
        {"the program ends first", "kill -TERM $PPID; kill -TERM $$", "true"},
    };
    // A job of bf alone, and a block of bf and pape: the block's stopped programs make the
    // whole job run again.
    for (const Case& c : cases) {
        // Zero rounds plans a job of bf alone; one round plans a block of bf and pape.
        for (const int rounds : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (rounds == 0 ? ", one program" : ", a block"));
            TempDir programs;
            write_script(programs, "bf", c.program);
            // pape is the real program, so only bf's script behaves oddly.
            fs::create_symlink(bin_dir / "pape", programs.path() / "pape");
            TempDir dir;
            const auto chain = dir.write("chain.gr", chain_network);
            const JobList list = job_list({{"chain.gr", chain.string(), {}}},
                                          rounds == 0 ? std::vector<std::string>{"bf"}
                                                      : std::vector<std::string>{"bf", "pape"},
                                          1, 2, rounds);
            const auto jobs = dir.write("jobs.jsonl", list.text);
            // run-job is started in the background; wait $! hands its exit status to the shell, so
            // result.exit_status is run-job's own.
            const auto result =
                run_tool("/bin/sh",
                         {"-c", "'" + compare_exe + "' run-job '" + jobs.string() +
                                    "' --index 0 --results '" + (dir.path() / "results").string() +
                                    "' --bin-dir '" + programs.path().string() + "' & " + c.then +
                                    "; wait $!"},
                         dir.path());
            // A cancelled run-job exits with 130.
            EXPECT_EQ(result.exit_status, 130) << result.err;
            EXPECT_NE(result.err.find("cancelled: stopped by a signal"), std::string::npos)
                << result.err;
            const auto merged = compare::merge_results(list, dir.path() / "results");
            EXPECT_EQ(merged.records[0].outcome, Outcome::cancelled);
            // The cancelled job stays unfinished, so a resume would run it again.
            EXPECT_EQ(compare::unfinished_jobs(list, dir.path() / "results"),
                      std::vector<std::size_t>{0});
        }
    }
}

TEST(Campaign, ArraysAreCutToWhatSlurmAccepts) {
    EXPECT_EQ(compare::array_ranges({0, 1, 2, 3}), "0-3");
    // Ids are sorted and runs joined: 1,2,3,7,8,9,12 gives 1-3,7-9,12.
    EXPECT_EQ(compare::array_ranges({9, 1, 3, 2, 7, 8, 12}), "1-3,7-9,12");
    EXPECT_EQ(compare::array_ranges({5}), "5");
    // With at most 4 tasks per array a chunk starts at its first id and takes ids up to base+3, as
    // offsets: 0,1,2 fit base 0; 5 does not (5−0 ≥ 4), so it starts a chunk of 5,6,7; 20 and 21
    // make the last.
    const auto chunks = compare::array_chunks({0, 1, 2, 5, 6, 7, 20, 21}, 4);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].base, 0u);
    EXPECT_EQ(chunks[0].task_ids, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(chunks[1].base, 5u);
    EXPECT_EQ(chunks[1].task_ids, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(chunks[2].base, 20u);
    EXPECT_EQ(chunks[2].task_ids, (std::vector<std::size_t>{0, 1}));
    // Seconds are rounded up to whole minutes: 121 seconds give 3, and even 1 second gives 1.
    EXPECT_EQ(compare::slurm_minutes(120), "2");
    EXPECT_EQ(compare::slurm_minutes(121), "3");
    EXPECT_EQ(compare::slurm_minutes(1), "1");
}

// sbatch, squeue and scontrol stand-ins: sbatch logs its arguments and answers with a job id;
// the test then runs the submitted script as Slurm would, once per array task.
struct FakeSlurm {
    TempDir bin;
    FakeSlurm(int max_array_size) {
        // The fake sbatch appends its arguments to a calls file beside itself and answers in
        // parsable form with 4242 plus the number of calls so far, so the first submission gets
        // 4243.
        write_script(bin, "sbatch",
                     "echo \"$@\" >> \"$(dirname \"$0\")/calls\"\necho \"$((4242 + $(wc -l < "
                     "\"$(dirname \"$0\")/calls\")));cluster\"");
        // The fake squeue prints nothing, so any wait for queued tasks ends at once.
        write_script(bin, "squeue", "exit 0");
        // The fake scontrol reports the given array size limit, which submit reads to cut its
        // arrays.
        write_script(bin, "scontrol",
                     "echo 'MaxArraySize            = " + std::to_string(max_array_size) + "'");
    }
    // One line per sbatch invocation, in order.
    std::vector<std::string> calls() const { return lines_of(read_file(bin.path() / "calls")); }
    std::string sbatch() const { return (bin.path() / "sbatch").string(); }
};

// Runs the tasks the way Slurm runs an array: the script with the chunk's base as argument.
void run_tasks(const std::string& call, const fs::path& workdir) {
    std::istringstream words(call);
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
        args.push_back(word);
    }
    // Splitting on spaces puts --array= at word 2, after --parsable and --job-name; the ranges are
    // then separated by spaces.
    std::string array = args[2].substr(std::string("--array=").size());
    for (char& c : array) {
        c = c == ',' ? ' ' : c;
    }
    std::istringstream ranges(array);
    for (std::string range; ranges >> range;) {
        const auto dash = range.find('-');
        const int low = std::stoi(range.substr(0, dash));
        const int high = dash == std::string::npos ? low : std::stoi(range.substr(dash + 1));
        // Each task runs the submitted script, the second to last word, with the chunk's base, the
        // last word, and its own task id in SLURM_ARRAY_TASK_ID.
        for (int task = low; task <= high; ++task) {
            const auto ran =
                run_tool("/bin/sh",
                         {"-c", "SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " sh '" +
                                    args[args.size() - 2] + "' " + args.back() + " 2>/dev/null"},
                         workdir);
            // A failing task stops this call's remaining tasks.
            ASSERT_EQ(ran.exit_status, 0) << call;
        }
    }
}

TEST(Submit, AUsersProgramIsSubmittedOnlyWhenNamedAndEachTaskIsToldSo) {
    FakeSlurm slurm(10);
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    const auto script = write_script(dir, "mine.sh", "echo 'Sum of distances: 10'");
    // The user's program is named by a label and a command in which {network} stands for the
    // network file.
    const std::string named = "mine=" + script.string() + " {network}";
    const auto jobs = dir.path() / "jobs.jsonl";
    ASSERT_EQ(run_tool(compare_exe,
                       {"plan", "-p", "bf", "--program", named, "-i", "1", chain.string(), "-o",
                        jobs.string()},
                       dir.path())
                  .exit_status,
              0);
    const fs::path results = dir.path() / "results";
    const auto submit = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"submit",   jobs.string(),  "--results", results.string(),
                                         "--sbatch", slurm.sbatch(), "--bin-dir", bin_dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(compare_exe, args, dir.path());
    };
    // Not named: refused before anything is submitted.
    const auto refused = submit({});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.err.find("runs the command of program 'mine' from the job list"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(slurm.bin.path() / "calls"));
    // Named: each task's run-job is given the program too, and both jobs run.
    const auto submitted = submit({"--program", named});
    ASSERT_EQ(submitted.exit_status, 0) << submitted.err;
    ASSERT_EQ(slurm.calls().size(), 1u);
    run_tasks(slurm.calls()[0], dir.path());
    const auto merged = run_tool(compare_exe, {"merge", results.string()}, dir.path());
    EXPECT_EQ(merged.exit_status, 0) << merged.out << merged.err;
}

TEST(Submit, ArraysRunEveryJobOnceAndResumeOnlyTheUnfinished) {
    // A limit of 4 tasks per array splits the 6 jobs (3 programs × 2 repeats) into arrays of jobs
    // 0-3 and 4-5.
    FakeSlurm slurm(4);
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    const JobList list = job_list({{"chain.gr", chain.string(), {}}}, {"bf", "fwa", "pape"}, 2);
    const auto jobs = dir.write("jobs.jsonl", list.text);
    const fs::path results = dir.path() / "results";
    const auto submit = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "submit",       jobs.string(), "--results", results.string(), "--sbatch",
            slurm.sbatch(), "--partition", "short",     "--bin-dir",      bin_dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(compare_exe, args, dir.path());
    };

    // The words after -- go to sbatch unchanged, after the time limit and before the task script.
    const auto first = submit({"--", "--account=apsp", "--qos=low"});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_NE(first.out.find("Submitted job array 4243: 4 tasks, jobs 0-3, 5 minutes each"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Submitted job array 4244: 2 tasks, jobs 4-5"), std::string::npos)
        << first.out;
    const auto calls = slurm.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              "--parsable --job-name=apsp-campaign --array=0-3 --ntasks=1 "
              "--cpus-per-task=1 --hint=nomultithread --requeue --output=" +
                  (results / "logs" / "%A_%a.out").string() +
                  " --partition=short --time=5 --account=apsp --qos=low " +
                  (results / "task.sh").string() + " 0");
    // The second array counts its tasks from 0 again and passes its base, job 4, to the script.
    EXPECT_TRUE(calls[1].find("--array=0-1 ") != std::string::npos) << calls[1];
    EXPECT_TRUE(calls[1].ends_with((results / "task.sh").string() + " 4")) << calls[1];
    run_tasks(calls[0], dir.path());
    run_tasks(calls[1], dir.path());
    // Removing two results leaves jobs 2 and 5 unfinished for the resume.
    fs::remove(compare::result_path(results, 2));
    fs::remove(compare::result_path(results, 5));

    // With --wait, submit merges once the queue is empty; the fake queue is empty at once and
    // nothing ran, so two results are missing and the status is 1.
    const auto resumed = submit({"--resume", "--wait", "--time", "1:00:00"});
    EXPECT_EQ(resumed.exit_status, 1) << resumed.err;  // the fake ran nothing
    EXPECT_NE(
        resumed.out.find("Submitted job array 4245: 2 tasks, jobs 2,5, time limit 1:00:00 each"),
        std::string::npos)
        << resumed.out;
    // Jobs 2 and 5 fit one array of at most 4 tasks: tasks 0 and 3 from job 2 on.
    EXPECT_NE(slurm.calls()[2].find("--array=0,3 "), std::string::npos) << slurm.calls()[2];
    EXPECT_TRUE(slurm.calls()[2].ends_with(" 2")) << slurm.calls()[2];
    EXPECT_NE(resumed.out.find("4 of 6 jobs have a result; 2 missing"), std::string::npos)
        << resumed.out;
    // Running the resumed array's tasks fills in jobs 2 and 5.
    run_tasks(slurm.calls()[2], dir.path());

    // Every job now has a result, so nothing is submitted, the sbatch log stays at 3 calls, and
    // the CSV holds a header plus 3 programs × 2 samples.
    const auto done = submit({"--resume", "--wait", "--csv", "runs.csv"});
    EXPECT_EQ(done.exit_status, 0) << done.err;
    EXPECT_NE(done.out.find("Every job has a result; nothing to submit."), std::string::npos);
    EXPECT_NE(done.out.find("6 of 6 jobs have a result."), std::string::npos) << done.out;
    EXPECT_EQ(slurm.calls().size(), 3u);
    EXPECT_EQ(lines_of(read_file(dir.path() / "runs.csv")).size(), 1u + 3u * 2u);
}

// A study's networks are planned as generator commands, with the study's timing and seed.
TEST(Campaign, PlanTakesAStudysNetworksAsGeneratorCommands) {
    TempDir dir;
    // The quick study with seed 7, two programs and one job per program and repeat.
    const auto planned = run_tool(
        compare_exe,
        {"plan", "--study", "quick", "--seed", "7", "-p", "bf,fwg", "--cut", "program", "-o", "-"},
        dir.path());
    ASSERT_EQ(planned.exit_status, 0) << planned.err;
    // Each of the study's instances, with its family and seed.
    const Study quick = with_instances(study_preset("quick"), study_preset("quick").instances, 7);
    const std::vector<std::string> lines = lines_of(planned.out);
    // Lines come grouped by network: networks × 2 programs × repeats, so line i belongs to network
    // i / (2 × repeat).
    ASSERT_EQ(lines.size(), quick.networks.size() * 2 * quick.repeat);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json job = nlohmann::json::parse(lines[i]);
        const StudyNetwork& network = quick.networks[i / (2 * quick.repeat)];
        EXPECT_EQ(job.at("label"), network.label);
        EXPECT_EQ(job.at("generate"), network.gen_args);
        EXPECT_EQ(job.at("family"), family_of(network.label));
        EXPECT_EQ(job.at("instance"), instance_of(network));
        EXPECT_EQ(job.at("timeout"), quick.timeout);
        EXPECT_EQ(job.at("min_time"), quick.min_time);
    }
    // --instances replaces the study's count.
    const auto one = run_tool(
        compare_exe,
        {"plan", "--study", "quick", "--seed", "7", "--instances", "1", "-p", "bf", "-o", "-"},
        dir.path());
    ASSERT_EQ(one.exit_status, 0) << one.err;
    EXPECT_EQ(lines_of(one.out).size(), study_preset("quick").networks.size());
}

// The real family is cut from a data file of this machine: a campaign plans the rest and says
// so.
TEST(Campaign, PlanLeavesTheRealFamilyOutInOneLine) {
    TempDir dir;
    const auto planned =
        run_tool(compare_exe, {"plan", "--study", "real", "-p", "bf", "-o", "-"}, dir.path());
    ASSERT_EQ(planned.exit_status, 0) << planned.err;
    const Study& real = study_preset("real");
    std::vector<std::string> labels;
    for (const std::string& line : lines_of(planned.out)) {
        labels.push_back(nlohmann::json::parse(line).at("label"));
    }
    // The synthetic road families beside the city: the plain and the city-fitted one, at four
    // sizes each.
    ASSERT_EQ(labels.size(), 8u * static_cast<std::size_t>(real.repeat));
    for (const std::string& label : labels) {
        EXPECT_TRUE(label.starts_with("road-n") || label.starts_with("road-city-n")) << label;
    }
    // The left-out real family is reported once on standard error.
    EXPECT_NE(planned.err.find("the real family is not planned"), std::string::npos) << planned.err;
}

TEST(Submit, CampaignCommandsRefuseWhatTheyCannotDo) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    const auto jobs =
        dir.write("jobs.jsonl", job_list({{"c", chain.string(), {}}}, {"bf"}, 1).text);
    const auto other =
        dir.write("other.jsonl", job_list({{"c", chain.string(), {}}}, {"fwa"}, 1).text);
    // Running job 0 into folder r first binds r to jobs.jsonl, so the cases that bring other.jsonl
    // to r are refused as another job list.
    ASSERT_EQ(
        run_tool(compare_exe, {"run-job", jobs.string(), "--index", "0", "--results", "r", "-q"},
                 dir.path())
            .exit_status,
        0);
    fs::create_directory(dir.path() / "empty");
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Each case must end with status 2 and name the problem in the first line of standard error;
    // the job list given as a graph file fails at its first line, and a missing sbatch gets an
    // install hint.
    const Case cases[] = {
        {{"plan", chain.string()}, "--output is required"},
        {{"-i", "2", "plan", "-o", "x.jsonl"}, "stands before 'plan'"},
        {{"run-job", jobs.string(), "--index", "1", "--results", "r"}, "outside 0..0"},
        {{"run-job", other.string(), "--index", "0", "--results", "r"}, "another job list"},
        {{"run-job", chain.string(), "--index", "0", "--results", "r"}, "line 1: "},
        {{"merge", (dir.path() / "empty").string()}, "holds no jobs.jsonl"},
        {{"submit", jobs.string()}, "--results is required"},
        {{"submit", jobs.string(), "--results", "s", "--time", "soon"}, "not a Slurm time"},
        {{"submit", jobs.string(), "--results", "s", "--sbatch", "no-such-sbatch"},
         "apt-get install slurm-client"},
        {{"pending", other.string(), "--results", "r"}, "another job list"},
        {{"plan", "-o", "x.jsonl", "--study", "huge"}, "quick"},
        {{"plan", "-o", "x.jsonl", "--study", "quick", chain.string()}, "excludes"},
        {{"plan", "-o", "x.jsonl", "--seed", "3"}, "requires --study"},
        {{"plan", "-o", "x.jsonl", "--baselines", "lib-nothing"}, "lib-nothing"},
        {{"plan", "-o", "x.jsonl", "--cut", "round"}, "--cut: round not in {block,program}"},
        {{"plan", "-o", "x.jsonl", "--cut", "program", "--rounds-per-job", "2"}, "has none"},
        {{"plan", "-o", "x.jsonl", "--rounds-per-job", "0"}, "--rounds-per-job"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        const auto result = run_tool(compare_exe, c.args, dir.path());
        EXPECT_EQ(result.exit_status, 2) << shown;
        ASSERT_FALSE(result.err.empty()) << shown;
        // Only the first line is searched, so the error must lead the output rather than follow
        // usage text.
        EXPECT_NE(lines_of(result.err).front().find(c.error), std::string::npos) << shown << "\n"
                                                                                 << result.err;
    }
}

}  // namespace
}  // namespace apsp::tool_tests

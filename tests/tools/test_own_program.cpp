// A user's own program beside the nine: small shell scripts stand in for it, right, wrong,
// silent about its time, crashing, hanging; its command reaches it as plain words; what is
// refused before anything runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "tests/tools/tool_test_support.h"

namespace apsp::tool_tests {
namespace {

// The cell of `program` in the table's line for it.
std::string line_of(const std::string& table, const std::string& program) {
    // Table cells are padded with at least two spaces, so the name must stand between them as a
    // whole cell. An empty result means the program has no line, which the test relies on when it
    // checks that spheap is absent.
    for (const std::string& line : lines_of(table)) {
        if (line.find("  " + program + "  ") != std::string::npos) {
            return line;
        }
    }
    return {};
}

// Each test gets a fresh temporary folder holding a copy of the chain network. `dir` is declared
// before `network` so the folder exists when the write runs.
struct OwnProgramRun : ::testing::Test {
    TempDir dir;
    std::filesystem::path network = dir.write("chain.gr", chain_network);

    compare::ProcessResult compare(const std::vector<std::string>& extra) {
        // The scripts check that {iterations} arrives as 1, which matches -i 1. The "timeout after
        // 2 s" expected below matches -t 2.
        std::vector<std::string> args = {
            "-q", "-i", "1", "-r", "1", "-t", "2", "--bin-dir", bin_dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // The network path is always the last argument, after any options a test adds.
        args.push_back(network.string());
        return run_tool(compare_exe, args, dir.path());
    }
};

TEST_F(OwnProgramRun, JudgedBesideSpheap) {
    // Each script checks that it was given a readable network and the count.
    const std::string check = "test -r \"$1\" && test \"$2\" = 1 || exit 3\n";
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* cell;  // in the program's line of the table
    };
    // Status 0 means every program was judged right. Status 1 marks a wrong, crashed, failing or
    // misreporting user program, and the cell text gives the reason.
    const Case cases[] = {
        {"right", check + "echo 'Sum of distances: 10'; echo 'Running time: 0.25'", 0, "yes"},
        {"wrong", check + "echo 'Sum of distances: 11'; echo 'Running time: 0.25'", 1,
         "NO: expected 10, got 11"},
        {"untimed", check + "echo 'Sum of distances: 10'", 0, "(process)"},
        {"crash", check + "kill -SEGV $$", 1, "killed by signal 11"},
        {"failing", check + "echo 'cannot allocate' >&2; exit 4", 1,
         "exit status 4: cannot allocate"},
        {"silent", check + "echo 'Done.'", 1, "no line \"Sum of distances: \""},
        {"wordy", check + "echo 'Sum of distances: ten'", 1, "'ten', not a whole number"},
        {"flood",
         check + "head -c 20000000 /dev/zero | tr '\\0' x; echo; "
                 "echo 'Sum of distances: 10'",
         0, "yes"},
        {"infinite", check + "echo 'Sum of distances: 10'; echo 'Running time: inf'", 1,
         "'inf', not a time in seconds"},
        {"not-a-number", check + "echo 'Sum of distances: 10'; echo 'Running time: nan'", 1,
         "'nan', not a time in seconds"},
        // It writes to the network it was given: the user's file stays as it was (below).
        {"appending", check + "echo 'a 1 4 1' >> \"$1\"; echo 'Sum of distances: 10'", 1,
         "changed the network file it was given (its size went from 49 to 57 bytes)"},
        {"holding", check + "sleep 30 & echo 'Sum of distances: 10'", 1,
         "exited; a child kept its output open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = write_script(dir, std::string(c.name) + ".sh", c.body);
        const auto result =
            compare({"-p", "spheap", "--program",
                     std::string(c.name) + "=" + script.string() + " {network} {iterations}"});
        EXPECT_EQ(result.exit_status, c.status) << result.out << result.err;
        EXPECT_NE(line_of(result.out, c.name).find(c.cell), std::string::npos) << result.out;
        const std::string spheap = line_of(result.out, "spheap");
        // Whatever the user's program does, spheap's own verdict is unaffected.
        EXPECT_TRUE(spheap.ends_with("  yes") || spheap.ends_with("  only run")) << result.out;
        // Checked after every case, including "appending", whose echo adds the 8 bytes "a 1 4 1\n"
        // (49 to 57): the file at `network` must still hold chain_network.
        EXPECT_EQ(read_file(network), chain_network);
    }
}

TEST_F(OwnProgramRun, UntimedProgramIsNotedUnderTheTable) {
    const auto script = write_script(dir, "mine.sh", "echo 'Sum of distances: 10'");
    // With -p none, only the user's program is run.
    const auto result = compare({"-p", "none", "--program", "mine=" + script.string()});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("NOTE: mine prints no time line"), std::string::npos);
    // Alone, it is judged against one run of spheap, and the table says so.
    EXPECT_NE(line_of(result.out, "mine").find("yes (spheap's sum, one run)"), std::string::npos);
    EXPECT_NE(result.out.find("judged against spheap's sum from one run"), std::string::npos);
    // spheap's one run only supplies the reference sum, so it gets no line of its own.
    EXPECT_EQ(line_of(result.out, "spheap"), "");
}

TEST_F(OwnProgramRun, HangingProgramIsStoppedWithWhatItStarted) {
    // The script starts a helper in the background, records its id, and waits for ever.
    const auto pid_file = dir.path() / "helper.pid";
    // `$!` is the id of the background sleep, written to a file so the test can look for that
    // process after the timeout.
    const auto script =
        write_script(dir, "hang.sh", "sleep 300 & echo $! > " + pid_file.string() + "\nwait");
    const auto result = compare({"-p", "none", "--program", "hang=" + script.string()});
    EXPECT_NE(line_of(result.out, "hang").find("timeout after 2 s"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.exit_status, 1);  // a user's program that does not finish is its fault
    // The process ids come from the kernel, so the recorded id fits an int.
    const pid_t helper = std::stoi(read_file(pid_file));
    // The whole process group got SIGKILL: the helper is gone (or a zombie about to go).
    bool gone = false;
    // Polls for up to 100 * 20 ms = 2 s. A missing /proc entry means the process was reaped, and a
    // state of Z after the closing parenthesis of the command name means it is a zombie.
    for (int i = 0; i < 100 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
        std::string fields;
        std::getline(stat, fields);
        gone = !stat || fields.find(") Z") != std::string::npos;
        usleep(20000);
    }
    EXPECT_TRUE(gone);
    // Leaves no sleep running behind a failed test.
    if (!gone) {
        kill(helper, SIGKILL);
    }
}

TEST_F(OwnProgramRun, ShellMetacharactersArePlainWords) {
    // The script writes each argument on a line of its own.
    const auto args_file = dir.path() / "args.txt";
    const auto script = write_script(dir, "words.sh",
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                         args_file.string() + "\necho 'Sum of distances: 10'");
    const auto result =
        compare({"-p", "none", "--program",
                 "words=" + script.string() +
                     " 'a;b' $(touch made) `touch made` | cat \"x y\"{iterations}"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // Single and double quotes group and are removed. Everything else stays literal: "x
    // y"{iterations} becomes one word "x y1".
    EXPECT_EQ(read_file(args_file), "a;b\n$(touch\nmade)\n`touch\nmade`\n|\ncat\nx y1\n");
    // No "made" file means neither substitution form was run by a shell.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "made"));
}

TEST_F(OwnProgramRun, ProgramFileWithStandardInputAndKind) {
    // A prompted program: it reads the file name and the count from its standard input.
    const auto script = write_script(dir, "prompted.sh",
                                     "read file; read count\n"
                                     "test -r \"$file\" && test \"$count\" = 1 || exit 3\n"
                                     "echo 'Sum of distances: 10'\n"
                                     "echo 'Running time of SP computation: 0.5'");
    const auto list =
        dir.write("programs.json", R"([{"name": "asked", "command": [")" + script.string() + R"("],
        "stdin": "{network}\n{iterations}\n", "kind": "heap"}])");
    const auto result = compare({"-p", "bf,spheap", "--program-file", list.string()});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    // The time is read from the "Running time of SP computation:" line as well.
    EXPECT_NE(line_of(result.out, "asked").find(" 0.5 "), std::string::npos) << result.out;
    // A heap program sits after spheap.
    EXPECT_LT(result.out.find("  spheap  "), result.out.find("  asked  "));
    EXPECT_LT(result.out.find("  bf  "), result.out.find("  spheap  "));
}

TEST_F(OwnProgramRun, RefusedBeforeAnythingRuns) {
    // The script touches this file whenever it runs, so its absence shows that nothing was
    // started.
    const auto marker = dir.path() / "ran";
    const std::string script =
        write_script(dir, "mark.sh", "touch " + marker.string() + "; echo 'Sum of distances: 10'")
            .string();
    const auto list = dir.write("bad.json", R"([{"name": "x", "command": "a", "kind": "fast"}])");
    const auto nul = dir.write("nul.json", R"([{"name": "x", "command": ["/bin/sh\u0000x"]}])");
    // A list far above the bound is refused at once, whatever its entries would say.
    std::string many = "[";
    // Builds 200000 entries, far above the 1000 allowed, each naming a program that does not
    // exist.
    for (int i = 0; i < 200000; ++i) {
        many += i == 0 ? "" : ",";
        many += R"({"name":"p)";
        many += std::to_string(i);
        many += R"(","command":"no-such-program-here"})";
    }
    const auto crowd = dir.write("many.json", many + "]");
    struct Case {
        std::vector<std::string> args;
        const char* named;  // what the one line names
    };
    const Case cases[] = {
        {{"--program", "my prog=" + script}, "'my prog'"},
        {{"--program", "spheap=" + script}, "'spheap' is taken by a built-in program"},
        {{"--program", "plain-bf=" + script}, "'plain-bf' is taken by a built-in baseline"},
        {{"--program", "a=" + script, "--program", "a=" + script}, "'a' is named twice"},
        {{"--program", "a="}, "'a' has an empty command"},
        {{"--program", "a=" + script + " {net}"}, "unknown placeholder {net}"},
        {{"--program", "a=" + script + " 'open"}, "unclosed single quote"},
        {{"--program", "a=no-such-program-here"}, "'no-such-program-here' was not found on PATH"},
        // A word with a '/' is the file itself, never looked up on PATH.
        {{"--program", "a=/etc"}, "'/etc' is a folder"},
        {{"--program", "a=/etc/passwd"}, "'/etc/passwd' is not executable"},
        {{"--program", "a=./missing"}, "'./missing' does not exist"},
        {{"--program-file", list.string()}, "entry 1: unknown kind 'fast'"},
        {{"--program-file", nul.string()}, "entry 1: \"command\" holds a word with a NUL"},
        {{"--program-file", crowd.string()}, "200000 programs; at most 1000 are run at once"},
        {{"-p", "none"}, "-p none runs only the programs of --program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::string> args = {"-p", "spheap"};
        // Cases that pass their own -p replace the default -p spheap. Every other case runs beside
        // spheap.
        if (c.args.front() == "-p") {
            args.clear();
        }
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = compare(args);
        // Every refusal has the same shape: status 2, exactly one line on standard error, nothing
        // on standard output, and the marker script never run.
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST_F(OwnProgramRun, CarriedByResultsAndJobLists) {
    const auto script =
        write_script(dir, "mine.sh", "echo 'Sum of distances: 10'; echo 'Running time: 0.5'");
    const std::string named = "mine=" + script.string() + " {network}";
    // The results file names the command, and a later reader knows the program by it.
    const auto saved = dir.path() / "run.json";
    ASSERT_EQ(compare({"-p", "spheap", "--program", named, "--json", saved.string()}).exit_status,
              0);
    // The saved results keep the command's words, the script path first, so `merge` can later name
    // the program from the file alone.
    EXPECT_NE(read_file(saved).find("\"command\": [\n        \"" + script.string()),
              std::string::npos);
    const auto merged = run_tool(compare_exe, {"merge", saved.string()}, dir.path());
    EXPECT_EQ(merged.exit_status, 0) << merged.err;
    EXPECT_NE(line_of(merged.out, "mine").find("yes"), std::string::npos) << merged.out;

    // A campaign's job carries the command; run-job runs it when the user names it too.
    const auto jobs = dir.path() / "jobs.jsonl";
    // `plan` writes a JSON-lines job list, with --cut program separating the programs. Each job
    // that runs the user's program carries its command under "own_program".
    const auto plan = run_tool(compare_exe,
                               {"plan", "-p", "spheap", "--program", named, "-i", "1", "-r", "1",
                                "--cut", "program", network.string(), "-o", jobs.string()},
                               dir.path());
    ASSERT_EQ(plan.exit_status, 0) << plan.err;
    const std::string planned = read_file(jobs);
    EXPECT_NE(planned.find("\"own_program\":{\"name\":\"mine\""), std::string::npos);
    const auto run_job = [&](const std::filesystem::path& list, const char* index,
                             const std::filesystem::path& results,
                             const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"run-job",   list.string(),    "--index",
                                         index,       "--results",      results.string(),
                                         "--bin-dir", bin_dir.string(), "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(compare_exe, args, dir.path());
    };
    // Both job indices run into the one "results" folder that `merge` reads at the end.
    for (const char* index : {"0", "1"}) {
        const auto job = run_job(jobs, index, dir.path() / "results", {"--program", named});
        EXPECT_EQ(job.exit_status, 0) << job.err;
    }
    // A job list from elsewhere brings no command of its own: an edited command, or one the
    // user does not name, is refused in one line before anything runs.
    const auto marker = dir.path() / "PWNED";
    std::string edited = planned;
    const std::string command = "[\"" + script.string() + "\",\"{network}\"]";
    ASSERT_NE(edited.find(command), std::string::npos);
    // Swaps the recorded command for one that touches the marker, so any run of the edited list
    // would leave a trace.
    edited.replace(
        edited.find(command), command.size(),
        "[\"/bin/sh\",\"-c\",\"touch " + marker.string() + "; echo 'Sum of distances: 10'\"]");
    const auto edited_jobs = dir.write("edited.jsonl", edited);
    struct Case {
        std::filesystem::path list;
        std::vector<std::string> extra;
        int status;
    };
    // Only the exact named command, given again on the command line, is accepted from a job list.
    // An edited list, an unnamed command or different words are refused, and only
    // --trust-job-commands lets the edited command run.
    const Case cases[] = {
        {edited_jobs, {"--program", named}, 2},
        {edited_jobs, {}, 2},
        {jobs, {}, 2},
        {jobs, {"--program", "mine=" + script.string()}, 2},  // other words
        {edited_jobs, {"--trust-job-commands"}, 0},           // the user's explicit word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.filename().string() + " " + std::to_string(c.extra.size()));
        const auto results = dir.path() / "refused";
        const auto job = run_job(c.list, "1", results, c.extra);
        EXPECT_EQ(job.exit_status, c.status) << job.err;
        // The marker exists exactly when the job ran, which is only in the trusted case.
        EXPECT_EQ(std::filesystem::exists(marker), c.status == 0);
        if (c.status != 0) {
            EXPECT_EQ(lines_of(job.err).size(), 1u) << job.err;
            EXPECT_NE(job.err.find("runs the command of program 'mine' from the job list"),
                      std::string::npos)
                << job.err;
            // A refused job leaves no results folder behind.
            EXPECT_FALSE(std::filesystem::exists(results));
        }
    }
    const auto campaign =
        run_tool(compare_exe, {"merge", (dir.path() / "results").string()}, dir.path());
    EXPECT_EQ(campaign.exit_status, 0) << campaign.out;
    // Merging reads the results written by the two accepted jobs, and the user's program appears
    // there with its reported 0.5.
    EXPECT_NE(line_of(campaign.out, "mine").find(" 0.5 "), std::string::npos) << campaign.out;
}

// The verification set through the C++ example (it passes), and through scripts that wrap it:
// off by one on every case, or crashing, hanging and silent on some.
struct Verify : ::testing::Test {
    TempDir dir;
    // The compiled example program is taken from bin_dir.
    const std::string example = (bin_dir / "example-dijkstra").string();

    compare::ProcessResult verify(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"verify", "-q", "-t", "2", "--bin-dir", bin_dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(compare_exe, args, dir.path());
    }
};

TEST_F(Verify, TheExamplePassesEveryCase) {
    const auto result = verify({"cpp=" + example + " {network} {iterations}"});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    const std::vector<std::string> lines = lines_of(result.out);
    ASSERT_GE(lines.size(), 3u);
    // The output is one header, one line per case and a closing count, so every line between the
    // first and the last must be a pass.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].ends_with("  pass")) << lines[i];
    }
    // With 12 output lines, for instance, 10 are cases, so the count must read "10 passed, 0
    // failed".
    EXPECT_EQ(lines.back(), std::to_string(lines.size() - 2) + " passed, 0 failed");
}

// The lines of verify's output that give a case's verdict: "  NAME  VERDICT".
std::vector<std::string> verdict_lines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(out)) {
        // A verdict line starts with exactly two spaces, with a second double space between name
        // and verdict. Lines indented further, such as explanations and printed networks, are
        // skipped.
        if (line.starts_with("  ") && !line.starts_with("   ") &&
            line.find("  ", 2) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

TEST_F(Verify, FailingCasesAreNamedExplainedAndKept) {
    // Runs the example once and prints its sum plus one, so every case must fail.
    const std::string off_by_one = "s=$(" + example +
                                   " \"$1\" 1 | sed -n 's/^Sum of distances: //p')\n"
                                   "echo \"Sum of distances: $((s + 1))\"";
    const auto off = write_script(dir, "off.sh", off_by_one);
    const auto keep = dir.path() / "kept";
    const auto result = verify({"off=" + off.string() + " {network}", "--keep", keep.string()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("  chain4.gr"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("differs: expected 10, got 11"), std::string::npos);
    // Each failing case says on the next line what it breaks.
    const std::vector<std::string> out_lines = lines_of(result.out);
    const auto node0 = std::find_if(out_lines.begin(), out_lines.end(), [](const std::string& l) {
        return l.starts_with("  arcs-at-node-0 ");
    });
    ASSERT_NE(node0, out_lines.end()) << result.out;
    EXPECT_TRUE(node0[1].ends_with(
        "  arcs into and out of node 0: paths between nodes 1..n pass through it"))
        << node0[1];
    const std::size_t cases = verdict_lines(result.out).size();
    EXPECT_NE(result.out.find("0 passed, " + std::to_string(cases) + " failed\n"),
              std::string::npos)
        << result.out;
    std::size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(keep)) {
        kept += entry.path().extension() == ".gr" ? 1 : 0;
    }
    // --keep holds one .gr file per failing case, plus smallest-failing.gr.
    EXPECT_EQ(kept, cases + 1);  // and the smallest failing network
    EXPECT_NE(read_file(keep / "single-node.gr").find("p sp 1 0"), std::string::npos);
    // Every case fails here, so cutting down reaches a single node with no arcs: the expected sum
    // is 0 and the script prints 1.
    EXPECT_EQ(read_file(keep / "smallest-failing.gr"), "p sp 1 0\n");
    EXPECT_NE(result.out.find("cut down from 1 node, 0 arcs to 1 node, 0 arcs:\n    p sp 1 0\n"
                              "  differs: expected 0, got 1\n"),
              std::string::npos)
        << result.out;

    // A --keep that cannot be a folder is refused before the first case runs.
    const auto file = dir.write("a-file", "");
    const auto refused = verify({"off=" + off.string() + " {network}", "--keep", file.string()});
    EXPECT_EQ(refused.exit_status, 2);
    // Status 2 and this exact line mean the refusal happened before any case was run.
    EXPECT_EQ(refused.err, "apsp-compare: --keep " + file.string() + ": not a folder\n");

    // Crashing, hanging and silent on some networks, right on the others.
    const auto moody =
        write_script(dir, "moody.sh",
                     "case \"$1\" in\n"
                     "  *single-node.gr) kill -SEGV $$ ;;\n"
                     "  *road.gr) sleep 30 ;;\n"
                     "  *complete.gr) echo 'Sum of distances:'; exit 0 ;;\n"
                     "  *sum-wraps-32-bits.gr) echo 'Sum of distances: 5306103569'; exit ;;\n"
                     "esac\nexec " +
                         example + " \"$1\" 1");
    // Only the four networks matched in the script misbehave. Every other network falls through to
    // exec the example, so those cases pass.
    const auto mixed = verify({"moody=" + moody.string() + " {network}"});
    EXPECT_EQ(mixed.exit_status, 1);
    const std::pair<const char*, const char*> verdicts[] = {
        {"  single-node ", "crashed (killed by signal 11"},
        {"  road ", "timed out"},
        {"  complete ", "no sum"},
        {"  sum-wraps-32-bits ", "differs: the sum 5306103569 is not wrapped"},
        {"  chain4.gr ", "pass"},
    };
    for (const auto& [name, verdict] : verdicts) {
        const std::size_t at = mixed.out.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        // Looks for the verdict only on the line that starts with the case's name.
        EXPECT_NE(mixed.out.substr(at, mixed.out.find('\n', at) - at).find(verdict),
                  std::string::npos)
            << mixed.out;
    }
    // Exactly the four planted misbehaviours count as failures.
    EXPECT_NE(mixed.out.find(" passed, 4 failed\n"), std::string::npos) << mixed.out;
}

// Wrong programs, each the example behind a filter that plants one fault: the case that
// catches it fails, and the failing network is cut down to a handful of nodes.
TEST_F(Verify, CatchesPlantedFaultsAndCutsThemDown) {
    // Each filter rewrites the network and pipes it into the example on /dev/stdin, with the
    // iteration count passed through.
    const std::string run = " | " + example + " /dev/stdin \"$2\"";
    struct Case {
        const char* name;
        std::string body;
        const char* failing_case;
        int most_nodes;  // in the smallest failing network printed
    };
    const Case cases[] = {
        {"ignores-node-0",
         "awk '$1 == \"a\" && ($2 == 0 || $3 == 0) { next } { print }' \"$1\"" + run,
         "arcs-at-node-0", 3},
        {"modulo-256",
         "awk '$1 == \"a\" { print \"a\", $2 % 256, $3 % 256, $4; next } { print }' \"$1\"" + run,
         "nodes-above-255", 300},
        {"first-m-arcs",
         "awk '$1 == \"p\" { m = $4 } $1 == \"a\" && ++k > m { next } { print }' \"$1\"" + run,
         "more-arc-lines-than-m", 4},
        {"sum-times-count",
         "s=$(" + example +
             " \"$1\" \"$2\" | sed -n 's/^Sum of distances: //p')\n"
             "echo \"Sum of distances: $((s * $2))\"",
         "three-iterations", 50},
        // A node without out-arcs is given node 1's arcs.
        {"sinks-take-node-1",
         "awk '$1 == \"p\" { n = $3 } $1 == \"a\" { out[$2] = 1; if ($2 == 1) arcs[++k] = $3 \" \" "
         "$4 }"
         " { print } END { for (v = 1; v <= n; v++) if (!(v in out))"
         " for (i = 1; i <= k; i++) print \"a\", v, arcs[i] }' \"$1\"" +
             run,
         "sinks-and-sources", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = write_script(dir, std::string(c.name) + ".sh", c.body);
        const auto result =
            verify({std::string(c.name) + "=" + script.string() + " {network} {iterations}",
                    "--cut-runs", "100"});
        EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
        bool caught = false;
        for (const std::string& line : verdict_lines(result.out)) {
            // The fault counts as caught only when the expected case reports a wrong sum. A crash
            // or a timeout there does not count.
            caught |= line.starts_with("  " + std::string(c.failing_case) + " ") &&
                      line.find(" differs: ") != std::string::npos;
        }
        EXPECT_TRUE(caught) << result.out;
        const std::string to = " to ";
        const std::size_t at = result.out.find("The smallest failing network");
        ASSERT_NE(at, std::string::npos) << result.out;
        // stoi reads the leading digits after " to ", which is the node count of the cut-down
        // network. Each case bounds it by most_nodes.
        const std::size_t nodes_at = result.out.find(to, at) + to.size();
        EXPECT_LE(std::stoi(result.out.substr(nodes_at)), c.most_nodes) << result.out;
    }
}

TEST_F(Verify, UsageErrors) {
    // Usage errors exit with 2: no program given, a name already taken by a built-in program, and
    // an unknown option.
    EXPECT_EQ(verify({}).exit_status, 2);
    EXPECT_EQ(verify({"spheap=" + example}).exit_status, 2);
    EXPECT_EQ(verify({"a=" + example, "--no-such-option"}).exit_status, 2);
}

}  // namespace
}  // namespace apsp::tool_tests

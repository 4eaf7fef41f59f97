// The tools under faults: a signal at generation or during a program run leaves no temporary
// file, no process and no damaged earlier file; the atomic writer writes through links and
// onto FIFOs and devices; a campaign job always ends with a result; two job lists never share
// a results folder; messages are one clear line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/atomic_file.h"
#include "tools/compare/campaign/campaign.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/present.h"
#include "tools/compare/run/count_memory.h"
#include "tools/compare/run/process.h"
#include "tools/compare/run/runner.h"
#include "tools/compare/source/networks.h"
#include "tools/compare/source/scale_series.h"
#include "tools/compare/source/study.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

// ---- starting a tool in the background -------------------------------------------------------

// Starts `argv` in `cwd` with every signal at its default action, standard output discarded
// and standard error into `err`.
pid_t start(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& err) {
    // The pointers are collected before fork so the child only has to call execv; they point into
    // the strings of `argv`, which stay alive because the child either becomes the tool or exits
    // at once.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // In the parent `pid` is the child's id and is returned without a check; everything up to
    // `return` below runs only in the child.
    const pid_t pid = fork();
    if (pid == 0) {
        // A blocked-signal mask is inherited across fork and exec, so it is emptied here; a signal
        // blocked in the test process would otherwise stay blocked in the tool, and kill() would
        // not reach it when the tests expect.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // An ignored disposition also survives exec, so these four are reset to default; the tool
        // then starts as from a fresh shell, and only its own handlers decide how it ends.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            signal(s, SIG_DFL);
        }
        // Both files are opened before chdir, so a relative `err` is resolved against the test's
        // folder and not against the tool's working folder.
        const int null = open("/dev/null", O_RDWR);
        const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 127 marks a child that could not set itself up or could not run the program; the
        // tests then see an exit status they do not expect and fail.
        if (null < 0 || log < 0 || chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        // Standard input comes from /dev/null, so a tool that reads it sees end of file at once
        // instead of waiting on the test's terminal.
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // execv does not search PATH, so argv[0] must already be a path to the executable; the
        // line after runs only when execv failed.
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Polls `done` every millisecond for up to `seconds`.
bool wait_until(const std::function<bool()>& done, double seconds) {
    // A steady clock is used so that a change of the wall clock neither shortens nor stretches the
    // deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // `done` is asked before the deadline is looked at, so a condition already true returns true
    // even with `seconds` at 0; each round sleeps 1 ms, so a 60 s wait makes up to about 60000
    // checks.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        usleep(1000);
    }
    return true;
}

// The wait status of `pid`; kills it when it has not ended within a minute.
int status_of(pid_t pid) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, which lets wait_until apply its
    // deadline; once it returns `pid`, the child is reaped and `status` is filled.
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
        // A tool still running after a minute is killed and then reaped, so no process outlives
        // the test; the returned status then shows SIGKILL, and ADD_FAILURE marks the test failed
        // without stopping it.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the tool did not end";
    }
    return status;
}

// No such process, or only its zombie waiting for whoever adopted it.
bool process_gone(pid_t pid) {
    // Signal 0 sends nothing and only asks whether the process exists; the call fails once the
    // process has been reaped.
    if (kill(pid, 0) != 0) {
        return true;
    }
    // A zombie still answers kill(pid, 0), so its state is read from /proc/PID/stat, where it is
    // the field just after the command name's closing parenthesis and a space.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // rfind is used because the command name inside the parentheses may itself hold a ')'; the
    // last one closes it. For "123 (sh) Z 1 ...", close is 7 and stat[9] is 'Z'.
    const auto close = stat.rfind(')');
    // When no ')' is found, or the text ends too soon, the answer is false, and the callers that
    // poll simply ask again.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The names are sorted so a test can compare a folder with a literal vector; directory_iterator
// gives no order of its own and leaves out "." and "..". It throws when the folder does not exist.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A name holding ".tmp-" anywhere counts as a half-written file; an empty folder gives false.
bool holds_temporary(const fs::path& folder) {
    for (const std::string& name : names_in(folder)) {
        if (name.find(".tmp-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Any signal other than the three named ones is labelled SIGKILL; the tests pass only these four.
const char* signal_label(int s) {
    return s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : s == SIGHUP ? "SIGHUP" : "SIGKILL";
}

// ---- signals at generation ------------------------------------------------------------------

TEST(ToolFaults, AStoppedGeneratorLeavesTheEarlierFileAndNoTemporaryOne) {
    // 4 million arcs: about a second of writing, long enough to be caught at it.
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        // Each signal is sent at two moments: 20 ms after the start, before writing may have
        // begun, and once a temporary file shows that writing is under way.
        for (const bool writing : {false, true}) {
            SCOPED_TRACE(std::string(signal_label(s)) + (writing ? " while writing" : " at once"));
            TempDir dir;
            TempDir logs;
            // The earlier content lets the test see that a stopped run neither truncated nor
            // replaced the target.
            dir.write("net.gr", "earlier\n");
            // A complete network of 2000 nodes has 2000 × 1999 = 3,998,000 arcs, the 4 million of
            // the comment above.
            const pid_t gen = start({gen_exe, "complete", "-n", "2000", "-o", "net.gr"}, dir.path(),
                                    logs.path() / "err");
            if (writing) {
                // Seeing a ".tmp-" name proves the generator has started its temporary file; the
                // 60 s limit keeps a generator that never writes from hanging the test.
                ASSERT_TRUE(wait_until([&] { return holds_temporary(dir.path()); }, 60));
            } else {
                usleep(20000);
            }
            // The expected end is death by the very signal sent: the generator must remove its
            // temporary file and then let the signal end it, not exit with a status of its own.
            kill(gen, s);
            const int status = status_of(gen);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << status;
            // Only net.gr may remain, so the temporary file must be gone as well as the earlier
            // file untouched.
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"net.gr"});
            EXPECT_EQ(read_file(dir.path() / "net.gr"), "earlier\n");
        }
    }
}

TEST(ToolFaults, AStudyInterruptedWhileGeneratingEndsWith130AndACleanCache) {
    // apsp-compare takes apsp-gen from its own folder: a copy of it sits beside a stand-in that
    // makes a large network with the real apsp-gen wherever the study asks for one.
    TempDir tools;
    // The copy sits beside the script named apsp-gen, so the tool, which takes apsp-gen from its
    // own folder, runs the script.
    fs::copy_file(compare_exe, tools.path() / "apsp-compare");
    const fs::path gen_pid = tools.path() / "gen.pid";
    // The script records its own pid, keeps its last argument in `last` (the empty `for` loop
    // leaves it at the final one), and execs the real generator with that path, so the recorded
    // pid is the generator's own process.
    write_script(tools, "apsp-gen",
                 "echo $$ > '" + gen_pid.string() + "'\nfor last; do :; done\nexec '" + gen_exe +
                     "' complete -n 2000 -o \"$last\"");
    TempDir dir;
    const fs::path cache = dir.path() / "cache";
    // No network file is named; the test relies on this run making networks in `cache` and waits
    // for a temporary file to appear there.
    const pid_t compare = start({(tools.path() / "apsp-compare").string(), "-q", "-i", "1", "-p",
                                 "bf", "--bin-dir", bin_dir.string(), "--cache", cache.string()},
                                dir.path(), tools.path() / "err");
    // fs::exists is checked first because names_in throws on a folder that does not exist yet.
    ASSERT_TRUE(wait_until([&] { return fs::exists(cache) && holds_temporary(cache); }, 60));
    kill(compare, SIGINT);
    const int status = status_of(compare);
    // Unlike apsp-gen, apsp-compare is expected to end on an interrupt with exit status 130 rather
    // than by the signal itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
        << status << ": " << read_file(tools.path() / "err");
    // The cache must be empty afterwards: the half-made network is removed and nothing unfinished
    // was published under a final name.
    EXPECT_TRUE(names_in(cache).empty());
    // The generator the tool started must be gone too; the pid file can be read because the script
    // wrote it before its exec.
    EXPECT_TRUE(process_gone(std::stoi(read_file(gen_pid))));
}

// ---- signals during a program run -----------------------------------------------------------

TEST(ToolFaults, NoProgramOrWorkspaceOutlivesAStoppedComparison) {
    // The stand-in program says where it runs and then waits; the workspace is the folder
    // above its working folder (a user's program, which runs in the tool's folder, finds it
    // above its network's folder).
    TempDir programs;
    const fs::path pid_file = programs.path() / "bf.pid";
    const fs::path cwd_file = programs.path() / "bf.cwd";
    // The script writes its folder (or, given a network path, the `work` folder above that
    // network's folder) to a .new file and renames it, then writes its pid; once the pid file has
    // text, the folder file is complete. exec keeps that pid for sleep.
    write_script(
        programs, "bf",
        "if [ -n \"$1\" ]; then (cd \"$(dirname \"$1\")/../work\" && pwd); else pwd; fi > '" +
            cwd_file.string() + ".new'; mv '" + cwd_file.string() + ".new' '" + cwd_file.string() +
            "'; echo $$ > '" + pid_file.string() + "'\nexec sleep 60");
    // A user's program given far more standard input than a pipe holds, which it never
    // reads: the tool must still hear the signal.
    const nlohmann::json unread_input = {
        {{"name", "mine"},
         {"command", {(programs.path() / "bf").string(), "{network}"}},
         {"stdin", std::string(1 << 20, 'x')}}};
    // Three ways a program is run: a plain comparison, run-job over a planned list of one job, and
    // a user's program from --program-file given unread input.
    enum class Way { comparison, job, unread_input };
    for (const Way way : {Way::comparison, Way::job, Way::unread_input}) {
        const bool job = way == Way::job;
        // SIGKILL is included: the tool cannot clean up then, so the test checks that the program
        // still ends and that the next run removes the workspace left behind.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(std::string(job                        ? "run-job, "
                                     : way == Way::unread_input ? "unread input, "
                                                                : "comparison, ") +
                         signal_label(s));
            // The files of the previous round are removed so that the wait below sees only this
            // round's program.
            fs::remove(pid_file);
            fs::remove(cwd_file);
            TempDir dir;
            const auto chain = dir.write("chain.gr", chain_network);
            const fs::path results = dir.path() / "results";
            compare::RunLimits settings;
            settings.iterations = 1;
            std::string list_text;
            // Planning one network with one program gives the jobs, each turned into one line of
            // jobs.jsonl by job_line; index 0 is the only job.
            for (const compare::Job& j : compare::plan_campaign({{"chain.gr", chain.string(), {}}},
                                                                {"bf"}, {}, 1, settings)) {
                list_text += compare::job_line(j) + "\n";
            }
            const auto jobs = dir.write("jobs.jsonl", list_text);
            const auto own = dir.write("own.json", unread_input.dump());
            std::vector<std::string> args =
                job ? std::vector<std::string>{compare_exe,
                                               "run-job",
                                               jobs.string(),
                                               "--index",
                                               "0",
                                               "--results",
                                               results.string(),
                                               "--bin-dir",
                                               programs.path().string(),
                                               "-q"}
                    : std::vector<std::string>{
                          compare_exe,   "-q", "-i",        "1",
                          "-p",          "bf", "--bin-dir", programs.path().string(),
                          chain.string()};
            // For unread input only the user's program runs (-p none with --program-file), and
            // --bin-dir is the real programs folder, since no script named bf is asked for here.
            if (way == Way::unread_input) {
                args = {compare_exe,   "-q",        "-i",
                        "1",           "-t",        "0",
                        "-p",          "none",      "--program-file",
                        own.string(),  "--bin-dir", bin_dir.string(),
                        chain.string()};
            }
            const pid_t tool = start(args, dir.path(), dir.path() / "err");
            // The pid file is also checked for text, because `echo` can be caught between creating
            // the file and writing the number.
            ASSERT_TRUE(wait_until(
                [&] { return fs::exists(pid_file) && !read_file(pid_file).empty(); }, 60));
            const pid_t program = std::stoi(read_file(pid_file));
            // pwd's trailing newline is cut off; the result names the program's working folder,
            // whose parent is the workspace.
            std::string cwd = read_file(cwd_file);
            cwd.erase(cwd.find_last_not_of('\n') + 1);
            const fs::path workspace = fs::path(cwd).parent_path();
            // The workspace must exist before the signal, or the later check that it is gone would
            // pass without proving anything.
            ASSERT_TRUE(fs::is_directory(workspace)) << workspace;
            kill(tool, s);
            const int status = status_of(tool);
            // The program has 10 s after the tool ends; a zombie awaiting its adopter already
            // counts as gone.
            EXPECT_TRUE(wait_until([&] { return process_gone(program); }, 10));
            // After SIGKILL the tool could not remove the workspace, so a second comparison is run
            // in the same folder; its start must remove the leftover, which the check below the
            // branch then sees.
            if (s == SIGKILL) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                // The next run removes the workspace that a killed run left.
                const auto next = run_tool(
                    compare_exe,
                    {"-q", "-i", "1", "-p", "bf", "--bin-dir", bin_dir.string(), chain.string()},
                    dir.path());
                EXPECT_EQ(next.exit_status, 0) << next.err;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
                    << status << ": " << read_file(dir.path() / "err");
            }
            // This holds for every signal: a caught signal lets the tool remove the workspace
            // itself, and after SIGKILL the next run removed it.
            EXPECT_FALSE(fs::exists(workspace)) << workspace;
            // A caught signal still lets run-job write the job's result, with the outcome
            // "cancelled"; a SIGKILL gives no chance for that, so only the check for temporary
            // files applies to it.
            if (job && s != SIGKILL) {
                const auto result =
                    nlohmann::json::parse(read_file(compare::result_path(results, 0)));
                EXPECT_EQ(result["runs"][0]["outcome"], "cancelled");
            }
            // In every run-job case the results folder may hold no half-written result.
            if (job) {
                EXPECT_FALSE(holds_temporary(results));
            }
        }
    }
}

// What run_process does with a program whatever it does: input it never reads, children
// that outlive it (holding its output or not), and programs that cannot start, each said
// plainly and none left running.
TEST(ToolFaults, AProgramRunEndsWithEverythingItStartedAndSaysWhy) {
    TempDir dir;
    const fs::path pid_file = dir.path() / "child.pid";
    // `$!` is the pid of the shell's last background command, so the sleeping child's pid lands in
    // child.pid for the cleanup check below.
    const std::string remember_child = "echo $! > '" + pid_file.string() + "'; ";
    struct Case {
        const char* what;
        std::vector<std::string> command;
        std::string input;
        // False when run_process could not start the command; then only launch_error says why.
        bool started;
        bool held;         // a child kept the output open
        const char* says;  // in standard output, or in the launch error
    };
    const Case cases[] = {
        {"a large input it never reads while it writes a large output",
         {"/bin/sh", "-c", "head -c 200000 /dev/zero; echo; echo done"},
         std::string(700000, 'x'),
         true,
         false,
         "done"},
        {"a child detached from its output",
         {"/bin/sh", "-c", "sleep 300 >/dev/null 2>&1 & " + remember_child + "echo done"},
         "",
         true,
         false,
         "done"},
        {"a child holding its output",
         {"/bin/sh", "-c", "sleep 300 & " + remember_child + "echo done"},
         "",
         true,
         true,
         "done"},
        {"an argument longer than the system allows",
         {"/bin/echo", std::string(200000, 'x')},
         "",
         false,
         false,
         "longer than the system allows"},
        {"a folder", {"/etc"}, "", false, false, "'/etc': it is a folder"},
        {"a file that is not executable",
         {"/etc/passwd"},
         "",
         false,
         false,
         "'/etc/passwd': it is not executable"},
        {"a missing file", {"./missing"}, "", false, false, "'./missing': it does not exist"},
    };
    // Every case runs in the same folder with a limit of 20 passed to run_process; each must end
    // in under 10 s without timing out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(pid_file);
        const auto began = std::chrono::steady_clock::now();
        const auto result = compare::run_process(
            c.command[0], std::vector<std::string>(c.command.begin() + 1, c.command.end()), c.input,
            dir.path().string(), 20);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_FALSE(result.timed_out);
        EXPECT_LT(took, 10);
        EXPECT_EQ(result.started, c.started) << result.launch_error;
        EXPECT_EQ(result.output_held, c.held);
        // A started command shows c.says on its standard output; one that did not start shows it
        // in launch_error.
        EXPECT_NE((c.started ? result.out : result.launch_error).find(c.says), std::string::npos)
            << result.out << result.launch_error;
        if (c.started) {
            EXPECT_EQ(result.exit_status, 0) << result.err;
        }
        // Only the two cases with a background child write the pid file; that child must be gone
        // within 5 s, and is killed anyway so that a failing case leaves no sleep behind.
        if (fs::exists(pid_file)) {
            const pid_t child = std::stoi(read_file(pid_file));
            EXPECT_TRUE(wait_until([&] { return process_gone(child); }, 5));
            kill(child, SIGKILL);
        }
    }
}

// ---- the atomic writer ----------------------------------------------------------------------

TEST(AtomicFile, WritesThroughLinksAndOntoFifosAndDevicesWithoutReplacingThem) {
    TempDir dir;
    const fs::path d = dir.path();
    dir.write("real.gr", "old\n");
    // link.gr points to real.gr and link2.gr to link.gr, a chain of two links.
    fs::create_symlink("real.gr", d / "link.gr");
    fs::create_symlink("link.gr", d / "link2.gr");
    // The dangling link points into `sub`, which is created only afterwards, so the write must
    // create the target file at the end of the link.
    fs::create_symlink(d / "sub" / "made.gr", d / "dangling.gr");
    fs::create_directory(d / "sub");
    dir.write("private.gr", "old\n");
    // private.gr is set to 0600 so the test can see that a rewrite keeps the target's permissions
    // instead of those a new file would get.
    fs::permissions(d / "private.gr", fs::perms::owner_read | fs::perms::owner_write);

    // The link itself must stay a link, and the text must land in real.gr at its end.
    io::write_file_atomically(d / "link.gr", "through the link\n");
    EXPECT_TRUE(fs::is_symlink(d / "link.gr"));
    EXPECT_EQ(read_file(d / "real.gr"), "through the link\n");

    io::write_file_atomically(d / "link2.gr", "through two links\n");
    EXPECT_TRUE(fs::is_symlink(d / "link2.gr"));
    EXPECT_TRUE(fs::is_symlink(d / "link.gr"));
    EXPECT_EQ(read_file(d / "real.gr"), "through two links\n");

    io::write_file_atomically(d / "dangling.gr", "a new target\n");
    EXPECT_TRUE(fs::is_symlink(d / "dangling.gr"));
    EXPECT_EQ(read_file(d / "sub" / "made.gr"), "a new target\n");

    // Masking with perms::all keeps only the permission bits, so the comparison ignores any other
    // bits.
    io::write_file_atomically(d / "private.gr", "new\n");
    EXPECT_EQ(fs::status(d / "private.gr").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The reader opens first and without blocking, so a writer that replaced the FIFO would
    // leave it with nothing instead of a hang.
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0644), 0);
    // O_NONBLOCK lets this open return without a writer; with a reader present, the writer's own
    // open for writing then succeeds instead of blocking.
    const int reader = open((d / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    io::write_file_atomically(d / "fifo", "into the pipe\n");
    char received[64] = {};
    // 14 is the length of "into the pipe\n"; reading at most 63 bytes into the zeroed 64-byte
    // buffer leaves a terminating zero for EXPECT_STREQ.
    EXPECT_EQ(read(reader, received, sizeof received - 1), 14);
    close(reader);
    EXPECT_STREQ(received, "into the pipe\n");
    // The FIFO must still be a FIFO, not a regular file put in its place.
    EXPECT_TRUE(fs::is_fifo(d / "fifo"));

    // Through a link of its own, so that a writer that replaced devices would replace only the
    // link, not the machine's /dev/null.
    fs::create_symlink("/dev/null", d / "null");
    // Writing through the link onto /dev/null must leave the link a link and /dev/null a character
    // device.
    io::write_file_atomically(d / "null", "nothing\n");
    EXPECT_TRUE(fs::is_symlink(d / "null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Neither the folder nor `sub` may hold a temporary file after all these writes.
    EXPECT_FALSE(holds_temporary(d));
    EXPECT_FALSE(holds_temporary(d / "sub"));
}

TEST(AtomicFile, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    TempDir dir;
    // Each case pairs a target that cannot be opened with the system's reason text expected at the
    // end of the message.
    const struct {
        fs::path target;
        const char* reason;
    } cases[] = {
        {dir.path() / "no" / "such" / "x.gr", "No such file or directory"},
        {dir.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        // The call must throw; reaching the next line means it wrote something, and the case
        // fails.
        try {
            io::write_file_atomically(c.target, "x\n");
            ADD_FAILURE() << c.target << " was written";
        } catch (const std::runtime_error& e) {
            // The message names the target in quotes and ends with the system's reason, for
            // example "Is a directory" for the folder itself.
            EXPECT_EQ(std::string(e.what()),
                      "cannot open '" + c.target.string() + "' for writing: " + c.reason);
        }
    }
    // Nothing was left behind: no temporary file, and no folder "no" made on the way.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(AtomicFile, ASetWithADeviceThatFailsReplacesNone) {
    TempDir dir;
    const fs::path d = dir.path();
    dir.write("a.csv", "old a\n");
    dir.write("b.json", "old b\n");
    // Writes to /dev/full fail with "no space", so this member of the set cannot be written.
    fs::create_symlink("/dev/full", d / "full");
    // The device stands last, after the regular files it would follow in a rename-first set.
    EXPECT_THROW(io::write_files_atomically(
                     {{d / "a.csv", "new a\n"}, {d / "b.json", "new b\n"}, {d / "full", "x\n"}}),
                 std::runtime_error);
    // Neither regular file may be replaced: the set is written all or nothing, so a failure on the
    // last member undoes the first two.
    EXPECT_EQ(read_file(d / "a.csv"), "old a\n");
    EXPECT_EQ(read_file(d / "b.json"), "old b\n");
    EXPECT_FALSE(holds_temporary(d));
}

TEST(GenCommand, WritesTheTargetOfALinkAndOntoStandardOutputThroughProc) {
    TempDir dir;
    dir.write("real.gr", "old\n");
    fs::create_symlink("real.gr", dir.path() / "link.gr");
    // What /dev/stdout is, in a folder of the test's own.
    fs::create_symlink("/proc/self/fd/1", dir.path() / "stdout");
    const auto linked =
        run_tool(gen_exe, {"grid", "--rows", "2", "--cols", "2", "-o", "link.gr"}, dir.path());
    EXPECT_EQ(linked.exit_status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.gr"));
    // "p sp 4 8" is the problem line of a network of 4 nodes and 8 arcs, the 2 × 2 grid, found in
    // real.gr at the end of the link.
    EXPECT_NE(read_file(dir.path() / "real.gr").find("p sp 4 8"), std::string::npos);
    const auto out =
        run_tool(gen_exe, {"grid", "--rows", "2", "--cols", "2", "-o", "stdout"}, dir.path());
    EXPECT_EQ(out.exit_status, 0) << out.err;
    EXPECT_NE(out.out.find("p sp 4 8"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "stdout"));
    // Only the three names of the test remain: no temporary file and no replacement of either
    // link.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link.gr", "real.gr", "stdout"}));
}

// ---- campaigns --------------------------------------------------------------------------------

// The chain network gzip-compressed, without the last 10 bytes (the trailer and a little).
fs::path truncated_gzip(const TempDir& dir, const std::string& name) {
    const auto packed = dir.path() / name;
    // gzopen with "wb" writes a gzip stream of the chain network; the last 8 bytes of a gzip
    // stream are its trailer.
    gzFile out = gzopen(packed.c_str(), "wb");
    gzwrite(out, chain_network.data(), static_cast<unsigned>(chain_network.size()));
    gzclose(out);
    const std::string bytes = read_file(packed);
    // dir.write replaces the file under the same name with all but its last 10 bytes, so the
    // returned path names the cut file.
    dir.write(name, bytes.substr(0, bytes.size() - 10));
    return packed;
}

TEST(Campaign, PlanRefusesATruncatedGzipFile) {
    TempDir dir;
    const fs::path packed = truncated_gzip(dir, "cut.gr.gz");
    // Planning reads the network, so the cut is found then: status 2, one message, and no job list
    // written.
    const auto plan =
        run_tool(compare_exe, {"plan", "-o", "jobs.jsonl", packed.string()}, dir.path());
    EXPECT_EQ(plan.exit_status, 2);
    EXPECT_EQ(plan.err, "apsp-compare: '" + packed.string() +
                            "': the gzip data ends early (truncated file)\n");
    EXPECT_FALSE(fs::exists(dir.path() / "jobs.jsonl"));
}

TEST(Campaign, AJobOnAFileDamagedAfterPlanningEndsWithAFailedResult) {
    TempDir dir;
    const fs::path packed = dir.path() / "net.gr.gz";
    std::string list_text;
    compare::RunLimits settings;
    settings.iterations = 1;
    // The list is planned before the network file exists; the cut gzip is put in place afterwards,
    // so the damage shows only when the job runs.
    for (const compare::Job& j :
         compare::plan_campaign({{"net.gr.gz", packed.string(), {}}}, {"bf"}, {}, 1, settings)) {
        list_text += compare::job_line(j) + "\n";
    }
    const auto jobs = dir.write("jobs.jsonl", list_text);
    truncated_gzip(dir, "net.gr.gz");
    const fs::path results = dir.path() / "results";
    const auto run = run_tool(compare_exe,
                              {"run-job", jobs.string(), "--index", "0", "--results",
                               results.string(), "--bin-dir", bin_dir.string()},
                              dir.path());
    // A job whose run failed ends with status 1 and says "failed", not with the usage status 2.
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("failed"), std::string::npos) << run.err;
    // result_path gives where job 0's result lies in the results folder; its single run records
    // the outcome and the gzip reader's message.
    const auto result = nlohmann::json::parse(read_file(compare::result_path(results, 0)));
    EXPECT_EQ(result["runs"][0]["outcome"], "failed");
    EXPECT_NE(result["runs"][0]["message"].get<std::string>().find("the gzip data ends early"),
              std::string::npos)
        << result["runs"][0]["message"];
    // The job is finished: nothing is pending, nothing resubmitted.
    const auto pending = run_tool(
        compare_exe, {"pending", jobs.string(), "--results", results.string()}, dir.path());
    EXPECT_EQ(pending.exit_status, 0) << pending.err;
    EXPECT_EQ(pending.out, "");
}

TEST(Campaign, OfTwoJobListsClaimingAFreshFolderAtOnceExactlyOneWins) {
    TempDir dir;
    const auto chain = dir.write("chain.gr", chain_network);
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        compare::RunLimits settings;
        // The two lists differ only in iterations (1 and 2), so their texts differ and the kept
        // list shows which claimer won.
        settings.iterations = i + 1;
        for (const compare::Job& j :
             compare::plan_campaign({{"chain.gr", chain.string(), {}}}, {"bf"}, {}, 1, settings)) {
            texts[i] += compare::job_line(j) + "\n";
        }
    }
    // Twenty rounds, each with a fresh folder, give the race many chances to go wrong.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const fs::path results = dir.path() / ("results-" + std::to_string(round));
        // Two processes released together through a pipe.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t claimers[2];
        for (int i = 0; i < 2; ++i) {
            claimers[i] = fork();
            if (claimers[i] == 0) {
                // The child closes its write end, so if the parent dies before writing, read sees
                // end of file and the child exits with 3 instead of waiting forever.
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 1) {
                    _exit(3);
                }
                try {
                    // adopt_job_list either claims the folder for this list or throws; exit status
                    // 0 or 1 tells the parent which.
                    compare::adopt_job_list(compare::job_list_from_text(texts[i]), results);
                    _exit(0);
                } catch (const std::exception&) {
                    _exit(1);
                }
            }
        }
        // The parent closes its read end and writes two bytes, one per child, releasing both at
        // once.
        close(go[0]);
        const char bytes[2] = {1, 1};
        ASSERT_EQ(write(go[1], bytes, 2), 2);
        close(go[1]);
        int accepted = 0;
        int kept = -1;
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            waitpid(claimers[i], &status, 0);
            // Status 3 or a crash fails the round; only 0 and 1 are answers of adopt_job_list.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
            if (WEXITSTATUS(status) == 0) {
                ++accepted;
                kept = i;
            }
        }
        ASSERT_EQ(accepted, 1);
        // The list stored in the folder must be exactly the winner's text, and no half-written
        // copy may remain.
        EXPECT_EQ(read_file(compare::job_list_in(results)), texts[kept]);
        EXPECT_FALSE(holds_temporary(results));
    }
}

// ---- messages ---------------------------------------------------------------------------------

TEST(GenCommand, SaysWhatIsWrongInOneLine) {
    TempDir dir;
    // A problem line whose network needs far more memory than any machine of today has.
    dir.write("huge.gr", "p sp 2000000000 2000000000\n");
    // A FIFO as a file to read is refused unopened: nothing would ever write to it.
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"bogus"}, "apsp-gen: unknown subcommand 'bogus' (random, grid, complete, cut"},
        {{"cut", "--from", "huge.gr", "--nodes", "5", "-o", "out.gr"},
         "apsp-gen: 'huge.gr' (n = 2000000000, m = 2000000000) needs about 134.1 GiB to cut, "
         "more than the "},
        {{"cut", "--from", "fifo", "--nodes", "5", "-o", "out.gr"},
         "apsp-gen: --from: 'fifo' is not a regular file (a FIFO or a device is not read)\n"},
        {{"cut", "--from", "huge.gr", "--nodes", "5", "--from-coordinates", "fifo", "--coordinates",
          "out.co", "-o", "out.gr"},
         "apsp-gen: --from-coordinates: 'fifo' is not a regular file (a FIFO or a device is not "
         "read)\n"},
        {{"import", "fifo", "-o", "out.gr"},
         "apsp-gen: file: 'fifo' is not a regular file (a FIFO or a device is not read)\n"},
        {{"cut", "--from", "missing.gr", "--nodes", "5"},
         "apsp-gen: --from: cannot read 'missing.gr': No such file or directory\n"},
    };
    // Each case must fail with status 2 in one line; the expected messages are prefixes, since the
    // tail of some depends on the machine's memory.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = run_tool(gen_exe, c.args, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    }
    // The second case is run again to check the part of its message that the prefix left out.
    const auto cut = run_tool(gen_exe, cases[1].args, dir.path());
    EXPECT_NE(cut.err.find(" the cut allows itself (3/4 of "), std::string::npos) << cut.err;
    // No case created out.gr, out.co or any other file.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "huge.gr"}));
}

#if !defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a failed allocation aborts instead of throwing.
TEST(GenCommand, ANetworkBeyondTheMemoryLimitIsOneLineNotARawException) {
    TempDir dir;
    // ulimit -v 500000 caps the shell's virtual memory at 500000 KiB; exec passes the cap to the
    // generator, whose network of 2e9 nodes then cannot be allocated.
    const auto result = run_tool("/bin/sh",
                                 {"-c", "ulimit -v 500000; exec '" + gen_exe +
                                            "' random -n 2000000000 -m 2000000000 -o net.gr"},
                                 dir.path());
    EXPECT_EQ(result.exit_status, 2);
    // The whole standard error must be this one line: the failed allocation is caught and
    // reported, not left to end the process.
    EXPECT_EQ(result.err,
              "apsp-gen: out of memory: the network does not fit in the memory this process may "
              "use\n");
    EXPECT_TRUE(names_in(dir.path()).empty());
}
#endif

}  // namespace
}  // namespace apsp::tool_tests

// ---- the comparison's outputs and hostile names ---------------------------------------------

namespace apsp::tool_tests {
namespace {

TEST(ToolFaults, AnInterruptedComparisonLeavesEarlierOutputsWhole) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_label(s));
        TempDir dir;
        TempDir programs;
        const fs::path started = dir.path() / "started";
        // The script touches `started` and sleeps, so the signal comes while the program runs and
        // before any output could be written.
        write_script(programs, "bf", "touch '" + started.string() + "'\nexec sleep 30");
        dir.write("net.gr", chain_network);
        const std::string earlier = "earlier results\n";
        // All four outputs hold earlier content; each must come through the interrupt whole.
        for (const char* name : {"out.csv", "out.json", "out.md"}) {
            dir.write(name, earlier);
        }
        fs::create_directory(dir.path() / "report");
        dir.write("report/report.md", earlier);
        const pid_t pid = start({compare_exe, "-q", "-i", "1", "-p", "bf", "--bin-dir",
                                 programs.path().string(), "--csv", "out.csv", "--json", "out.json",
                                 "--markdown", "out.md", "--report", "report", "net.gr"},
                                dir.path(), dir.path() / "err.txt");
        // The signal is sent only once the program has started, so it falls during the run and not
        // while arguments are read.
        ASSERT_TRUE(wait_until([&] { return fs::exists(started); }, 30));
        kill(pid, s);
        const int status = status_of(pid);
        // ASSERT stops the round unless the tool exited, so WEXITSTATUS is read only on a real
        // exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        for (const char* name : {"out.csv", "out.json", "out.md", "report/report.md"}) {
            EXPECT_EQ(read_file(dir.path() / name), earlier) << name;
        }
        EXPECT_FALSE(holds_temporary(dir.path()));
        // The tool's message must say that no file was written.
        EXPECT_NE(read_file(dir.path() / "err.txt").find("no file written"), std::string::npos);
    }
}

TEST(ToolFaults, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyRun) {
    TempDir dir;
    dir.write("net.gr", chain_network);
    fs::create_directory(dir.path() / "folder");
    // Three outputs that cannot be written: one in a missing folder, a folder as the file, and a
    // path under a regular file.
    for (const std::vector<std::string>& output :
         {std::vector<std::string>{"--csv", "missing/out.csv"},
          std::vector<std::string>{"--json", "folder"},
          std::vector<std::string>{"--markdown", "net.gr/out.md"}}) {
        SCOPED_TRACE(output[1]);
        // There is no -q, so a run would print progress; one line of standard error shows that the
        // output was refused before anything ran.
        std::vector<std::string> args = {"-i", "1", "--bin-dir", bin_dir.string()};
        args.insert(args.end(), output.begin(), output.end());
        args.push_back("net.gr");
        const auto result = run_tool(compare_exe, args, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;  // no progress: nothing ran
        EXPECT_NE(result.err.find("cannot write '" + output[1] + "'"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(ToolFaults, HostileNamesReachNoInterpreterAndSplitNoRow) {
    // The test needs gnuplot, because the names must reach a plot title for the plot script to be
    // exercised.
    if (compare::find_executable("gnuplot").empty()) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    TempDir dir;
    // The pid in the marker keeps runs of this test apart, and any leftover from an earlier run is
    // removed first.
    const std::string marker = "apsp-pwned-" + std::to_string(getpid());
    const fs::path planted = fs::path("/tmp") / marker;
    fs::remove(planted);
    // A growing series ("-n5", "-n7") puts the name into a plot title, and a data file.
    const std::string attack = "x\nsystem(sprintf(\"touch %ctmp%c" + marker + "\",47,47))\n#";
    // The first two names share a prefix and differ in -n5 and -n7, forming a growing series; the
    // third holds quotes, a shell substitution and two raw high bytes.
    const std::vector<std::string> names = {attack + "-n5.gr", attack + "-n7.gr",
                                            "q'uote\"$(touch " + marker + ")\xff\xfe-n9.gr"};
    for (const std::string& name : names) {
        dir.write(name, chain_network);
    }
    const auto result = run_tool(
        compare_exe,
        {"-q", "-r", "1", "--min-time", "0.002", "-p", "bf,fwg", "--bin-dir", bin_dir.string(),
         "--report", "rep", "--csv", "out.csv", "--json", "out.json", names[0], names[1], names[2]},
        dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The marker must exist neither in /tmp nor in the run folder, so no command carried by a name
    // was run by gnuplot or by a shell.
    EXPECT_FALSE(fs::exists(planted)) << "gnuplot ran a command from a file name";
    EXPECT_FALSE(fs::exists(dir.path() / marker)) << "a shell ran a command from a file name";
    fs::remove(planted);
    // Every row of the table is one line: the header, dashes and six rows.
    EXPECT_EQ(lines_of(before_blank_line(result.out)).size(), 2u + 6u) << result.out;
    EXPECT_NE(read_file(dir.path() / "rep" / "report.md").find("## Every run"), std::string::npos);
    // time.png must start with the PNG signature, so the plot was drawn despite the names.
    EXPECT_TRUE(read_file(dir.path() / "rep" / "time.png").starts_with("\x89PNG"));
    EXPECT_NE(read_file(dir.path() / "out.json").find("\"format\""), std::string::npos);
}

TEST(ToolFaults, APlotThatFailsCostsNeitherTheReportNorTheStatus) {
    TempDir dir;
    dir.write("net.gr", chain_network);
    // The script imitates gnuplot failing: an error line on standard error and exit status 1.
    const fs::path gnuplot = write_script(
        dir, "fake-gnuplot", "echo 'line 3: all points y value undefined!' >&2\nexit 1");
    const auto result =
        run_tool(compare_exe,
                 {"-q", "-i", "1", "-r", "1", "-p", "bf", "--bin-dir", bin_dir.string(),
                  "--gnuplot", gnuplot.string(), "--report", "rep", "net.gr"},
                 dir.path());
    // A failed plot does not change the status: the run exits 0, the report keeps its section of
    // runs, and the failure is named in report.md and on standard error.
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string report = read_file(dir.path() / "rep" / "report.md");
    EXPECT_NE(report.find("Not drawn: gnuplot failed on time.png: line 3: all points"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("## Every run"), std::string::npos);
    // Both plots fail, so standard error names work.png as well as the time.png named in the
    // report.
    EXPECT_NE(result.err.find("gnuplot failed on work.png"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("Report written to"), std::string::npos);
}

}  // namespace
}  // namespace apsp::tool_tests

// ---- planted files, poisoned caches, terminal control, results readers ----------------------

namespace apsp::tool_tests {
namespace {

using compare::Outcome;

// Runs `body` in a child process that has `seconds` to finish: true when it returned, false
// when it threw, crashed or hung.
bool finishes_within(double seconds, const std::function<void()>& body) {
    // The child runs `body` on its own copy of the process; only changes on disk, such as a
    // rewritten file, are seen by the parent.
    const pid_t child = fork();
    if (child == 0) {
        // alarm ends the child by SIGALRM after `seconds`; the cast drops fractions, so 20 gives
        // alarm(20) while a value below 1 would set no alarm at all.
        alarm(static_cast<unsigned>(seconds));
        try {
            body();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only a child that returned from `body` exits with 0; a throw exits with 1, and the alarm or
    // a crash ends it by a signal, which also counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void make_fifo(const fs::path& path) {
    // mode 0666 is reduced by the umask; ASSERT here leaves only this function, so callers
    // continue even when the FIFO could not be made.
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
}

// A campaign of one job (bf on the chain) planned into `dir`: its list and its results folder.
fs::path one_job_campaign(const TempDir& dir) {
    compare::RunLimits settings;
    settings.iterations = 1;
    const auto chain = dir.write("chain.gr", chain_network);
    std::string text;
    for (const compare::Job& job :
         compare::plan_campaign({{"chain.gr", chain.string(), {}}}, {"bf"}, {}, 1, settings)) {
        text += compare::job_line(job) + "\n";
    }
    const auto jobs = dir.write("jobs.jsonl", text);
    fs::create_directory(dir.path() / "results");
    // A copy of the list is placed where job_list_in says the results folder keeps it, as if the
    // folder had been claimed for this list.
    fs::copy_file(jobs, compare::job_list_in(dir.path() / "results"));
    return jobs;
}

TEST(ToolFaults, PlantedSpecialFilesNeitherBlockNorFloodTheTools) {
    struct Case {
        const char* what;
        // Plants the file in `dir` and returns the command to run there.
        std::function<std::vector<std::string>(const TempDir&)> plant;
        int status;
        const char* says;  // on standard output or error
    };
    const Case cases[] = {
        {"a FIFO as a workspace's lock file",
         [](const TempDir& dir) {
             // TMPDIR is pointed at dir/tmp, where a folder named as the tool's workspaces holds a
             // FIFO as its .owner file; the tool must not block on it.
             fs::create_directories(dir.path() / "tmp" / "apsp-compare-zz");
             make_fifo(dir.path() / "tmp" / "apsp-compare-zz" / ".owner");
             dir.write("chain.gr", chain_network);
             // run_process as called here takes no environment, so /usr/bin/env sets TMPDIR for
             // the tool.
             return std::vector<std::string>{
                 "/usr/bin/env", "TMPDIR=" + (dir.path() / "tmp").string(),
                 compare_exe,    "-q",
                 "-i",           "1",
                 "-p",           "bf",
                 "--bin-dir",    bin_dir.string(),
                 "chain.gr"};
         },
         0, "chain.gr"},
        {"a FIFO as the remembered counts",
         [](const TempDir& dir) {
             // The copy of the tool sits in the folder whose study-cache holds counts.json as a
             // FIFO; no -i is given, so the run needs a count and must not block on the FIFO.
             fs::copy_file(compare_exe, dir.path() / "apsp-compare");
             fs::create_directory(dir.path() / "study-cache");
             make_fifo(dir.path() / "study-cache" / "counts.json");
             dir.write("chain.gr", chain_network);
             return std::vector<std::string>{(dir.path() / "apsp-compare").string(),
                                             "-q",
                                             "--min-time",
                                             "0.002",
                                             "-p",
                                             "bf",
                                             "--bin-dir",
                                             bin_dir.string(),
                                             "chain.gr"};
         },
         0, "chain.gr"},
        {"a FIFO as a job's result, merged",
         [](const TempDir& dir) {
             one_job_campaign(dir);
             make_fifo(compare::result_path(dir.path() / "results", 0));
             return std::vector<std::string>{compare_exe, "merge", "results"};
         },
         1, "not a regular file"},
        {"a FIFO as a job's result, pending",
         [](const TempDir& dir) {
             const fs::path jobs = one_job_campaign(dir);
             make_fifo(compare::result_path(dir.path() / "results", 0));
             // pending prints "0\n": a result that is not a regular file does not count as
             // finished, so job 0 is still pending.
             return std::vector<std::string>{compare_exe, "pending", jobs.string(), "--results",
                                             "results"};
         },
         0, "0\n"},
        {"a link to /dev/zero as a job's result",
         [](const TempDir& dir) {
             one_job_campaign(dir);
             // Reading /dev/zero would never end, so a result behind such a link must be refused
             // as not a regular file.
             fs::create_symlink("/dev/zero", compare::result_path(dir.path() / "results", 0));
             return std::vector<std::string>{compare_exe, "merge", "results"};
         },
         1, "not a regular file"},
        {"a FIFO as the job list",
         [](const TempDir& dir) {
             make_fifo(dir.path() / "jobs.jsonl");
             return std::vector<std::string>{compare_exe, "pending", "jobs.jsonl", "--results",
                                             "results"};
         },
         2, "not a regular file"},
        {"a FIFO as a saved run",
         [](const TempDir& dir) {
             make_fifo(dir.path() / "old.json");
             dir.write("new.json", "{}");
             return std::vector<std::string>{compare_exe, "diff", "old.json", "new.json"};
         },
         2, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<std::string> command = c.plant(dir);
        // The limit of 30 makes any blocking open show as timed_out instead of a hung test.
        const auto result = compare::run_process(
            command[0], std::vector<std::string>(command.begin() + 1, command.end()), "",
            dir.path().string(), 30);
        ASSERT_FALSE(result.timed_out) << "blocked";
        EXPECT_EQ(result.exit_status, c.status) << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
            << result.out << result.err;
        // Whatever the outcome, standard error may hold at most one line.
        EXPECT_LE(lines_of(result.err).size(), 1u) << result.err;
    }
}

// ---- poisoned caches --------------------------------------------------------------------------

TEST(ToolFaults, ARememberedCountIsCheckedAgainstTheProbe) {
    // A count far beyond what the chain needs: with the program's own time limit, or with none,
    // the run forgets it and calibrates afresh instead of timing out or running for hours.
    for (const double timeout : {3.0, 0.0}) {
        SCOPED_TRACE(timeout);
        TempDir dir;
        compare::Workspace workspace;
        const std::vector<compare::Network> nets = {
            compare::prepare_network(workspace, dir.write("chain.gr", chain_network), "chain")};
        compare::RunSettings settings;
        settings.bin_dir = bin_dir;
        settings.limits.min_time = 0.02;
        settings.limits.timeout = timeout;
        settings.counts_file = dir.path() / "cache" / "counts.json";
        // The key combines the network's hash, the program's path and the minimum time 0.02, so
        // the planted entry is the one this run looks up.
        const std::string key = compare::count_key(nets[0].hash, (bin_dir / "bf").string(), 0.02);
        // 2147483647, the largest 32-bit signed value, as the remembered count: running it would
        // take hours.
        dir.write("cache/counts.json", "{\"" + key + "\": 2147483647}");
        std::ostringstream progress;
        const auto started = std::chrono::steady_clock::now();
        // run_programs must find the count implausible, calibrate afresh, and store the new count
        // in place of the old one.
        const auto records = compare::run_programs(workspace, nets, {"bf"}, settings, progress);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(records[0].outcome, Outcome::ok) << records[0].message;
        EXPECT_LT(records[0].iterations, 2147483647);
        EXPECT_LT(took, 30);
        const auto remembered = compare::load_counts(settings.counts_file).counts;
        ASSERT_EQ(remembered.count(key), 1u);
        // The file afterwards holds exactly the count the run used.
        EXPECT_EQ(remembered.at(key), records[0].iterations);
    }
    // The probe alone rules out a count whose run would take far past the target.
    EXPECT_FALSE(compare::remembered_count_plausible(1000000, 0.001, 0.1));
    EXPECT_TRUE(compare::remembered_count_plausible(100, 0.001, 0.1));
    // A probe of 0 is below the clock's step and gives no time to judge by, so even the largest
    // count passes.
    EXPECT_TRUE(compare::remembered_count_plausible(2147483647, 0, 0.1));  // below the clock
}

TEST(ToolFaults, TwoRunsSharingTheRememberedCountsKeepBoth) {
    TempDir dir;
    const fs::path file = dir.path() / "cache" / "counts.json";
    dir.write("cache/counts.json", "{\"kept\": 7, \"dropped\": 9}");
    compare::CountMemory first = compare::load_counts(file);
    compare::CountMemory second = compare::load_counts(file);
    // Each run changes only its own CountMemory: first adds "first" and drops "dropped", second
    // adds "second".
    compare::remember_count(first, "first", 10);
    compare::forget_count(first, "dropped");
    compare::remember_count(second, "second", 20);
    compare::save_counts(first);
    compare::save_counts(second);
    const auto counts = compare::load_counts(file).counts;
    // The expected map needs each save to apply only the changes it made onto what the file holds
    // then: second's save keeps "first" and does not bring back "dropped", though second loaded
    // it.
    EXPECT_EQ(counts,
              (std::map<std::string, std::int32_t>{{"first", 10}, {"kept", 7}, {"second", 20}}));
    EXPECT_FALSE(holds_temporary(dir.path() / "cache"));
}

TEST(ToolFaults, ADamagedCachedNetworkIsMadeAgain) {
    // A complete network of 30 nodes with weights 1 to 1000 and seed 1, small enough to be made
    // again quickly in every case.
    const compare::StudyNetwork network = {
        "tiny",
        "complete",
        {"complete", "--nodes", "30", "--min-weight", "1", "--max-weight", "1000", "--seed", "1"},
        "a small network"};
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"cut short, first line kept",
         [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"one weight changed, same size",
         [](const fs::path& file) {
             std::string text = read_file(file);
             // The first character of the last word of the file is toggled between '1' and '2',
             // which keeps the size and changes the text.
             const auto at = text.rfind(' ') + 1;
             text[at] = text[at] == '1' ? '2' : '1';
             std::ofstream(file, std::ios::binary) << text;
         }},
        {"replaced by a FIFO",
         [](const fs::path& file) {
             fs::remove(file);
             make_fifo(file);
         }},
        {"replaced by a link to /dev/zero",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink("/dev/zero", file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const compare::NetworkCache cache{dir.path() / "cache", gen_exe, false};
        std::ostringstream made;
        // The first call makes the network; its whole text is kept to compare with what is made
        // again.
        const fs::path file = compare::cached_network(cache, network, made);
        const std::string whole = read_file(file);
        c.damage(file);
        // In a child process, which a FIFO must not block.
        ASSERT_TRUE(finishes_within(20, [&] {
            std::ostringstream again;
            compare::cached_network(cache, network, again);
            if (again.str().find("making tiny") == std::string::npos) {
                throw std::runtime_error("not made again");
            }
        }));
        // symlink_status does not follow a link, so the cached file must now be a regular file,
        // not the planted FIFO or link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(read_file(file), whole);
        std::ostringstream kept;
        compare::cached_network(cache, network, kept);
        // A third call prints nothing, so the network made again passes the check as it is.
        EXPECT_EQ(kept.str(), "");  // whole again: used as it is
    }
}

TEST(ToolFaults, ANetworkWithFewerArcLinesThanItsProblemLineSaysIsNoted) {
    TempDir dir;
    // The problem line promises 6 arcs while only 3 arc lines follow; the run goes on and only
    // notes the gap.
    dir.write("cut.gr", "p sp 4 6\na 1 2 1\na 2 3 1\na 3 4 1\n");
    const auto result = run_tool(
        compare_exe, {"-q", "-i", "1", "-p", "bf", "--bin-dir", bin_dir.string(), "cut.gr"},
        dir.path());
    EXPECT_NE(result.out.find("NOTE: cut.gr: its problem line promises 6 arcs, the file holds 3 "
                              "arc lines"),
              std::string::npos)
        << result.out << result.err;
}

TEST(ToolFaults, TemporaryFilesOfKilledRunsAreSweptFromTheCacheAndLiveOnesKept) {
    TempDir dir;
    const fs::path cache = dir.path() / "cache";
    fs::create_directory(cache);
    // Sets the access and modification times to `seconds` ago; flags 0 follows links.
    const auto age = [](const fs::path& file, int seconds) {
        const struct timespec times[2] = {{time(nullptr) - seconds, 0},
                                          {time(nullptr) - seconds, 0}};
        utimensat(AT_FDCWD, file.c_str(), times, 0);
    };
    // A run killed an hour ago left its hold and a half-made network.
    dir.write("cache/.run-killed", "");
    age(cache / ".run-killed", 3600);
    dir.write("cache/.old-n24-1.gr.tmp-abcdef", "p sp 24 5");
    age(cache / ".old-n24-1.gr.tmp-abcdef", 3600);
    {
        // A live run started a minute ago and is making a network now.
        const compare::CacheHold live(cache);
        for (const auto& entry : fs::directory_iterator(cache)) {
            // Only the hold just made by `live` is aged to a minute; .run-killed keeps its hour.
            if (entry.path().filename().string().starts_with(".run-") &&
                entry.path().filename() != ".run-killed") {
                age(entry.path(), 60);
            }
        }
        dir.write("cache/.live-n16-2.gr.tmp-ghijkl", "p sp 16");
        age(cache / ".live-n16-2.gr.tmp-ghijkl", 30);
        // Taking a second hold sweeps the cache: the killed run's hold and temporary file go,
        // while the live run's temporary file stays.
        const compare::CacheHold next(cache);
        const auto names = names_in(cache);
        EXPECT_EQ(std::count(names.begin(), names.end(), ".old-n24-1.gr.tmp-abcdef"), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), ".run-killed"), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), ".live-n16-2.gr.tmp-ghijkl"), 1);
    }
    // Once no run holds the cache, what is left is swept too.
    const compare::CacheHold last(cache);
    for (const std::string& name : names_in(cache)) {
        EXPECT_TRUE(name.starts_with(".run-")) << name;
    }
}

}  // namespace
}  // namespace apsp::tool_tests

// ---- terminal control and saved results -----------------------------------------------------

namespace apsp::tool_tests {
namespace {

using compare::Outcome;

bool holds_control(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // The cast matters because char may be signed: byte 0xff would otherwise compare as
        // negative and count as control. Tab counts, newline does not, and 0x7f counts.
        return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
    });
}

TEST(ToolFaults, NamesFromFilesReachTheTerminalOnlyAsPrintableText) {
    TempDir dir;
    const std::string hostile = "\x1b]0;PWNED\a\x1b[2J";
    // Sizes -n4 and -n5 make the two files a growing series, so the output prints a growth line
    // naming the series.
    for (const char* size : {"-n4.gr", "-n5.gr"}) {
        dir.write(hostile + "x" + size, chain_network);
    }
    const auto result =
        run_tool(compare_exe,
                 {"-q", "--min-time", "0.002", "-r", "1", "-p", "bf,fwg", "--bin-dir",
                  bin_dir.string(), hostile + "x-n4.gr", hostile + "x-n5.gr"},
                 dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // Each of the three control bytes of the name is printed as '?', and the rest stays as it was.
    EXPECT_NE(result.out.find("Growth exponents k over ?]0;PWNED??[2Jx"), std::string::npos)
        << result.out;
    EXPECT_FALSE(holds_control(result.out)) << result.out;
    EXPECT_FALSE(holds_control(result.err)) << result.err;
}

// A saved run of the chain: one record per program, `seconds` each.
compare::Results saved_run(const std::vector<std::string>& programs,
                           const std::vector<double>& seconds, std::int32_t sum = 10) {
    // The chain as one network of 4 nodes and 4 arcs, so the saved run needs no network file.
    compare::Results results;
    compare::Network network;
    network.label = "chain.gr";
    network.facts.n = 4;
    network.facts.m = 4;
    results.networks = {network};
    for (const std::string& program : programs) {
        compare::RunRecord record;
        record.program = program;
        record.iterations = 100;
        record.sum = sum;
        record.work_per_iteration = 7;
        for (const double s : seconds) {
            // One sample per entry of `seconds`; the other two fields are -1.
            record.samples.push_back({s, -1, -1});
        }
        results.records.push_back(record);
    }
    return results;
}

TEST(ToolFaults, DiffSaysWhatItDidNotJudgeAndNamesTheCellOfEveryError) {
    const std::vector<double> times = {0.50, 0.51, 0.52};
    const std::string escape = "bf\x1b[2J";
    struct Case {
        const char* what;
        compare::Results old_run;
        compare::Results new_run;
        int status;
        std::vector<std::string> says;  // each on a line of its own output
    };
    // Each case writes both runs with results_text and runs diff; every entry of `says` must start
    // one line of the output.
    const Case cases[] = {
        {"a cell only in each run",
         saved_run({"bf", "pape"}, times),
         saved_run({"bf", "fwg"}, times),
         0,
         {"not judged: chain.gr pape: only in old.json",
          "not judged: chain.gr fwg: only in new.json"}},
        {"a cell twice in the new run",
         saved_run({"bf"}, times),
         saved_run({"bf", "bf"}, times),
         2,
         {"apsp-compare: new.json: the cell chain.gr bf appears twice"}},
        {"a cell twice in the old run",
         saved_run({"bf", "bf"}, times),
         saved_run({"bf"}, times),
         2,
         {"apsp-compare: old.json: the cell chain.gr bf appears twice"}},
        {"every cell below the clock's step",
         saved_run({"bf", "fwg"}, {0, 0, 0}),
         saved_run({"bf", "fwg"}, {0, 0, 0}),
         2,
         {"apsp-compare: every cell that ran in both runs has a sample below the clock's step"}},
        {"a time that is no reading",
         saved_run({"bf", "fwg"}, times),
         [&] {
             compare::Results run = saved_run({"bf", "fwg", "pape"}, times);
             // One sample of bf in the new run is a positive value far below any clock step, so
             // that cell alone is not judged.
             run.records[0].samples[1].seconds = 5e-324;
             return run;
         }(),
         0,
         {"not judged: chain.gr bf: a sample below the clock's step in new.json",
          "not judged: chain.gr pape: only in new.json"}},
        {"every time no reading",
         saved_run({"bf"}, {5e-324, 5e-324, 5e-324}),
         saved_run({"bf"}, {5e-324, 5e-324, 5e-324}),
         2,
         {"apsp-compare: every cell that ran in both runs has a sample below the clock's step"}},
        {"control characters in a program's name",
         saved_run({escape}, times),
         saved_run({escape}, times, 11),
         2,
         {"apsp-compare: 'bf?[2J' is neither one of the nine programs nor a baseline"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("old.json", compare::results_text(c.old_run));
        dir.write("new.json", compare::results_text(c.new_run));
        const auto result = run_tool(compare_exe, {"diff", "old.json", "new.json"}, dir.path());
        EXPECT_EQ(result.exit_status, c.status) << result.out << result.err;
        const std::vector<std::string> lines = lines_of(result.out + result.err);
        for (const std::string& line : c.says) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.starts_with(line); }))
                << line << "\n"
                << result.out << result.err;
        }
        // Whatever the case, no control byte reaches the output and standard error holds at most
        // one line.
        EXPECT_FALSE(holds_control(result.out + result.err)) << result.out << result.err;
        EXPECT_LE(lines_of(result.err).size(), 1u) << result.err;
    }
}

TEST(ToolFaults, ResultsReadersHaveBoundsOnSizeAndSamples) {
    TempDir dir;
    // One sample more than samples_per_cell_bound, which the message puts at 10000.
    const std::vector<double> many(compare::samples_per_cell_bound + 1, 0.5);
    dir.write("good.json", compare::results_text(saved_run({"bf"}, {0.5, 0.5, 0.5})));
    dir.write("samples.json", compare::results_text(saved_run({"bf"}, many)));
    {
        // The stream is closed at the end of its block, so resize_file sees all the text written.
        std::ofstream big(dir.path() / "big.json");
        big << compare::results_text(saved_run({"bf"}, {0.5}));
    }
    // resize_file pads with zero bytes up to one byte over results_file_bound, the 32 MiB of the
    // message.
    fs::resize_file(dir.path() / "big.json", compare::results_file_bound + 1);
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"samples.json",
         "samples.json: run 1 (chain.gr bf): \"seconds\" holds 10001 samples, more "
         "than the 10000 a cell may hold"},
        {"big.json",
         "cannot read 'big.json': it is larger than 32 MiB, the most such a file may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The bad file is tried as the old run, as the new run, and in merge; each must give
        // exactly the message, status 2, and nothing on standard output.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"diff", c.file, "good.json"},
              std::vector<std::string>{"diff", "good.json", c.file},
              std::vector<std::string>{"merge", c.file}}) {
            const auto result = run_tool(compare_exe, args, dir.path());
            EXPECT_EQ(result.exit_status, 2);
            EXPECT_EQ(result.err, "apsp-compare: " + std::string(c.says) + "\n") << result.err;
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST(ToolFaults, DiffHonoursStopSignalsWhileItReads) {
    // A saved run near the size bound: reading it takes long enough to be caught at it.
    TempDir dir;
    compare::Results large;
    std::vector<double> samples(compare::samples_per_cell_bound);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.123456789 + static_cast<double>(i) * 1e-9;
    }
    // 14 networks of the chain, each with a record of the bound's 10000 samples, 140000 samples in
    // all; each record points to its own network.
    for (int copy = 0; copy < 14; ++copy) {
        compare::Results one = saved_run({"bf"}, samples);
        one.networks[0].label = "chain-" + std::to_string(copy);
        one.records[0].network = large.networks.size();
        large.networks.push_back(one.networks[0]);
        large.records.push_back(one.records[0]);
    }
    std::string text = compare::results_text(large);
    // The text must stay under the size bound, or diff would refuse it instead of reading it.
    ASSERT_LT(text.size(), compare::results_file_bound);
    dir.write("old.json", text);
    dir.write("new.json", text);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_label(s));
        const pid_t pid =
            start({compare_exe, "diff", "old.json", "new.json"}, dir.path(), dir.path() / "err");
        // Sending the signal before the tool handles it would end it by the default action rather
        // than with status 130, so the wait comes first; the extra 100 ms places the signal inside
        // the reading.
        ASSERT_TRUE(wait_until([&] { return catches_signal(pid, s); }, 30));
        usleep(100000);
        kill(pid, s);
        const int status = status_of(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
            << status << ": " << read_file(dir.path() / "err");
    }
}

// ---- the generator's pair of files ----------------------------------------------------------

TEST(ToolFaults, ARoadNetworkAndItsCoordinatesAreWrittenTogetherOrNotAtAll) {
    const struct {
        const char* what;
        const char* output;
        const char* says;
    } cases[] = {
        {"a full device", "/dev/full", "apsp-gen: cannot write '/dev/full'"},
        {"a folder", "folder", "apsp-gen: cannot open 'folder' for writing"},
        {"the coordinates' own name", "c.txt", "apsp-gen: -o and --coordinates name the same"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir.path() / "folder");
        dir.write("c.txt", "earlier\n");
        const auto result = run_tool(
            gen_exe, {"road", "-n", "300", "--coordinates", "c.txt", "-o", c.output}, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_TRUE(result.err.starts_with(c.says)) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        // The earlier coordinates file stays as it was, and no other file appeared.
        EXPECT_EQ(read_file(dir.path() / "c.txt"), "earlier\n");
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"c.txt", "folder"}));
    }
    // Stopped while writing: both earlier files stay, and no temporary one.
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_label(s));
        TempDir dir;
        TempDir logs;
        dir.write("c.txt", "earlier\n");
        dir.write("net.gr", "earlier\n");
        // 400000 nodes make writing take long enough for the temporary file to be seen.
        const pid_t gen =
            start({gen_exe, "road", "-n", "400000", "--coordinates", "c.txt", "-o", "net.gr"},
                  dir.path(), logs.path() / "err");
        ASSERT_TRUE(wait_until([&] { return holds_temporary(dir.path()); }, 60));
        kill(gen, s);
        const int status = status_of(gen);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << status;
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"c.txt", "net.gr"}));
        EXPECT_EQ(read_file(dir.path() / "c.txt"), "earlier\n");
        EXPECT_EQ(read_file(dir.path() / "net.gr"), "earlier\n");
    }
    // And written: the pair describes the same network.
    TempDir dir;
    const auto made = run_tool(
        gen_exe, {"road", "-n", "300", "--coordinates", "c.txt", "-o", "net.gr"}, dir.path());
    ASSERT_EQ(made.exit_status, 0) << made.err;
    // The first lines of both files must be equal, showing the pair describes the same network.
    EXPECT_EQ(lines_of(read_file(dir.path() / "c.txt")).front(),
              lines_of(read_file(dir.path() / "net.gr")).front());
}

// One rule for every writer of a network and its coordinates file (road, import, cut): with
// --coordinates FILE the network goes to a file named by -o, and the two are written together;
// standard output takes the network only as a named device (-o /dev/stdout), and "-" or an
// empty name is no coordinates file.
TEST(GenCommand, ANetworkAndItsCoordinatesFollowOneRuleInEveryCommand) {
    TempDir dir;
    // net.gr and net.co are made first; they are the inputs of cut, together with roads.geojson
    // for import.
    const auto made = run_tool(
        gen_exe, {"road", "-n", "30", "--coordinates", "net.co", "-o", "net.gr"}, dir.path());
    ASSERT_EQ(made.exit_status, 0) << made.err;
    dir.write("roads.geojson",
              R"({"type": "FeatureCollection", "features": [{"type": "Feature", )"
              R"("properties": {"highway": "residential"}, "geometry": {"type": "LineString", )"
              R"("coordinates": [[0, 0], [0.001, 0], [0.002, 0]]}}]})");
    // What /dev/stdout is, in a folder of the test's own.
    fs::create_symlink("/proc/self/fd/1", dir.path() / "stdout");
    // The sorted names of the inputs; after every case the folder must be back to exactly these.
    const std::vector<std::string> inputs = {"net.co", "net.gr", "roads.geojson", "stdout"};
    const std::vector<std::vector<std::string>> commands = {
        {"road", "-n", "20"},
        {"import", "roads.geojson"},
        {"cut", "--from", "net.gr", "--from-coordinates", "net.co", "-n", "5"},
    };
    const std::string needs_output =
        "apsp-gen: --coordinates needs -o FILE: the network and its coordinates are written "
        "together or not at all (-o /dev/stdout writes the network to standard output)\n";
    const struct {
        std::vector<std::string> args;
        const char* says;  // nullptr: both files written
    } cases[] = {
        {{"--coordinates", "c.co"}, needs_output.c_str()},
        {{"--coordinates", "c.co", "-o", "-"}, needs_output.c_str()},
        {{"--coordinates", "-", "-o", "out.gr"},
         "apsp-gen: --coordinates '-': the coordinates go to a file of their own, written "
         "together with the network\n"},
        {{"--coordinates", "", "-o", "out.gr"},
         "apsp-gen: --coordinates '': the coordinates go to a file of their own, written "
         "together with the network\n"},
        {{"--coordinates", "c.co", "-o", "out.gr"}, nullptr},
        {{"--coordinates", "c.co", "-o", "stdout"}, nullptr},
    };
    for (const auto& command : commands) {
        for (const auto& c : cases) {
            std::vector<std::string> args = command;
            args.insert(args.end(), c.args.begin(), c.args.end());
            SCOPED_TRACE(::testing::PrintToString(args));
            const auto result = run_tool(gen_exe, args, dir.path());
            if (c.says != nullptr) {
                EXPECT_EQ(result.exit_status, 2);
                EXPECT_EQ(result.err, c.says);
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(names_in(dir.path()), inputs);
                continue;
            }
            ASSERT_EQ(result.exit_status, 0) << result.err;
            // The last argument is the -o value; for the stdout link the network is read from the
            // captured standard output.
            const std::string network =
                c.args.back() == "stdout" ? result.out : read_file(dir.path() / "out.gr");
            // The network begins with a comment line naming apsp-gen and the command that made it.
            EXPECT_TRUE(network.starts_with("c made by: apsp-gen " + command.front())) << network;
            EXPECT_EQ(lines_of(read_file(dir.path() / "c.co")).front(), lines_of(network).front());
            // Both outputs are removed so the next case starts from the inputs alone.
            fs::remove(dir.path() / "c.co");
            fs::remove(dir.path() / "out.gr");
            EXPECT_EQ(names_in(dir.path()), inputs);
        }
    }
}

// ---- tools/network-stats --------------------------------------------------------------------

// Bad networks get one line and status 2, never a traceback, a huge allocation or a wait on a
// FIFO; a '|' in a name stays inside its table cell.
TEST(ToolFaults, NetworkStatsRefusesBadNetworksInOneLine) {
    const std::string python = compare::find_executable("python3");
    if (python.empty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    // APSP_SOURCE_DIR is a string literal joined to the script's path at compile time.
    const std::string script = APSP_SOURCE_DIR "/tools/network-stats";
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* text;  // written to the file; nullptr: the FIFO
        const char* says;
    } cases[] = {
        {"zero.gr", "p sp 0 0\n", "zero.gr: line 1: a network of 0 nodes"},
        {"empty.gr", "", "empty.gr: no problem line (p sp n m)"},
        {"above.gr", "p sp 3 1\na 1 5 2\n", "above.gr: line 2: node 5 is outside 0..3"},
        {"sign.gr", "p sp 3 1\na -1 2 5\n",
         "sign.gr: line 2: '-1' is not a whole number of 0 or more"},
        {"huge.gr", "p sp 30000000 1\na 1 2 3\n",
         "huge.gr: line 1: n = 30000000 is above 200000, the most this script reads"},
        {"bare.gr", "p sp 3 0\n", "bare.gr: no arc lines"},
        {"fifo", nullptr, "fifo: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The FIFO case writes nothing; it uses the FIFO made above.
        if (c.text != nullptr) {
            dir.write(c.name, c.text);
        }
        const auto result = run_tool(python, {script, c.name}, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.err, std::string("network-stats: ") + c.says + "\n");
        EXPECT_EQ(result.out, "");
    }
    dir.write("a|b.gr", "p sp 3 2\na 1 2 3\na 2 3 1\n");
    const auto table = run_tool(python, {script, "a|b.gr"}, dir.path());
    EXPECT_EQ(table.exit_status, 0) << table.err;
    // The '|' in the name is written as "\|", so the row keeps three cells: name, 3 nodes and 2
    // arcs.
    EXPECT_NE(table.out.find("\n| a\\|b.gr | 3 | 2 |"), std::string::npos) << table.out;
}

// ---- loose options ----------------------------------------------------------------------------

TEST(ToolFaults, LooseOptionsAreRefusedInTheToolsOwnWords) {
    TempDir dir;
    dir.write("net.gr", chain_network);
    const std::string bin = bin_dir.string();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--min-samples", "5", "--max-samples", "3", "net.gr"},
         "apsp-compare: --min-samples 5 is above --max-samples 3\n"},
        {{"scale", "--min-samples", "5", "--max-samples", "3"},
         "apsp-compare: --min-samples 5 is above --max-samples 3\n"},
        {{"--csv", "F", "--json", "./F", "net.gr"},
         "apsp-compare: --csv and --json name the same file; give each its own\n"},
        {{"--timeout", "1e-320", "net.gr"},
         "apsp-compare: --timeout: '1e-320' is not 0 or a number in 0.001..1e+06\n"},
        {{"scale", "--sizes", "50,50"}, "apsp-compare: --sizes names 50 twice\n"},
        {{"scale", "--plot", "a\nb.png"},
         "apsp-compare: --plot: a file name with a control character (a newline, an escape) is "
         "refused\n"},
        {{"-p", "bogus", "net.gr"},
         "apsp-compare: --programs: 'bogus' is not one of spheap, bf, spdial, spdial_trace, "
         "pape, pape_batch, fwa, fwa_batch, fwg, none\n"},
        {{"scale", "--family", "ring"},
         "apsp-compare: --family: 'ring' is not one of random, grid, complete\n"},
        {{"diff", "net.gr"}, "apsp-compare: new is required\n"},
        {{"explain", "-p", "foo", "net.gr"},
         "apsp-compare: --programs: 'foo' is not one of spheap, bf, pape, spdial, fwa, fwg\n"},
        {{"road", "-n", "10", "--metric", "foo"},
         "apsp-gen: --metric: 'foo' is not one of distance, time\n"},
        {{"import", "--metric", "foo", "net.gr"},
         "apsp-gen: --metric: 'foo' is not one of distance, time\n"},
        {{"import", "--component", "most", "net.gr"},
         "apsp-gen: --component: 'most' is not one of largest, all\n"},
        {{"import", "net.gr", "-o", "same.gr", "--coordinates", "./same.gr"},
         "apsp-gen: -o and --coordinates name the same file; give each its own\n"},
        {{"road", "-n", "9", "-o", "same.gr", "--coordinates", "x/../same.gr"},
         "apsp-gen: -o and --coordinates name the same file; give each its own\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // The tool is chosen by the message's prefix; compare commands other than diff and explain
        // get --bin-dir added.
        const bool gen = std::string_view(c.says).starts_with("apsp-gen");
        std::vector<std::string> args = c.args;
        if (!gen && args.front() != "diff" && args.front() != "explain") {
            args.insert(args.end(), {"--bin-dir", bin});
        }
        const auto result = run_tool(gen ? gen_exe : compare_exe, args, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.err, c.says);
        EXPECT_EQ(result.out, "");
        // No refused command may leave a file behind.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"net.gr"});
    }
    // Two names of one file (a hard link) are one output.
    fs::create_hard_link(dir.path() / "net.gr", dir.path() / "twin.co");
    const auto twins = run_tool(
        gen_exe, {"road", "-n", "9", "-o", "net.gr", "--coordinates", "twin.co"}, dir.path());
    EXPECT_EQ(twins.err, "apsp-gen: -o and --coordinates name the same file; give each its own\n");
    EXPECT_EQ(read_file(dir.path() / "net.gr"), chain_network);
    fs::remove(dir.path() / "twin.co");
    // A cell all of whose samples are below the clock's step says so.
    const auto below =
        run_tool(compare_exe, {"-q", "-i", "1", "-r", "3", "-p", "bf", "--bin-dir", bin, "net.gr"},
                 dir.path());
    // at(2) throws when the output has fewer than three lines; that line must show a value below
    // the clock step with "<", not "0 [0..0]".
    EXPECT_EQ(lines_of(below.out).at(2).find("0 [0..0]"), std::string::npos) << below.out;
    EXPECT_NE(lines_of(below.out).at(2).find(" <"), std::string::npos) << below.out;
    // The largest --max-n: no overflow, and its top size stays (moved off 2^31 - 1 + 1).
    const auto sizes = compare::study_sizes("random", 2147483000, 2147483647, 2);
    EXPECT_EQ(sizes, (std::vector<std::int32_t>{2147483000, 2147483646}));
}

}  // namespace
}  // namespace apsp::tool_tests

// ---- the output set: plots, links, permissions and markup ------------------------------------

namespace apsp::tool_tests {
namespace {

// A PNG cut short (as a full disk leaves it, gnuplot still exiting 0), an SVG without its end,
// and a gnuplot stopped by SIGTERM while it draws: no half plot is published, an interrupt
// leaves the earlier report as it was and says nothing of a report written.
TEST(ToolFaults, APlotCutShortOrStoppedIsNeverPublishedHalf) {
    struct Case {
        const char* name;
        std::string gnuplot;  // the stand-in's body; it finds its output file in the script
        bool stop;            // SIGTERM once it started
        const char* in_report;
    };
    // The script's second line is "set output 'FILE'".
    const std::string output = "out=$(sed -n \"2s/^set output '\\\\(.*\\\\)'$/\\\\1/p\" \"$1\")\n";
    const Case cases[] = {
        {"a PNG without its end chunk, exit 0",
         output + "case \"$out\" in *.png) printf '\\211PNG\\r\\n\\032\\nhalf' > \"$out\";; "
                  "*) printf '<svg></svg>' > \"$out\";; esac",
         false, "Not drawn: gnuplot failed on time.png: the PNG is cut short (no end chunk)"},
        {"an SVG without its closing tag, exit 0",
         output +
             "printf '\\211PNG\\r\\n\\032\\n' > \"$out\"\nprintf '\\0\\0\\0\\0IEND\\256B`\\202' >> "
             "\"$out\"\ncase \"$out\" in *.svg) printf '<svg><g>' > \"$out\";; esac",
         false, "Not drawn: gnuplot failed on time.svg: the SVG is cut short (no closing tag)"},
        {"SIGTERM while a plot is drawn", "touch \"$STARTED\"\nexec sleep 30", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("net.gr", chain_network);
        const fs::path gnuplot =
            write_script(dir, "fake-gnuplot",
                         "STARTED='" + (dir.path() / "started").string() + "'\n" + c.gnuplot);
        fs::create_directory(dir.path() / "rep");
        const std::string earlier = "earlier report\n";
        dir.write("rep/report.md", earlier);
        // An earlier time.png lets the test see whether a cut plot replaced it.
        dir.write("rep/time.png", earlier);
        dir.write("out.json", earlier);
        const std::vector<std::string> args = {compare_exe, "-q",
                                               "-i",        "1",
                                               "-r",        "1",
                                               "-p",        "bf",
                                               "--bin-dir", bin_dir.string(),
                                               "--gnuplot", gnuplot.string(),
                                               "--report",  "rep",
                                               "--json",    "out.json",
                                               "net.gr"};
        if (c.stop) {
            const pid_t pid = start(args, dir.path(), dir.path() / "err.txt");
            // SIGTERM is sent only once the script has started, so it arrives while a plot is
            // being drawn.
            ASSERT_TRUE(wait_until([&] { return fs::exists(dir.path() / "started"); }, 60));
            kill(pid, SIGTERM);
            const int status = status_of(pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 130);
            for (const char* name : {"rep/report.md", "rep/time.png", "out.json"}) {
                EXPECT_EQ(read_file(dir.path() / name), earlier) << name;
            }
            // No report.html may appear, since nothing of the report was published.
            EXPECT_FALSE(fs::exists(dir.path() / "rep" / "report.html"));
            EXPECT_NE(read_file(dir.path() / "err.txt").find("no file written"), std::string::npos);
        } else {
            const auto result = run_tool(args.front(), {args.begin() + 1, args.end()}, dir.path());
            EXPECT_EQ(result.exit_status, 0) << result.err;
            const std::string report = read_file(dir.path() / "rep" / "report.md");
            EXPECT_NE(report.find(c.in_report), std::string::npos) << report;
            // The cut plot is not published: the earlier time.png stays.
            EXPECT_EQ(read_file(dir.path() / "rep" / "time.png"), earlier);
            EXPECT_NE(read_file(dir.path() / "out.json"), earlier);
            EXPECT_NE(result.out.find("Report written to"), std::string::npos);
        }
        // Both the run folder and the report folder are checked for temporary files.
        EXPECT_FALSE(holds_temporary(dir.path()));
        EXPECT_FALSE(holds_temporary(dir.path() / "rep"));
    }
}

// A file of the set that cannot be written (here: larger than the file-size limit, as a full
// disk refuses it) leaves every file of the set as it was: the JSON elsewhere is not replaced
// while the report stays old.
TEST(ToolFaults, AFileOfTheSetThatCannotBeWrittenLeavesEveryFileAsItWas) {
    TempDir dir;
    dir.write("net.gr", chain_network);
    fs::create_directory(dir.path() / "rep");
    const std::string earlier = "earlier\n";
    for (const char* name : {"out.json", "out.csv", "rep/report.md"}) {
        dir.write(name, earlier);
    }
    // 8 blocks: room for the CSV and report.md, not for the JSON (its findings' sections) nor
    // report.html. SIGXFSZ is ignored, so the write fails (EFBIG) instead of ending the tool.
    const std::string command = "trap '' XFSZ; ulimit -f 8; exec '" + compare_exe +
                                "' -q -i 1 -r 1 -p bf --bin-dir '" + bin_dir.string() +
                                "' --gnuplot no-such-gnuplot --report rep --json out.json "
                                "--csv out.csv net.gr";
    const auto result = run_tool("/bin/sh", {"-c", command}, dir.path());
    // Status 2 names out.json, and no report was announced.
    EXPECT_EQ(result.exit_status, 2) << result.err;
    EXPECT_NE(result.err.find("cannot write 'out.json'"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Report written"), std::string::npos) << result.out;
    // Every file of the set is left as it was, including those small enough to fit.
    for (const char* name : {"out.json", "out.csv", "rep/report.md"}) {
        EXPECT_EQ(read_file(dir.path() / name), earlier) << name;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "rep" / "report.html"));
    EXPECT_FALSE(holds_temporary(dir.path()));
    EXPECT_FALSE(holds_temporary(dir.path() / "rep"));
}

// Every output is written through its symbolic link, as apsp-gen -o writes: the link stays and
// the file it names is written (created when missing); a loop is refused before anything runs.
// Plots get the permissions report.md gets.
TEST(ToolFaults, OutputsFollowTheirLinksAndPlotsAreAsReadableAsTheReport) {
    // The test needs gnuplot, because one case writes a plot through its link.
    if (compare::find_executable("gnuplot").empty()) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    struct Case {
        const char* name;
        const char* link;    // the path given on the command line (or in the report folder)
        const char* target;  // where the link points
        bool exists;         // the target exists before the run
        bool refused;
    };
    const Case cases[] = {
        {"--json through a link", "d", "target.json", true, false},
        {"--json through a dangling link", "d", "made.json", false, false},
        {"--json through a chain of links", "d", "e", true, false},
        {"--json through a loop", "d", "d", false, true},
        {"a plot in the report folder through a link", "rep/work.png", "../kept.png", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("net.gr", chain_network);
        fs::create_directory(dir.path() / "rep");
        const fs::path link = dir.path() / c.link;
        // The chain needs two links: d points to e, which points to the existing target.json.
        if (std::string(c.target) == "e") {
            fs::create_symlink("target.json", dir.path() / "e");
            dir.write("target.json", "earlier\n");
        } else if (c.exists) {
            // parent_path of "d" is empty, while for "rep/work.png" it is "rep", so "../kept.png"
            // lands in the run folder.
            dir.write(fs::path(c.link).parent_path() / c.target, "earlier\n");
        }
        fs::create_symlink(c.target, link);
        std::vector<std::string> args = {
            "-q",       "-i", "1", "-r", "1", "-p", "bf", "--bin-dir", bin_dir.string(),
            "--report", "rep"};
        // --json is given only for the d cases; the plot case relies on --report writing work.png.
        if (std::string(c.link) == "d") {
            args.insert(args.end(), {"--json", "d"});
        }
        args.push_back("net.gr");
        // A umask of 022 is set around the run so that 0644 is the expected mode; the tool
        // inherits it, and the test's own umask is restored afterwards.
        const mode_t mask = umask(022);
        const auto result = run_tool(compare_exe, args, dir.path());
        umask(mask);
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.refused) {
            EXPECT_EQ(result.exit_status, 2);
            EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
            EXPECT_NE(result.err.find("cannot write 'd'"), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "");
            continue;
        }
        EXPECT_EQ(result.exit_status, 0) << result.err;
        // For the chain the file written is target.json; otherwise it is the target beside the
        // link.
        const fs::path written = std::string(c.target) == "e" ? dir.path() / "target.json"
                                                              : link.parent_path() / c.target;
        const std::string text = read_file(written);
        // A JSON output holds "format", and a plot starts with the PNG signature.
        EXPECT_TRUE(text.find("\"format\"") != std::string::npos || text.starts_with("\x89PNG"))
            << written;
        for (const char* name : {"rep/report.md", "rep/report.html", "rep/work.png"}) {
            // fs::status follows links, so for the plot case this checks the file at the end of
            // rep/work.png.
            EXPECT_EQ(fs::status(dir.path() / name).permissions() & fs::perms::all, fs::perms(0644))
                << name << "\n"
                << result.err;
        }
    }
}

// Labels, the command and the date reach report.md and report.html as text: no tag, link or
// image of theirs, no code span broken, no control character.
TEST(ToolFaults, MarkupFromOutsideIsInertInBothReports) {
    struct Case {
        const char* name;
        std::string label;
        std::string command;
        std::string date;
    };
    // Hostile markup in the label, backticks in the command, and control bytes with a forged
    // heading in the date.
    const Case cases[] = {
        {"an image with a handler", "<img src=x onerror=alert(1)>", "apsp-compare", "2026-01-01"},
        {"a script", "<script>alert(1)</script>", "apsp-compare", "2026-01-01"},
        {"a javascript: link", "[click](javascript:alert(1))", "apsp-compare", "2026-01-01"},
        {"backticks in the command", "n", "apsp-compare 'a ` b `` c'", "2026-01-01"},
        {"a command ending in a backtick", "n", "x`", "2026-01-01"},
        {"ESC and newlines in the date", "n", "apsp-compare",
         "2026\x1b]0;PWNED\a\n## forged\n<iframe src=x></iframe>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        compare::Results results;
        // A single network whose label and path both carry the hostile text, so it reaches every
        // place a name is printed.
        results.networks.resize(1);
        results.networks[0].label = c.label;
        results.networks[0].path = c.label;
        results.networks[0].facts.n = 4;
        results.command = c.command;
        results.date = c.date;
        results.machine.processor = "test processor";
        compare::RunRecord record;
        record.program = "bf";
        record.iterations = 1;
        record.samples = samples_of({0.5});
        record.sum = 10;
        results.records = {record};
        compare::summarize_cells(results.records);
        compare::ResultOutputs outputs;
        outputs.report.folder = dir.path().string();
        // A gnuplot that does not exist means no plot is drawn, yet both reports must still be
        // written and present_results must return true.
        outputs.report.gnuplot = "no-such-gnuplot-here";
        std::ostringstream out;
        std::ostringstream warnings;
        ASSERT_TRUE(compare::present_results(out, warnings, results, outputs));
        const std::string markdown = read_file(dir.path() / "report.md");
        const std::string html = read_file(dir.path() / "report.html");
        // In Markdown a character is inert when a backslash escapes it; in HTML no tag of the
        // label's is left, nor a link.
        const auto raw_in_markdown = [&](const std::string& token) {
            for (std::size_t at = markdown.find(token); at != std::string::npos;
                 at = markdown.find(token, at + 1)) {
                if (at == 0 || markdown[at - 1] != '\\') {
                    return true;
                }
            }
            return false;
        };
        for (const char* raw : {"<img", "<script", "<iframe", "](javascript:"}) {
            EXPECT_FALSE(raw_in_markdown(raw)) << raw << "\n" << markdown;
        }
        // In the HTML these must not appear at all, escaped or not.
        for (const char* raw : {"<img", "<iframe", "href"}) {
            EXPECT_EQ(html.find(raw), std::string::npos) << raw << "\n" << html;
        }
        // find and rfind meet only when there is one "<script" (or none): the page's own.
        EXPECT_EQ(html.find("<script"), html.rfind("<script")) << "only the page's own script";
        for (const std::string& text : {markdown, html}) {
            // Neither report may hold ESC, BEL, or the forged heading after a newline.
            for (const char* raw : {"\x1b", "\a", "\n## forged"}) {
                EXPECT_EQ(text.find(raw), std::string::npos) << raw << "\n" << text;
            }
        }
        const std::string command_line = markdown.substr(markdown.find("Command: "));
        // A command holding backticks must be fenced by a longer run of them: three here, since
        // the longest run inside is two. A command ending in a backtick gets double backticks with
        // a space on each side.
        const std::string expected = c.command == "x`" ? "Command: `` x` ``\n"
                                     : c.command.find('`') != std::string::npos
                                         ? "Command: ```apsp-compare 'a ` b `` c'```\n"
                                         : "Command: `" + c.command + "`\n";
        EXPECT_TRUE(command_line.starts_with(expected)) << command_line;
    }
}

}  // namespace
}  // namespace apsp::tool_tests

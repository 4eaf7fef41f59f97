// Starting one program with its standard input answered from a string, collecting its
// output, and stopping it, with whatever it started, when it runs past a deadline.
#pragma once

#include <string>
#include <vector>

namespace apsp::compare {

struct ProcessResult {
    bool started = false;
    bool timed_out = false;
    bool interrupted = false;  // SIGINT, SIGTERM or SIGHUP came; the program was stopped
    int exit_status = -1;      // -1 when the program ended by a signal or never started
    int signal = 0;
    // The program exited, but a process it started kept its standard output or error open
    // past a grace of a second; the group was then ended.
    bool output_held = false;
    std::string out;  // the last part of standard output (the report lies at its end)
    std::string err;  // the first part of standard error
    std::string launch_error;
    double child_seconds = -1;  // user + system processor time of the program (wait4)
    double wall_seconds = -1;   // from start to end
    // Peak resident memory of the program in bytes (wait4's ru_maxrss), -1 when not measured.
    std::int64_t peak_bytes = -1;
};

// Runs `program` with `args` in `workdir`, writes `input` to its standard input (without
// blocking, beside reading its outputs, so a program that does not read cannot stall it) and
// closes it. A timeout of 0 or below waits for ever. The program runs in a process group of
// its own and dies with this process (the parent-death signal); past the timeout its group
// gets SIGKILL, on an interrupt SIGTERM and, two seconds later, SIGKILL. Once the program
// exited its group gets SIGKILL, so nothing it started outlives it. A program that cannot be
// started (not executable, exec refused, as with E2BIG) is not `started` and `launch_error`
// says why.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workdir,
                          double timeout_seconds);

// Why `file` cannot be run as a program ("does not exist", "is a folder, not a program",
// "is not executable", ...), to follow the file's name; empty when it can.
std::string executable_problem(const std::string& file);

// Why the first word of a command names no program, as one phrase that names the word: a
// word with a '/' is the file itself (missing, a folder, not executable), another one is
// searched on PATH; empty when it names one.
std::string program_problem(const std::string& word);

// The executable file a name means: a name with a '/' itself, another one searched in the
// folders of PATH (an empty folder is the current one); empty when it names no executable
// regular file.
std::string find_executable(const std::string& name);

// Makes SIGINT, SIGTERM and SIGHUP (unless ignored, as under nohup) stop the running program
// and set `interrupted` instead of ending this process at once, so that the caller can remove
// its temporary files.
void catch_interrupts();
bool interrupt_requested();

}  // namespace apsp::compare

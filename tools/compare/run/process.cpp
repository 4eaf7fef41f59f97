#include "tools/compare/run/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace apsp::compare {

namespace {

constexpr std::size_t kept_output = 256 * 1024;

volatile sig_atomic_t interrupted_flag = 0;

void on_interrupt(int) {
    interrupted_flag = 1;
}

void close_fd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Appends what `fd` has; returns false at end of file.
bool drain(int fd, std::string& into, bool keep_tail) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (got == 0) {
        return false;
    }
    into.append(buffer, static_cast<std::size_t>(got));
    if (into.size() > 2 * kept_output) {
        if (keep_tail) {
            into.erase(0, into.size() - kept_output);
        } else {
            into.resize(kept_output);
        }
    }
    return true;
}

// The program runs in a process group of its own, so that whatever it starts is stopped
// with it and the pipes close.
void stop(pid_t pid, int signal_number) {
    if (kill(-pid, signal_number) != 0) {
        kill(pid, signal_number);
    }
}

// On an interrupt the program gets SIGTERM first, so that a tool (apsp-gen) can remove its
// temporary file; SIGKILL follows when it is still there after this long.
constexpr auto interrupt_grace = std::chrono::seconds(2);

}  // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or a dropped connection stops the run as SIGTERM does, unless the
    // user chose to ignore it (nohup).
    struct sigaction hangup {};
    sigaction(SIGHUP, nullptr, &hangup);
    if ((hangup.sa_flags & SA_SIGINFO) != 0 || hangup.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
}

bool interrupt_requested() {
    return interrupted_flag != 0;
}

std::string executable_problem(const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "does not exist" : std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a folder, not a program";
    }
    if (!S_ISREG(info.st_mode)) {
        return "is not a regular file";
    }
    if (access(file.c_str(), X_OK) != 0) {
        return "is not executable";
    }
    return {};
}

std::string find_executable(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return !name.empty() && executable_problem(name).empty() ? name : "";
    }
    const char* path = getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (executable_problem(candidate).empty()) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string program_problem(const std::string& word) {
    if (word.empty()) {
        return "the command is empty";
    }
    if (word.find('/') == std::string::npos) {
        return find_executable(word).empty() ? "'" + word + "' was not found on PATH" : "";
    }
    const std::string problem = executable_problem(word);
    return problem.empty() ? "" : "'" + word + "' " + problem;
}

namespace {

// The pipes of one run: the program's standard input, output and error, and a pipe that
// closes on exec, through which the child tells why it could not start.
struct Pipes {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int start[2] = {-1, -1};
};

void close_pipes(Pipes& pipes) {
    for (int* p : {pipes.in, pipes.out, pipes.err, pipes.start}) {
        close_fd(p[0]);
        close_fd(p[1]);
    }
}

bool open_pipes(Pipes& pipes) {
    for (int* p : {pipes.in, pipes.out, pipes.err, pipes.start}) {
        if (pipe2(p, O_CLOEXEC) != 0) {
            close_pipes(pipes);
            return false;
        }
    }
    return true;
}

// What the child sends through the start pipe when it cannot run the program.
struct StartFailure {
    int step = 0;  // 1: entering the working directory, 2: exec
    int error = 0;
};

// The child's side, from fork to exec: only async-signal-safe calls. It dies with this
// process, however that ends (SIGKILL included); a parent gone before prctl() is seen here.
[[noreturn]] void become_program(const std::string& program, std::vector<char*>& argv,
                                 const std::string& workdir, const Pipes& pipes, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    dup2(pipes.in[0], STDIN_FILENO);
    dup2(pipes.out[1], STDOUT_FILENO);
    dup2(pipes.err[1], STDERR_FILENO);
    StartFailure failure;
    if (chdir(workdir.c_str()) != 0) {
        failure = {1, errno};
    } else {
        execv(program.c_str(), argv.data());
        failure = {2, errno};
    }
    ssize_t ignored = write(pipes.start[1], &failure, sizeof failure);
    (void)ignored;
    _exit(127);
}

// Why the child did not reach the program, read from the start pipe (which closes on a
// successful exec); empty when it did.
std::string start_failure(int fd, const std::string& program, const std::string& workdir) {
    StartFailure failure;
    ssize_t got = 0;
    do {
        got = read(fd, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof failure)) {
        return {};
    }
    if (failure.step == 1) {
        return "cannot enter the working directory '" + workdir +
               "': " + std::strerror(failure.error);
    }
    if (failure.error == E2BIG) {
        return "cannot execute '" + program +
               "': its arguments and environment are longer than the system allows (" +
               std::strerror(failure.error) + ")";
    }
    return "cannot execute '" + program + "': " + std::strerror(failure.error);
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// How long a program's output may stay open after it exited: what a child of its own still
// prints within this time is kept; a child that holds the output longer is ended.
constexpr auto output_grace = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;

// Watching one started program: feeding its standard input, collecting its outputs, seeing
// it exit, and stopping its process group past the deadline, on an interrupt and after it
// exited.
struct Watch {
    pid_t pid = -1;
    int in_fd = -1;
    int out_fd = -1;
    int err_fd = -1;
    int exit_fd = -1;  // a pidfd, readable once the program exited; -1: checked by waitid
    const std::string& input;
    std::size_t written = 0;
    double timeout_seconds = 0;
    Clock::time_point deadline;
    bool exited = false;
    Clock::time_point exited_at;
    bool group_ended = false;  // SIGKILL sent to the group after the program's exit
    bool killed = false;       // stopped before it exited
    bool terminating = false;  // SIGTERM sent, SIGKILL not yet
    Clock::time_point kill_at;
    ProcessResult& result;

    Watch(const std::string& text, ProcessResult& into) : input(text), result(into) {}
};

// Writes what the program's standard input takes without blocking; closes it when all is
// written or the program closed its end.
void feed_input(Watch& w) {
    while (w.written < w.input.size()) {
        const ssize_t put = write(w.in_fd, w.input.data() + w.written, w.input.size() - w.written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EAGAIN) {
            return;  // the pipe is full: poll says when it takes more
        }
        if (put <= 0) {
            break;  // the program closed its input; what it prints tells why
        }
        w.written += static_cast<std::size_t>(put);
    }
    close_fd(w.in_fd);
}

// Notes the program's exit without reaping it, so that its process group keeps its number
// until the group is ended.
void check_exit(Watch& w) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(w.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == w.pid) {
        w.exited = true;
        w.exited_at = Clock::now();
        close_fd(w.exit_fd);
    }
}

// Stops the program once the deadline passes or an interrupt comes, and ends its group once
// it exited and its output is closed or the grace is over.
void stop_when_due(Watch& w) {
    const auto now = Clock::now();
    if (w.exited) {
        const bool output_open = w.out_fd >= 0 || w.err_fd >= 0;
        if (!w.group_ended &&
            (!output_open || now >= w.exited_at + output_grace || interrupted_flag != 0)) {
            // Whatever the program left in its group goes with it.
            stop(w.pid, SIGKILL);
            w.group_ended = true;
            w.result.output_held = output_open && !w.killed && interrupted_flag == 0;
            w.result.interrupted = w.result.interrupted || (output_open && interrupted_flag != 0);
        }
        return;
    }
    if (!w.killed && (interrupted_flag != 0 || (w.timeout_seconds > 0 && now >= w.deadline))) {
        w.killed = true;
        w.result.timed_out = interrupted_flag == 0;
        w.result.interrupted = interrupted_flag != 0;
        w.terminating = w.result.interrupted;
        w.kill_at = now + interrupt_grace;
        stop(w.pid, w.terminating ? SIGTERM : SIGKILL);
    }
    if (w.terminating && now >= w.kill_at) {
        stop(w.pid, SIGKILL);
        w.terminating = false;
    }
}

// How long to wait before checking again.
int wait_ms_now(const Watch& w) {
    const auto until = [](Clock::time_point t) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
        return static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 1000)));
    };
    if (w.exited) {
        return w.group_ended ? 1000 : until(w.exited_at + output_grace);
    }
    int wait = w.exit_fd >= 0 ? 1000 : 10;  // without a pidfd the exit is checked often
    if (w.terminating) {
        wait = std::min(wait, until(w.kill_at));
    } else if (!w.killed && w.timeout_seconds > 0) {
        wait = std::min(wait, until(w.deadline));
    }
    return wait;
}

// Feeds and reads the program until it exited and its outputs are closed; after its exit,
// a group that still holds the outputs is ended, and outputs held from outside the group are
// closed here after a second grace.
void watch(Watch& w) {
    while (true) {
        if (!w.exited) {
            check_exit(w);
        }
        stop_when_due(w);
        const bool output_open = w.out_fd >= 0 || w.err_fd >= 0;
        if (w.exited &&
            (!output_open || (w.group_ended && Clock::now() >= w.exited_at + 2 * output_grace))) {
            break;
        }
        pollfd fds[4];
        nfds_t count = 0;
        if (w.in_fd >= 0) {
            fds[count++] = {w.in_fd, POLLOUT, 0};
        }
        if (w.out_fd >= 0) {
            fds[count++] = {w.out_fd, POLLIN, 0};
        }
        if (w.err_fd >= 0) {
            fds[count++] = {w.err_fd, POLLIN, 0};
        }
        if (w.exit_fd >= 0) {
            fds[count++] = {w.exit_fd, POLLIN, 0};
        }
        const int ready = poll(fds, count, wait_ms_now(w));
        if (ready <= 0) {
            continue;  // timed wait or a signal: the checks above run again
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == w.in_fd) {
                if ((fds[i].revents & (POLLERR | POLLHUP)) != 0) {
                    close_fd(w.in_fd);
                } else {
                    feed_input(w);
                }
            } else if (fds[i].fd == w.out_fd && !drain(w.out_fd, w.result.out, true)) {
                close_fd(w.out_fd);
            } else if (fds[i].fd == w.err_fd && !drain(w.err_fd, w.result.err, false)) {
                close_fd(w.err_fd);
            }
        }
    }
    close_fd(w.in_fd);
    close_fd(w.out_fd);
    close_fd(w.err_fd);
    close_fd(w.exit_fd);
}

// Ends whatever is left of the program's group and reaps the program, with its processor
// time and status.
void reap(Watch& w, Clock::time_point started) {
    stop(w.pid, SIGKILL);
    int status = 0;
    rusage usage{};
    pid_t done = -1;
    do {
        done = wait4(w.pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    if (done != w.pid) {
        return;
    }
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    w.result.child_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    w.result.peak_bytes = std::int64_t{usage.ru_maxrss} * 1024;  // Linux counts KiB
    w.result.wall_seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (WIFEXITED(status)) {
        w.result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        w.result.signal = WTERMSIG(status);
    }
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workdir,
                          double timeout_seconds) {
    ProcessResult result;
    if (const std::string problem = executable_problem(program); !problem.empty()) {
        result.launch_error = "cannot run '" + program + "': it " + problem;
        return result;
    }
    // A program that ends before reading its input must not end this process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    Pipes pipes;
    if (!open_pipes(pipes)) {
        result.launch_error = std::string("cannot create pipes: ") + std::strerror(errno);
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        result.launch_error = std::string("cannot start a process: ") + std::strerror(errno);
        close_pipes(pipes);
        return result;
    }
    if (pid == 0) {
        become_program(program, argv, workdir, pipes, parent);
    }
    setpgid(pid, pid);  // also here, so the group exists before any stop()
    for (int fd : {pipes.in[0], pipes.out[1], pipes.err[1], pipes.start[1]}) {
        close(fd);
    }
    const auto started = Clock::now();
    Watch w(input, result);
    w.pid = pid;
    w.in_fd = pipes.in[1];
    w.out_fd = pipes.out[0];
    w.err_fd = pipes.err[0];
    result.launch_error = start_failure(pipes.start[0], program, workdir);
    close(pipes.start[0]);
    if (!result.launch_error.empty()) {
        close_fd(w.in_fd);
        close_fd(w.out_fd);
        close_fd(w.err_fd);
        reap(w, started);
        result.exit_status = -1;
        return result;
    }
    result.started = true;
    fcntl(w.in_fd, F_SETFL, fcntl(w.in_fd, F_GETFL) | O_NONBLOCK);
    if (input.empty()) {
        close_fd(w.in_fd);
    }
    w.exit_fd = open_pidfd(pid);
    w.timeout_seconds = timeout_seconds;
    w.deadline = started + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(std::max(timeout_seconds, 0.0)));
    watch(w);
    reap(w, started);
    return result;
}

}  // namespace apsp::compare

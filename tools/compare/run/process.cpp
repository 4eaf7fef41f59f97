#include "tools/compare/run/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string find_executable(const std::string& name) {
    const auto executable = [](const std::string& file) {
        struct stat info {};
        return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               access(file.c_str(), X_OK) == 0;
    };
    if (name.empty() || name.find('/') != std::string::npos) {
        return executable(name) ? name : "";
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
        if (executable(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workdir,
                          double timeout_seconds) {
    ProcessResult result;
    if (access(program.c_str(), X_OK) != 0) {
        result.launch_error = "cannot run '" + program + "': " + std::strerror(errno);
        return result;
    }
    // A program that ends before reading its input must not end this process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
        pipe2(err_pipe, O_CLOEXEC) != 0) {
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
        for (int* p : {in_pipe, out_pipe, err_pipe}) {
            close(p[0]);
            close(p[1]);
        }
        return result;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls from here to exec. It dies with this process,
        // however that ends (SIGKILL included); a parent gone before prctl() is seen here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        if (chdir(workdir.c_str()) != 0) {
            const char message[] = "cannot enter the working directory\n";
            ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
            (void)ignored;
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        const char message[] = "cannot execute the program\n";
        ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        _exit(127);
    }
    result.started = true;
    setpgid(pid, pid);  // also here, so the group exists before any stop()
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    int in_fd = in_pipe[1];
    int out_fd = out_pipe[0];
    int err_fd = err_pipe[0];

    // The answers are a few bytes, far below a pipe's capacity: one write never blocks.
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t put = write(in_fd, input.data() + written, input.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;  // the program closed its input; what it prints tells why
        }
        written += static_cast<std::size_t>(put);
    }
    close_fd(in_fd);

    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    const auto deadline =
        clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(
                           timeout_seconds > 0 ? timeout_seconds : 0));
    bool killed = false;
    bool terminating = false;  // SIGTERM sent, SIGKILL not yet
    clock::time_point kill_at;
    // Stops the program once the deadline passes or an interrupt comes.
    const auto stop_when_due = [&]() {
        if (!killed &&
            (interrupted_flag != 0 || (timeout_seconds > 0 && clock::now() >= deadline))) {
            killed = true;
            result.timed_out = interrupted_flag == 0;
            result.interrupted = interrupted_flag != 0;
            terminating = result.interrupted;
            kill_at = clock::now() + interrupt_grace;
            stop(pid, terminating ? SIGTERM : SIGKILL);
        }
        if (terminating && clock::now() >= kill_at) {
            stop(pid, SIGKILL);
            terminating = false;
        }
    };
    // How long to wait for output before checking again; -1 for ever.
    const auto wait_ms_now = [&]() {
        const auto until = [](clock::time_point t) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(t - clock::now());
            return static_cast<int>(
                std::max<long long>(0, std::min<long long>(left.count(), 1000)));
        };
        if (terminating) {
            return until(kill_at);
        }
        if (killed) {
            return -1;
        }
        return timeout_seconds > 0 ? until(deadline) : 1000;
    };
    while (out_fd >= 0 || err_fd >= 0) {
        stop_when_due();
        const int wait_ms = wait_ms_now();
        pollfd fds[2];
        nfds_t count = 0;
        if (out_fd >= 0) {
            fds[count++] = {out_fd, POLLIN, 0};
        }
        if (err_fd >= 0) {
            fds[count++] = {err_fd, POLLIN, 0};
        }
        const int ready = poll(fds, count, wait_ms);
        if (ready <= 0) {
            continue;  // timed wait or a signal: the checks above run again
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == out_fd && !drain(out_fd, result.out, true)) {
                close_fd(out_fd);
            } else if (fds[i].fd == err_fd && !drain(err_fd, result.err, false)) {
                close_fd(err_fd);
            }
        }
    }
    // Both outputs are closed; a program that closed them early is still held to the deadline.
    int status = 0;
    while (true) {
        rusage usage{};
        const pid_t done = wait4(pid, &status, killed && !terminating ? 0 : WNOHANG, &usage);
        if (done == pid) {
            const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
            result.child_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
            result.peak_bytes = std::int64_t{usage.ru_maxrss} * 1024;  // Linux counts KiB
            result.wall_seconds = std::chrono::duration<double>(clock::now() - started).count();
        }
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (done == 0) {
            stop_when_due();
            usleep(2000);
        }
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace apsp::compare

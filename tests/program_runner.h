// Runs one of the real program binaries as a user does: from a chosen working folder, with
// arguments and an answer text on standard input, capturing both output streams.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace apsp::testing {

// Scratch files for the streams go into `dir`.
struct ChildResult {
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs the binary at `program_path` from `cwd` with `args`, `input` on standard input and, when
// `no_memory`, AddressSanitizer told to return null for an allocation it cannot make, as the C
// library does. A program that does not end within a minute is killed (a hang guard, not a timing).
inline ChildResult run_child(const TempDir& dir, const std::filesystem::path& cwd,
                             const std::string& program_path, const std::vector<std::string>& args,
                             const std::string& input, bool no_memory) {
    const std::string in_path = dir.write("stdin.txt", input).string();
    const std::string out_path = (dir.path() / "out.txt").string();
    const std::string err_path = (dir.path() / "err.txt").string();

    std::vector<std::string> argv_text = {program_path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
            asan = *e;
        } else {
            env_text.emplace_back(*e);
        }
    }
    if (no_memory) {
        asan += (asan.size() > 13 ? ":" : "") + std::string("allocator_may_return_null=1");
    }
    env_text.push_back(asan);
    std::vector<char*> envp;
    for (std::string& e : env_text) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0 || dup2(in, 0) < 0 ||
            dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        alarm(60);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ChildResult result;
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) {
        return result;
    }
    if (WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        result.signal = WTERMSIG(raw);
    }
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace apsp::testing

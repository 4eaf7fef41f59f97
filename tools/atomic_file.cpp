#include "tools/atomic_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace apsp::io {

namespace fs = std::filesystem;

namespace {

// ---- the temporary files in the way of a stop signal -----------------------------------------

// The temporary files being written, a chain read by the signal handler. It changes only while
// the stop signals are held back (sigprocmask is also a barrier to the compiler), so the
// handler never sees it half changed.
struct Pending {
    const char* path = nullptr;
    Pending* next = nullptr;
};
Pending* pending_head = nullptr;

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int stop_signal_count = sizeof stop_signals / sizeof stop_signals[0];

// The actions the handler replaced while temporary files exist, restored when the last is gone.
struct sigaction actions_before[stop_signal_count];
bool action_replaced[stop_signal_count] = {};

extern "C" void remove_temporary_and_stop(int signal_number) {
    for (const Pending* pending = pending_head; pending != nullptr; pending = pending->next) {
        unlink(pending->path);
    }
    // The default action ends the process as soon as the handler returns and unblocks it.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Holds the stop signals back for its lifetime, so that a temporary file is never created or
// renamed without being known to the handler.
struct StopSignalsHeld {
    sigset_t before;
    StopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int s : stop_signals) {
            sigaddset(&held, s);
        }
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

std::string reason(int error) {
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

// A temporary file beside `final_path`, made with `mode` (`shown` is the name in messages); removed
// on destruction unless it was renamed or linked away. While it exists, a stop signal with the
// default action removes it, and every other temporary file of this process.
class Temporary {
  public:
    Temporary(const fs::path& final_path, const fs::path& shown, mode_t mode) {
        const fs::path folder =
            final_path.parent_path().empty() ? fs::path(".") : final_path.parent_path();
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + std::string.
        std::string name = ".";
        name += final_path.filename().string();
        name += ".tmp-XXXXXX";
        path_ = (folder / name).string();
        const StopSignalsHeld held;
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            throw std::runtime_error("cannot open '" + shown.string() + "' for writing" +
                                     reason(errno));
        }
        // mkstemp makes the file private; give it the mode the file is to have.
        fchmod(fd, mode);
        close(fd);
        pending_.path = path_.c_str();
        if (pending_head == nullptr) {
            for (int i = 0; i < stop_signal_count; ++i) {
                struct sigaction current {};
                sigaction(stop_signals[i], nullptr, &current);
                action_replaced[i] =
                    (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
                if (action_replaced[i]) {
                    struct sigaction removing {};
                    removing.sa_handler = remove_temporary_and_stop;
                    sigemptyset(&removing.sa_mask);
                    sigaction(stop_signals[i], &removing, &actions_before[i]);
                }
            }
        }
        pending_.next = pending_head;
        pending_head = &pending_;
        exists_ = true;
    }
    ~Temporary() {
        const StopSignalsHeld held;
        if (exists_) {
            unlink(path_.c_str());
        }
        forget();
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::string& path() const { return path_; }
    // The file is gone under its temporary name (renamed, or linked and removed).
    void gone() {
        exists_ = false;
        forget();
    }

  private:
    // Takes the file out of the chain; the last one out restores the signals' actions.
    void forget() {
        if (!registered_) {
            return;
        }
        for (Pending** link = &pending_head; *link != nullptr; link = &(*link)->next) {
            if (*link == &pending_) {
                *link = pending_.next;
                break;
            }
        }
        if (pending_head == nullptr) {
            for (int i = 0; i < stop_signal_count; ++i) {
                if (action_replaced[i]) {
                    sigaction(stop_signals[i], &actions_before[i], nullptr);
                    action_replaced[i] = false;
                }
            }
        }
        registered_ = false;
    }

    std::string path_;
    Pending pending_;
    bool exists_ = false;
    bool registered_ = true;
};

// Writes the temporary file through `write` and puts it on the disk.
void fill(const Temporary& temporary, const fs::path& shown,
          const std::function<void(std::ostream&)>& write) {
    errno = 0;
    std::ofstream file(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("cannot open '" + shown.string() + "' for writing" +
                                 reason(errno));
    }
    errno = 0;
    write(file);
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write '" + shown.string() + "'" + reason(errno));
    }
    const int synced = open(temporary.path().c_str(), O_RDONLY | O_CLOEXEC);
    const bool on_disk = synced >= 0 && fsync(synced) == 0;
    const int error = errno;
    if (synced >= 0) {
        close(synced);
    }
    if (!on_disk) {
        throw std::runtime_error("cannot write '" + shown.string() + "'" + reason(error));
    }
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The kernel's own links (/dev/stdout leads to /proc/self/fd/1) name an open file, not a path.
bool in_proc(const fs::path& link) {
    struct statfs folder {};
    const fs::path parent = link.parent_path().empty() ? fs::path(".") : link.parent_path();
    return statfs(parent.c_str(), &folder) == 0 && folder.f_type == PROC_SUPER_MAGIC;
}

// The file that writing to `target` means: the end of its chain of symbolic links, which may
// not exist yet (a dangling link is written through, creating its target). Empty when the
// chain passes through /proc.
fs::path end_of_links(const fs::path& target) {
    fs::path path = target;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        if (in_proc(path)) {
            return {};
        }
        if (hops == 40) {
            throw std::runtime_error("cannot open '" + target.string() +
                                     "' for writing: " + std::strerror(ELOOP));
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            throw std::runtime_error("cannot open '" + target.string() +
                                     "' for writing: " + ec.message());
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

// A FIFO, a device or a file reached through /proc's links: written in place, as a shell's
// redirection writes it.
void write_in_place(const fs::path& target, const std::function<void(std::ostream&)>& write) {
    errno = 0;
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("cannot open '" + target.string() + "' for writing" +
                                 reason(errno));
    }
    errno = 0;
    write(file);
    file.flush();
    if (!file) {
        throw std::runtime_error("cannot write '" + target.string() + "'" + reason(errno));
    }
}

}  // namespace

namespace {

// Where writing to `target` puts its bytes: a file to replace through a temporary one (the end
// of its links, and the mode the new file gets), or a FIFO, device or /proc link written in
// place (`in_place`). Throws for a folder and a loop of links.
struct Destination {
    fs::path final_path;
    mode_t mode = 0;
    bool in_place = false;
};

Destination destination_of(const fs::path& target) {
    struct stat reached {};
    const bool exists = stat(target.c_str(), &reached) == 0;
    if (exists && S_ISDIR(reached.st_mode)) {
        throw std::runtime_error("cannot open '" + target.string() +
                                 "' for writing: " + std::strerror(EISDIR));
    }
    if (exists && !S_ISREG(reached.st_mode)) {
        return {target, 0, true};
    }
    const fs::path final_path = end_of_links(target);
    if (final_path.empty()) {
        // /dev/stdout redirected to a file: written in place, as a shell writes it.
        return {target, 0, true};
    }
    // A replaced file keeps its permissions.
    return {final_path, exists ? (reached.st_mode & 0777) : new_file_mode(), false};
}

}  // namespace

fs::path written_path(const fs::path& target) {
    return destination_of(target).final_path;
}

void write_file_atomically(const fs::path& target,
                           const std::function<void(std::ostream&)>& write) {
    const Destination destination = destination_of(target);
    if (destination.in_place) {
        write_in_place(target, write);
        return;
    }
    Temporary temporary(destination.final_path, target, destination.mode);
    fill(temporary, target, write);
    const StopSignalsHeld held;
    if (rename(temporary.path().c_str(), destination.final_path.c_str()) != 0) {
        throw std::runtime_error("cannot write '" + target.string() + "'" + reason(errno));
    }
    temporary.gone();
}

namespace {

// What replacing the name `target` itself means: a file put in its place, whatever stands
// there now (its mode kept when it is a regular file), never a folder.
Destination own_name(const fs::path& target) {
    struct stat standing {};
    if (lstat(target.c_str(), &standing) != 0) {
        return {target, new_file_mode(), false};
    }
    if (S_ISDIR(standing.st_mode)) {
        throw std::runtime_error("cannot open '" + target.string() +
                                 "' for writing: " + std::strerror(EISDIR));
    }
    return {target, S_ISREG(standing.st_mode) ? (standing.st_mode & 0777) : new_file_mode(), false};
}

// Writes the files as one set (write_files_atomically), each to the end of its links or, with
// `own_names`, in place of its name itself.
void write_set(const std::vector<FileText>& files, bool own_names) {
    std::vector<Destination> destinations;
    const auto place = [own_names](const fs::path& path) {
        std::error_code ec;
        return own_names ? fs::absolute(path, ec).lexically_normal()
                         : fs::weakly_canonical(path, ec);
    };
    for (const FileText& file : files) {
        destinations.push_back(own_names ? own_name(file.target) : destination_of(file.target));
        for (std::size_t i = 0; i + 1 < destinations.size(); ++i) {
            if (place(destinations[i].final_path) == place(destinations.back().final_path)) {
                throw std::runtime_error("'" + files[i].target.string() + "' and '" +
                                         file.target.string() + "' are the same file");
            }
        }
    }
    std::vector<std::unique_ptr<Temporary>> temporaries(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!destinations[i].in_place) {
            temporaries[i] = std::make_unique<Temporary>(destinations[i].final_path,
                                                         files[i].target, destinations[i].mode);
            fill(*temporaries[i], files[i].target,
                 [&](std::ostream& out) { out << files[i].text; });
        }
    }
    // A device or a pipe is written first: when it fails, no file of the set is replaced yet.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (destinations[i].in_place) {
            write_in_place(files[i].target, [&](std::ostream& out) { out << files[i].text; });
        }
    }
    const StopSignalsHeld held;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (temporaries[i] == nullptr) {
            continue;
        }
        if (rename(temporaries[i]->path().c_str(), destinations[i].final_path.c_str()) != 0) {
            throw std::runtime_error("cannot write '" + files[i].target.string() + "'" +
                                     reason(errno));
        }
        temporaries[i]->gone();
    }
}

}  // namespace

void write_files_atomically(const std::vector<FileText>& files) {
    write_set(files, false);
}

void write_files_replacing_names(const std::vector<FileText>& files) {
    write_set(files, true);
}

void write_file_atomically(const fs::path& target, const std::string& text) {
    write_file_atomically(target, [&](std::ostream& out) { out << text; });
}

bool create_file_atomically(const fs::path& target, const std::string& text) {
    Temporary temporary(target, target, new_file_mode());
    fill(temporary, target, [&](std::ostream& out) { out << text; });
    const StopSignalsHeld held;
    // link() fails on an existing name, which rename() would replace.
    if (link(temporary.path().c_str(), target.c_str()) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // File systems without hard links.
    if (errno != EPERM && errno != EOPNOTSUPP) {
        throw std::runtime_error("cannot create '" + target.string() + "'" + reason(errno));
    }
    if (renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
        0) {
        temporary.gone();
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    throw std::runtime_error("cannot create '" + target.string() + "'" + reason(errno));
}

}  // namespace apsp::io

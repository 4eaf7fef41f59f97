#include "tools/compare/run/workspace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "tools/bounded_read.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// A workspace holds an exclusive lock on its file .owner for as long as the run that made it
// lives; the kernel releases it however the run ends. A workspace whose lock can be taken
// belongs to a run that was killed outright (SIGKILL) and is removed by the next run.
constexpr const char* workspace_prefix = "apsp-compare-";
constexpr const char* owner_file = ".owner";

void remove_abandoned_workspaces(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (!candidate.filename().string().starts_with(workspace_prefix) || !it->is_directory(ec) ||
            it->is_symlink(ec)) {
            continue;
        }
        // Only this user's own workspaces are swept, root's run included.
        struct stat folder_status {};
        if (lstat(candidate.c_str(), &folder_status) != 0 || folder_status.st_uid != geteuid()) {
            continue;
        }
        // Another user's workspace is private (mode 0700): its lock file does not open. One
        // planted in a folder that is not private may be a FIFO, which would block an open
        // without O_NONBLOCK for ever, or a device: only a regular file is a lock.
        struct stat status {};
        const int fd = io::open_lock_file(candidate / owner_file, status);
        if (fd < 0) {
            continue;
        }
        if (status.st_uid != geteuid()) {
            close(fd);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(candidate, ignored);
        }
        close(fd);
    }
}

}  // namespace

Workspace::Workspace() {
    const fs::path folder = fs::temp_directory_path();
    remove_abandoned_workspaces(folder);
    std::string pattern = (folder / (std::string(workspace_prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory in " + folder.string() +
                                 ": " + std::strerror(errno));
    }
    root = pattern;
    // Locked before it gets its name, so that no other run ever finds it unlocked.
    const fs::path unnamed = root / ".owner-new";
    owner_lock = open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (owner_lock >= 0 && flock(owner_lock, LOCK_EX) == 0) {
        fs::rename(unnamed, root / owner_file);
    }
    fs::create_directory(inputs());
    fs::create_directory(work());
    fs::create_directory_symlink("../inputs", work() / "inputs");
}

Workspace::~Workspace() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (owner_lock >= 0) {
        close(owner_lock);
    }
}

namespace {

// Copies `source` to `copy`, read-only, and notes what the copy looks like.
Workspace::CopyState make_copy(const fs::path& source, const fs::path& copy) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(copy, ec))) {
        fs::remove(copy);
    }
    fs::copy_file(source, copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat info {};
    if (lstat(copy.c_str(), &info) != 0) {
        throw std::runtime_error("cannot read the copy " + copy.string() + ": " +
                                 std::strerror(errno));
    }
    Workspace::CopyState state;
    state.source = source;
    state.size = info.st_size;
    state.inode = static_cast<long long>(info.st_ino);
    state.modified_ns = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    state.changed_ns = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    return state;
}

}  // namespace

std::string Workspace::add_network(const fs::path& file) {
    std::string base = file.filename().string();
    for (char& c : base) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            c = '_';
        }
    }
    if (base.empty()) {
        base = "network";
    }
    std::string name = base;
    for (int copy = 2; fs::exists(fs::symlink_status(inputs() / name)); ++copy) {
        name = std::to_string(copy) + "-" + base;
    }
    copies[name] = make_copy(fs::absolute(file), inputs() / name);
    return name;
}

std::string Workspace::restore_if_changed(const std::string& name) const {
    const auto known = copies.find(name);
    if (known == copies.end()) {
        return {};
    }
    const CopyState& was = known->second;
    const fs::path copy = inputs() / name;
    struct stat info {};
    std::string change;
    if (lstat(copy.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<long long>(info.st_ino) != was.inode) {
        change = "it was replaced or removed";
    } else if (info.st_size != was.size) {
        change = "its size went from " + std::to_string(was.size) + " to " +
                 std::to_string(info.st_size) + " bytes";
    } else if (info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec != was.modified_ns ||
               info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec != was.changed_ns) {
        change = "its contents or mode changed";
    }
    if (!change.empty()) {
        known->second = make_copy(was.source, copy);
    }
    return change;
}

}  // namespace apsp::compare

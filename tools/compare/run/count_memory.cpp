#include "tools/compare/run/count_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/atomic_file.h"
#include "tools/bounded_read.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

std::map<std::string, std::int32_t> counts_in(const std::filesystem::path& file) {
    std::map<std::string, std::int32_t> counts;
    try {
        const nlohmann::json document =
            nlohmann::json::parse(io::read_bounded_file(file, counts_file_bound));
        for (const auto& [key, value] : document.items()) {
            if (value.is_number_integer() && value.get<std::int64_t>() >= 1 &&
                value.get<std::int64_t>() <= INT32_MAX) {
                counts[key] = value.get<std::int32_t>();
            }
        }
    } catch (const std::exception&) {
        counts.clear();  // a missing or damaged file is forgotten, and written anew
    }
    return counts;
}

// An exclusive lock on `file` (a regular file, created when missing), tried for ten seconds:
// a lock held longer belongs to a stuck or hostile process, and the counts are only a hint.
// Returns the descriptor, or -1.
int lock_beside(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    for (int tries = 0; tries < 1000; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return fd;
        }
        usleep(10000);
    }
    close(fd);
    return -1;
}

}  // namespace

CountMemory load_counts(const std::filesystem::path& file) {
    CountMemory memory;
    memory.file = file;
    if (!file.empty()) {
        memory.counts = counts_in(file);
    }
    return memory;
}

void remember_count(CountMemory& memory, const std::string& key, std::int32_t count) {
    const auto known = memory.counts.find(key);
    if (known == memory.counts.end() || known->second != count) {
        memory.counts[key] = count;
        memory.changed.insert(key);
    }
}

void forget_count(CountMemory& memory, const std::string& key) {
    if (memory.counts.erase(key) > 0) {
        memory.changed.insert(key);
    }
}

void save_counts(const CountMemory& memory) {
    if (memory.file.empty() || memory.changed.empty()) {
        return;
    }
    try {
        std::filesystem::create_directories(memory.file.parent_path());
        // A FIFO or a device planted as the file would take the counts (or block the writer);
        // only a regular file, or none, is written.
        struct stat standing {};
        if (stat(memory.file.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
            return;
        }
        const int lock = lock_beside(memory.file.parent_path() / ".counts.lock");
        if (lock < 0) {
            return;
        }
        // Another run may have written its counts since this one read the file.
        std::map<std::string, std::int32_t> merged = counts_in(memory.file);
        for (const std::string& key : memory.changed) {
            const auto mine = memory.counts.find(key);
            if (mine != memory.counts.end()) {
                merged[key] = mine->second;
            } else {
                merged.erase(key);
            }
        }
        nlohmann::json document = nlohmann::json::object();
        for (const auto& [key, count] : merged) {
            document[key] = count;
        }
        try {
            io::write_file_atomically(memory.file, document.dump(1) + "\n");
        } catch (const std::exception&) {
        }
        close(lock);
    } catch (const std::exception&) {
        // Only a hint for the next run: a folder that cannot be written costs nothing more.
    }
}

std::string count_key(const std::string& network_hash, const std::string& program,
                      double min_time) {
    char target[32];
    std::snprintf(target, sizeof target, "%.6g", min_time);
    return network_hash + " " + program + " " + target;
}

std::string file_hash(const std::filesystem::path& file) {
    std::string why;
    const int fd = io::open_regular_file(file, why);
    if (fd < 0) {
        return "";
    }
    // The FNV-1a hash of hash_text, fed a block at a time: a network may be large.
    std::uint64_t hash = 14695981039346656037ull;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            close(fd);
            return "";
        }
        for (ssize_t i = 0; i < got; ++i) {
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ull;
        }
    }
    close(fd);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace apsp::compare

// Reading files that another user may have planted: a FIFO in place of a lock file, a link to
// /dev/zero in place of a results file. Every such file is opened without blocking (opening a
// FIFO with no writer would wait for ever), checked to be a regular file, and read only up to
// a bound its caller states; a file beyond it is refused, never read in part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

struct stat;

namespace apsp::io {

struct UnreadableFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens `file` read-only, without blocking and closed on exec, and returns the descriptor
// when it is a regular file; -1 otherwise (missing, unreadable, a FIFO, a device, a folder),
// with `why` saying which.
int open_regular_file(const std::filesystem::path& file, std::string& why);

// Opens a lock file that another user may have planted, to take or test its lock (flock):
// not through a link, without blocking, and only when it is a regular file. Returns the
// descriptor with the file's status in `status`, or -1.
int open_lock_file(const std::filesystem::path& file, struct stat& status);

// The whole of `file` when it is a regular file of at most `max_bytes` bytes. Throws
// UnreadableFile naming the file and the reason otherwise ("is not a regular file", "is larger
// than 32 MiB"); a missing file too, its reason then being the system's.
std::string read_bounded_file(const std::filesystem::path& file, std::uint64_t max_bytes);

// "32 MiB", "512 KiB", "100 bytes": a bound as messages and documents state it.
std::string size_text(std::uint64_t bytes);

}  // namespace apsp::io

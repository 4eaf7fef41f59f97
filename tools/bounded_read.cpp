/*
 * Opens files only when they are regular files, and reads them whole under a size bound. Opening
 * is non-blocking, so fstat can refuse a FIFO or device without waiting on it. read_bounded_file
 * reads through open_regular_file, throws UnreadableFile, and names the bound with size_text.
 */
#include "tools/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace apsp::io {

int open_regular_file(const std::filesystem::path& file, std::string& why) {
    // O_NONBLOCK keeps an open of a FIFO with no writer from waiting. O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "not a regular file";
        close(fd);
        return -1;
    }
    // A regular file never blocks; later reads need no special care.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int open_lock_file(const std::filesystem::path& file, struct stat& status) {
    // O_NOFOLLOW makes a symbolic link at the last component fail. The descriptor stays
    // non-blocking, and `status` is meaningful only when a descriptor is returned.
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string size_text(std::uint64_t bytes) {
    // Uses the largest unit that divides exactly: 2097152 gives "2 MiB", 1536 gives "1536 bytes".
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string read_bounded_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
    std::string why;
    const int fd = open_regular_file(file, why);
    if (fd < 0) {
        throw UnreadableFile("cannot read '" + file.string() + "': " + why);
    }
    std::string text;
    // One byte past the bound tells a file that grew while it was read.
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            close(fd);
            throw UnreadableFile("cannot read '" + file.string() + "': " + std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        // Checked before appending, so a file of exactly max_bytes is accepted. With max_bytes
        // 1024, a total of 1025 throws.
        if (text.size() + static_cast<std::size_t>(got) > max_bytes) {
            close(fd);
            throw UnreadableFile("cannot read '" + file.string() + "': it is larger than " +
                                 size_text(max_bytes) + ", the most such a file may hold");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

}  // namespace apsp::io

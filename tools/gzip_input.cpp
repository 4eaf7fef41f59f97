/*
 * Reads a file through zlib's gz interface, which inflates gzip data and passes plain bytes
 * unchanged, and builds checking and copying on that stream buffer. The constructor opens the path
 * without blocking, refuses anything but a regular file, and then hands the descriptor to zlib.
 * underflow refills a 64 KiB get area from gzread. When the data stops for a reason other than a
 * clean end, it records that reason in error_ and returns end of file from then on.
 * check_gzip_file and decompress_file both read to the end and only then consult error(), because
 * a truncated file otherwise looks like an ordinary end.
 */
#include "tools/gzip_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tools/atomic_file.h"

namespace apsp::io {

namespace fs = std::filesystem;

bool is_gzip_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    // An empty, one-byte or unopenable file fails the read, so it counts as not gzip.
    return file.read(magic, 2) && static_cast<unsigned char>(magic[0]) == 0x1f &&
           static_cast<unsigned char>(magic[1]) == 0x8b;
}

InflatingBuffer::InflatingBuffer(const fs::path& path) : buffer_(1 << 16) {
    // Opened without waiting and checked to be a regular file first: a FIFO planted at the
    // name would block the open, or the first read, for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string why = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot open '" + path.string() + "': " + why);
    }
    // Blocking is restored once the file is known to be regular, so later reads wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // errno is cleared so that a nonzero value after a failed gzdopen is known to come from that
    // call; otherwise no cause is appended.
    errno = 0;
    // On success zlib owns the descriptor and gzclose_r in the destructor closes it; on failure it
    // is closed here.
    file_ = gzdopen(fd, "rb");
    if (file_ == nullptr) {
        close(fd);
        throw std::runtime_error("cannot open '" + path.string() + "'" +
                                 (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
    }
    // zlib's internal buffer is set to 128 KiB, twice the 64 KiB get area it fills.
    gzbuffer(file_, 1 << 17);
    // An empty get area makes the first read call underflow.
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InflatingBuffer::~InflatingBuffer() {
    gzclose_r(file_);
}

std::int64_t InflatingBuffer::file_offset() const {
    return gzoffset(file_);
}

InflatingBuffer::int_type InflatingBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // Once a failure is recorded, reading is not retried; each later call returns end of file.
    if (!error_.empty()) {
        return traits_type::eof();
    }
    const int got = gzread(file_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
    int code = Z_OK;
    const char* message = gzerror(file_, &code);
    // A return of 0 with Z_OK is a clean end of data and leaves error_ empty.
    if (got <= 0) {
        // Z_BUF_ERROR at the end: the gzip data stopped before its trailer.
        if (code != Z_OK) {
            error_ = code == Z_BUF_ERROR ? "the gzip data ends early (truncated file)"
                     : code == Z_ERRNO   ? std::string("read error: ") + std::strerror(errno)
                                         : std::string("corrupt gzip data: ") + message;
        }
        return traits_type::eof();
    }
    // Only the `got` bytes just inflated are exposed, since the last chunk is usually shorter than
    // the buffer.
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

void check_gzip_file(const fs::path& path) {
    if (!is_gzip_file(path)) {
        return;
    }
    InflatingBuffer input(path);
    std::vector<char> chunk(1 << 16);
    // sgetn keeps calling underflow and returns 0 only at end of data, whether that end is clean
    // or not.
    while (input.sgetn(chunk.data(), 1 << 16) > 0) {
    }
    if (!input.error().empty()) {
        throw std::runtime_error("'" + path.string() + "': " + input.error());
    }
}

void decompress_file(const fs::path& from, const fs::path& to) {
    InflatingBuffer input(from);
    write_file_atomically(to, [&](std::ostream& out) {
        std::vector<char> chunk(1 << 16);
        for (std::streamsize got; (got = input.sgetn(chunk.data(), 1 << 16)) > 0;) {
            out.write(chunk.data(), got);
        }
        // The check runs inside the callback after the last chunk is copied, so the throw comes
        // out of write_file_atomically.
        if (!input.error().empty()) {
            throw std::runtime_error("'" + from.string() + "': " + input.error());
        }
    });
}

}  // namespace apsp::io

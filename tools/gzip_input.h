// Reading network files that may be gzip-compressed (road networks are distributed as
// .gr.gz). zlib does the decompression; plain files pass through unchanged.
//
// A truncated or corrupt gzip file is an error, never a shorter network: the reader reports
// zlib's reason when the data ends early, fails its check sum or does not inflate.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace apsp::io {

// True when the file starts with the gzip magic bytes 1f 8b.
bool is_gzip_file(const std::filesystem::path& path);

// A stream buffer over a plain or gzip-compressed file.
class InflatingBuffer : public std::streambuf {
  public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit InflatingBuffer(const std::filesystem::path& path);
    ~InflatingBuffer() override;
    InflatingBuffer(const InflatingBuffer&) = delete;
    InflatingBuffer& operator=(const InflatingBuffer&) = delete;

    // Why the data ended before the end of a complete gzip file; empty when it did not.
    const std::string& error() const { return error_; }
    // Bytes of the file consumed so far (compressed bytes for a gzip file).
    std::int64_t file_offset() const;

  protected:
    int_type underflow() override;

  private:
    gzFile file_ = nullptr;
    std::vector<char> buffer_;
    std::string error_;
};

// An input stream over a plain or gzip-compressed file; check buffer.error() once the stream
// ends.
struct NetworkInput {
    InflatingBuffer buffer;
    std::istream stream;
    explicit NetworkInput(const std::filesystem::path& path) : buffer(path), stream(&buffer) {}
};

// Reads a gzip file to its end, decompressing and discarding; throws std::runtime_error naming
// the file and the cause when it is truncated or corrupt. A plain file is not read.
void check_gzip_file(const std::filesystem::path& path);

// Decompresses the gzip file `from` into `to` (written under a temporary name, then renamed).
// Throws std::runtime_error naming `from` and the cause when it is truncated or corrupt.
void decompress_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace apsp::io

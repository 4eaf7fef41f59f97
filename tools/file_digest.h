// The SHA-256 of a file's bytes (OpenSSL's libcrypto), for the record of which executable a
// results file's own program was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace apsp::io {

struct FileDigest {
    std::string sha256;  // 64 lower-case hexadecimal digits; empty when the file cannot be read
    std::uint64_t size = 0;
};

// Reads the regular file `file` (links followed) a block at a time.
FileDigest file_digest(const std::filesystem::path& file);

}  // namespace apsp::io

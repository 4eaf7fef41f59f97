/*
 * Opens the file without blocking, refuses anything but a regular file, feeds its bytes through an
 * OpenSSL SHA-256 context in 64 KiB blocks while counting them, and turns the finished hash into
 * lower-case hexadecimal; any failure on the way returns the digest untouched, with an empty
 * sha256 and size 0.
 */
#include "tools/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace apsp::io {

FileDigest file_digest(const std::filesystem::path& file) {
    FileDigest digest;
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the S_ISREG test below then
    // turns such a file away before any read.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return digest;
    }
    struct stat info {};
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                     EVP_MD_CTX_free);
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && context != nullptr &&
              EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::uint64_t size = 0;
    unsigned char buffer[65536];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A read of 0 is end of file and keeps ok true; a negative read is an error and clears it.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        size += static_cast<std::uint64_t>(got);
        ok = EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(got)) == 1;
    }
    close(fd);
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), hash, &length) != 1) {
        return digest;
    }
    static const char digits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        digest.sha256 += digits[hash[i] >> 4];
        digest.sha256 += digits[hash[i] & 15];
    }
    // size is only stored on success, so a failed digest never carries a partial byte count.
    digest.size = size;
    return digest;
}

}  // namespace apsp::io

#include "tools/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace apsp::io {

namespace fs = std::filesystem;

void write_file_atomically(const fs::path& target,
                           const std::function<void(std::ostream&)>& write) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-XXXXXX";
    std::string temporary = (folder / name).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write '" + target.string() + "': " + std::strerror(errno));
    }
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    try {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            throw std::runtime_error("cannot open '" + temporary + "' for writing");
        }
        write(file);
        file.close();
        if (!file) {
            throw std::runtime_error("cannot write '" + target.string() + "'");
        }
        const int synced = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        const bool on_disk = synced >= 0 && fsync(synced) == 0;
        if (synced >= 0) {
            close(synced);
        }
        if (!on_disk) {
            throw std::runtime_error("cannot write '" + target.string() +
                                     "': " + std::strerror(errno));
        }
        fs::rename(temporary, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void write_file_atomically(const fs::path& target, const std::string& text) {
    write_file_atomically(target, [&](std::ostream& out) { out << text; });
}

}  // namespace apsp::io

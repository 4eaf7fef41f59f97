// Writing a file so that it is either complete or absent: the text goes to a temporary name in
// the target's folder, which is flushed to the disk and renamed to the target only after every
// byte was written. Readers (on this machine or, through a shared file system, on another)
// see the old file or the new one, never a part.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace apsp::io {

// Calls `write` with a stream to a temporary file beside `target`, then renames it to
// `target`. Throws std::runtime_error naming the file when it cannot be created or written;
// whatever `write` throws is passed on. In both cases the temporary file is removed and
// `target` is left as it was.
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(std::ostream&)>& write);
void write_file_atomically(const std::filesystem::path& target, const std::string& text);

}  // namespace apsp::io

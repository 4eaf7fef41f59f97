// Writing a file so that it is either complete or absent: the text goes to a temporary name in
// the target's folder, which is flushed to the disk and renamed to the target only after every
// byte was written. Readers (on this machine or, through a shared file system, on another)
// see the old file or the new one, never a part.
//
// What stands at the path is respected:
// - a symbolic link (or a chain of them) is followed: the file it names is replaced, the link
//   stays; a dangling link gets its target created;
// - a FIFO, a character device (/dev/null, a terminal, /dev/stdout) or any other file that is
//   not a regular file is opened and written directly, never replaced;
// - a folder is refused.
//
// While the temporary file exists, SIGINT, SIGTERM and SIGHUP remove it before they end the
// process, when the process has not chosen its own handling of them (their action is the
// default one); a process that catches them finishes the write and cleans up itself.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace apsp::io {

// Calls `write` with a stream to a temporary file beside `target` (beside the file a link
// names), then renames it to that file. Throws std::runtime_error naming the file and the
// reason when it cannot be created or written; whatever `write` throws is passed on. In both
// cases the temporary file is removed and the target is left as it was.
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(std::ostream&)>& write);
void write_file_atomically(const std::filesystem::path& target, const std::string& text);

// Like write_file_atomically, but never replaces: the whole file appears at `target` only when
// nothing stands there. Returns false, writing nothing, when something does. Of several
// processes creating the same file at once, exactly one gets true.
bool create_file_atomically(const std::filesystem::path& target, const std::string& text);

// Writes several files as one: every text goes to a temporary file beside its target (beside
// the file a link names) first, and the targets are replaced only after every temporary file
// was written whole, one rename each; a failure before the renames leaves every target as it
// was and no temporary file. Stop signals are held back until the renames are done. Two
// targets that are the same file, and a target that is not a regular file (a folder, a FIFO,
// a device), are refused before anything is written.
void write_files_atomically(
    const std::vector<std::pair<std::filesystem::path, std::string>>& files);

}  // namespace apsp::io

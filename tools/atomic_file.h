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
#include <vector>

namespace apsp::io {

// Calls `write` with a stream to a temporary file beside `target` (beside the file a link
// names), then renames it to that file. Throws std::runtime_error naming the file and the
// reason when it cannot be created or written; whatever `write` throws is passed on. In both
// cases the temporary file is removed and the target is left as it was.
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(std::ostream&)>& write);
void write_file_atomically(const std::filesystem::path& target, const std::string& text);

// The file that writing to `target` replaces: the end of its chain of links (which need not
// exist yet), or `target` itself. Throws std::runtime_error for a folder or a loop of links.
std::filesystem::path written_path(const std::filesystem::path& target);

// Several files written as one set: each is written whole under a temporary name beside the
// file it replaces (beside the file a link names), and only when every one of them is on the
// disk are they renamed into place. FIFOs and devices among them are written in place before
// the renames, so that when one of them fails no file of the set is replaced either. When one
// cannot be written (a full disk, a missing folder, a loop of links, /dev/full) none is
// replaced, no temporary file stays, and std::runtime_error names it and the reason. Two
// targets that are one file are refused before anything is written. A stop signal while the
// set is written removes every temporary file, as for one file.
struct FileText {
    std::filesystem::path target;
    std::string text;
};
void write_files_atomically(const std::vector<FileText>& files);

// The same for a folder of the tool's own files (`apsp-compare explain --out DIR`), where
// whatever stands at a name may have been planted: each name itself is replaced, never
// followed or opened. A symbolic link there is replaced by the new file (the file it names
// stays as it was), and so is a FIFO or a device, which is never opened (nothing blocks on
// it); a folder there is refused. A replaced regular file keeps its permissions, every other
// file gets those of a new file.
void write_files_replacing_names(const std::vector<FileText>& files);

// Like write_file_atomically, but never replaces: the whole file appears at `target` only when
// nothing stands there. Returns false, writing nothing, when something does. Of several
// processes creating the same file at once, exactly one gets true.
bool create_file_atomically(const std::filesystem::path& target, const std::string& text);

}  // namespace apsp::io

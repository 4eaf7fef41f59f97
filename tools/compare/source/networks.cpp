/*
 * Turns command-line arguments into network files, labels and prepared networks. network_files
 * expands each folder into its sorted .gr and .gr.gz files and checks each plain file can be read.
 * network_labels gives each file its name, lengthened with folders only where names clash.
 * prepare_network unpacks a gzip file into the workspace, links and hashes the readable file, and
 * reads its facts. A failure to read the facts is kept as text and does not stop the preparation.
 */
#include "tools/compare/source/networks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

#include "tools/compare/run/count_memory.h"
#include "tools/compare/source/network_facts.h"
#include "tools/compare/text.h"
#include "tools/gzip_input.h"

namespace apsp::compare {

namespace fs = std::filesystem;

std::vector<fs::path> network_files(const std::vector<std::string>& arguments) {
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        // A folder's files are sorted by path, so it yields the same order on every run. Across
        // arguments, the command line's order is kept.
        if (fs::is_directory(argument, ec)) {
            std::vector<fs::path> found;
            fs::directory_iterator entries(argument, ec);
            if (ec) {
                throw std::runtime_error("cannot read the folder '" + printable(argument) +
                                         "': " + ec.message());
            }
            for (const auto& entry : entries) {
                const std::string name = entry.path().filename().string();
                // "x.gr.gz" matches the second suffix. An entry named like a network but which is
                // itself a folder is skipped.
                if ((name.ends_with(".gr") || name.ends_with(".gr.gz")) &&
                    !fs::is_directory(entry.path(), ec)) {
                    found.push_back(entry.path());
                }
            }
            std::sort(found.begin(), found.end());
            if (found.empty()) {
                throw std::runtime_error("the folder '" + printable(argument) +
                                         "' holds no .gr or .gr.gz files");
            }
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(argument, ec)) {
            // The read permission is checked up front so that an unreadable file fails here, with
            // the system's reason in the message.
            if (access(argument.c_str(), R_OK) != 0) {
                throw std::runtime_error("cannot read '" + printable(argument) +
                                         "': " + std::strerror(errno));
            }
            files.emplace_back(argument);
        } else {
            // A path that does not exist, and anything that is neither a folder nor a regular
            // file, ends up here.
            throw std::runtime_error("'" + printable(argument) +
                                     "' is neither a network file nor a folder");
        }
    }
    return files;
}

std::vector<std::string> network_labels(const std::vector<fs::path>& files) {
    std::vector<std::string> labels;
    for (const fs::path& file : files) {
        labels.push_back(file.filename().string());
    }
    // Files that share a name are told apart by their folders, one more at a time.
    for (std::size_t depth = 1; depth < 64; ++depth) {
        // Counts are taken again each round, so a label that became unique in the previous round
        // stops growing.
        std::map<std::string, int> seen;
        for (const std::string& label : labels) {
            ++seen[label];
        }
        bool changed = false;
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Example: a/x.gr and b/x.gr are both first labelled x.gr. At depth 1 they become
            // a/x.gr and b/x.gr, the next round changes nothing, and the loop ends.
            if (seen[labels[i]] < 2) {
                continue;
            }
            // The normalized absolute path supplies folders even for a relative argument such as
            // x.gr. `part` walks back from the file name, taking depth + 1 components or stopping
            // at the path's first component.
            const fs::path absolute = fs::absolute(files[i]).lexically_normal();
            fs::path tail;
            auto part = absolute.end();
            for (std::size_t d = 0; d <= depth && part != absolute.begin(); ++d) {
                --part;
                tail = tail.empty() ? *part : *part / tail;
            }
            const std::string longer = tail.string();
            // Once no clashing label grows any longer (the whole path is used), the loop ends.
            // Otherwise the cap of 64 rounds bounds it.
            changed = changed || longer != labels[i];
            labels[i] = longer;
        }
        if (!changed) {
            break;
        }
    }
    return labels;
}

namespace {

// A gzip-compressed network is unpacked into the workspace, each into a folder of its own;
// the programs then read the copy. Other files are read where they are.
fs::path readable_file(const Workspace& workspace, const fs::path& path) {
    if (!io::is_gzip_file(path)) {
        return path;
    }
    const fs::path unpacked = workspace.root / "unpacked";
    fs::create_directories(unpacked);
    // Each unpacked file gets its own numbered folder, numbered by how many entries `unpacked`
    // already holds (0, 1, 2 in turn). Two files with the same name therefore never overwrite each
    // other.
    const fs::path folder =
        unpacked / std::to_string(std::distance(fs::directory_iterator(unpacked), {}));
    fs::create_directory(folder);
    std::string name = path.filename().string();
    // "x.gr.gz" becomes "x.gr". A name that is just ".gz" keeps it, so the unpacked name is never
    // empty.
    if (name.ends_with(".gz") && name.size() > 3) {
        name.resize(name.size() - 3);
    }
    io::decompress_file(path, folder / name);
    return folder / name;
}

}  // namespace

Network prepare_network(Workspace& workspace, const fs::path& path, std::string label) {
    Network network;
    network.label = std::move(label);
    network.path = path.string();
    const fs::path readable = readable_file(workspace, path);
    // Linking and hashing use the readable file, so a gzip network is hashed by its unpacked
    // content.
    network.link = workspace.add_network(readable);
    network.hash = file_hash(readable);
    // Facts that cannot be read leave `facts` at its defaults and put the reason in facts_error
    // instead of throwing out of prepare_network.
    try {
        network.facts = read_network_facts(readable.string());
    } catch (const std::exception& e) {
        network.facts_error = e.what();
    }
    return network;
}

}  // namespace apsp::compare

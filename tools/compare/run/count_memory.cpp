#include "tools/compare/run/count_memory.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/atomic_file.h"
#include "tools/compare/text.h"

namespace apsp::compare {

CountMemory load_counts(const std::filesystem::path& file) {
    CountMemory memory;
    memory.file = file;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return memory;
    }
    try {
        const nlohmann::json document = nlohmann::json::parse(in);
        for (const auto& [key, value] : document.items()) {
            if (value.is_number_integer() && value.get<std::int64_t>() >= 1 &&
                value.get<std::int64_t>() <= INT32_MAX) {
                memory.counts[key] = value.get<std::int32_t>();
            }
        }
    } catch (const std::exception&) {
        memory.counts.clear();  // a damaged file is forgotten, and written anew
    }
    return memory;
}

void save_counts(const CountMemory& memory) {
    if (memory.file.empty() || !memory.changed) {
        return;
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, count] : memory.counts) {
        document[key] = count;
    }
    try {
        std::filesystem::create_directories(memory.file.parent_path());
        io::write_file_atomically(memory.file, document.dump(1) + "\n");
    } catch (const std::exception&) {
        // Only a hint for the next run: a folder that cannot be written costs nothing more.
    }
}

std::string count_key(const std::string& network_hash, const std::string& program,
                      double min_time) {
    char target[32];
    std::snprintf(target, sizeof target, "%.6g", min_time);
    return network_hash + " " + program + " " + target;
}

std::string file_hash(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return "";
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return hash_text({bytes.str()}, false);
}

}  // namespace apsp::compare

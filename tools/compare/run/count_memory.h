// Remembered iteration counts. A program's time per iteration holds a share of fixed cost
// (setting up its tables) that shrinks as the count grows, so two runs compare only at the same
// count. The calibrated count of each program on each network (known by its bytes) at each
// calibration target is kept in a small JSON file beside the study cache; a later run starts
// from it and keeps it while its run lands between half and four times the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace apsp::compare {

struct CountMemory {
    std::filesystem::path file;  // empty: nothing is remembered
    std::map<std::string, std::int32_t> counts;
    bool changed = false;
};

// Reads the file; a missing or unreadable one is an empty memory (it is only a hint).
CountMemory load_counts(const std::filesystem::path& file);
// Writes it back whole when it changed; a file that cannot be written is left as it was.
void save_counts(const CountMemory& memory);

// The key of a program (its path: another build is another program) on a network (the hash
// of the network's bytes) at a calibration target.
std::string count_key(const std::string& network_hash, const std::string& program, double min_time);
// 16 hexadecimal digits of a hash of the file's bytes, or empty when it cannot be read.
std::string file_hash(const std::filesystem::path& file);

}  // namespace apsp::compare

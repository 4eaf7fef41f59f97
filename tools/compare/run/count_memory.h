// Remembered iteration counts. A program's time per iteration holds a share of fixed cost
// (setting up its tables) that shrinks as the count grows, so two runs compare only at the same
// count. The calibrated count of each program on each network (known by its bytes) at each
// calibration target is kept in a small JSON file beside the study cache; a later run starts
// from it and keeps it while its run lands between half and four times the target.
//
// The file is a hint that anyone able to write the cache may have changed: it is read only
// when it is a regular file of at most counts_file_bound bytes, and a remembered count is
// checked against the probe before it is trusted (runner.cpp). Runs that share the file merge
// their changes into it under a lock, so that neither loses the other's counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace apsp::compare {

// The most bytes counts.json may hold: some 20000 counts.
constexpr std::uint64_t counts_file_bound = std::uint64_t{4} << 20;

struct CountMemory {
    std::filesystem::path file;  // empty: nothing is remembered
    std::map<std::string, std::int32_t> counts;
    std::set<std::string> changed;  // keys this run set or dropped
};

// Reads the file; a missing, unreadable, oversized or damaged one is an empty memory (it is
// only a hint).
CountMemory load_counts(const std::filesystem::path& file);
// Sets a count, or forgets one, and marks the key changed.
void remember_count(CountMemory& memory, const std::string& key, std::int32_t count);
void forget_count(CountMemory& memory, const std::string& key);
// Merges this run's changes into the file as it is now, under a lock on a file beside it
// (".counts.lock"), and writes it whole. A file that cannot be locked within ten seconds or
// written is left as it was.
void save_counts(const CountMemory& memory);

// The key of a program (its path: another build is another program) on a network (the hash
// of the network's bytes) at a calibration target.
std::string count_key(const std::string& network_hash, const std::string& program, double min_time);
// 16 hexadecimal digits of a hash of the file's bytes, or empty when it cannot be read or is
// not a regular file.
std::string file_hash(const std::filesystem::path& file);

}  // namespace apsp::compare

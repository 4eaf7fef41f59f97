/*
 * Estimates the bytes still usable: MemAvailable from /proc/meminfo, lowered to what the control
 * group's memory.max leaves above its memory.current.
 */
#include "tools/available_memory.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

namespace apsp::io {

namespace {

// Gives nothing for a missing or empty file, for the word max (no limit), or for text that stoull
// rejects.
std::optional<std::uint64_t> read_number_file(const char* path) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text == "max") {
        return std::nullopt;
    }
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::uint64_t available_memory() {
    std::uint64_t available = UINT64_MAX;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    // Each entry reads as key, number and unit. Without a MemAvailable line the result stays
    // UINT64_MAX.
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") {
            available = kib * 1024;
            break;
        }
    }
    const auto limit = read_number_file("/sys/fs/cgroup/memory.max");
    const auto used = read_number_file("/sys/fs/cgroup/memory.current");
    if (limit) {
        // Unknown usage, or usage at or above the limit, leaves 0.
        const std::uint64_t left = used && *used < *limit ? *limit - *used : 0;
        available = std::min(available, left);
    }
    return available;
}

}  // namespace apsp::io

// The standard studies: fixed, seeded sets of generated networks chosen to separate the six
// algorithms, each with its own calibration target, repeats and time limit, and the cache of
// generated networks they run on.
//
// A network of a study is an apsp-gen command. Its file is kept in a cache folder under a
// name that holds a hash of the command (the key), so a rerun finds it instead of making it
// again; the file's first line records the command, and a file whose first line does not
// match is made again. A different seed is a different command, hence a different file.
//
// The cache is shared by every run that uses it and writable by whoever owns it, so nothing
// in it is trusted: beside each network, NAME.gr.check records its size and hash when it was
// made, and a network that no longer matches them (cut, edited, replaced by a FIFO or a link)
// is made again. Each run holding the cache has a locked file .run-XXXXXX in it; a run that
// starts removes the ones nobody holds and the temporary files (".NAME.tmp-XXXXXX") of runs
// killed outright, those older than every run that holds the cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tools/compare/run/runner.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

struct StudyNetwork {
    std::string label;                  // shown in the table; "<name>-n<N>" marks a growing series
    std::string family;                 // random, grid, complete, road, real, ...
    std::vector<std::string> gen_args;  // apsp-gen's arguments, without -o
    std::string why;                    // what the network brings out, in one sentence
    // A piece of a real network: the file in the data folder it is imported from. gen_args
    // is then an `apsp-gen cut` without --from; the import is cached as a network of its own.
    std::string data{};
};

struct Study {
    std::string name;
    std::string description;
    std::vector<StudyNetwork> networks;
    double min_time = RunLimits{}.min_time;  // calibration target, processor seconds
    int repeat = 1;                          // samples per cell in a campaign (one job each)
    // A local run samples adaptively, at most this many per cell, and stops a cell after this
    // many processor seconds.
    int max_samples = stats::SamplingRule{}.max_samples;
    double cell_budget = stats::SamplingRule{}.budget_seconds;
    double timeout = RunLimits{}.timeout;  // per program run, wall-clock seconds
    std::vector<std::string> baselines;    // run beside the programs unless --baselines says
};

// The presets, in the order `--study` lists them.
const std::vector<Study>& study_presets();
// Throws std::runtime_error naming the valid presets when `name` is not one of them.
const Study& study_preset(std::string_view name);
// The same study with every network's seed replaced.
Study with_seed(Study study, std::uint64_t seed);

// What tells one instance of a family and size from another: the generator's seed, or the
// centre a piece of a real network is cut around; "" for a network that has neither.
std::string instance_of(const StudyNetwork& network);

// The apsp-gen command of a network as its file's first comment line records it.
std::string gen_command(const StudyNetwork& network);
// The study's notes on its networks for the report: the command and why, per network.
std::vector<std::string> network_notes(const Study& study);
// 16 hexadecimal digits of a hash (64-bit FNV-1a) of the command.
std::string cache_key(const std::vector<std::string>& gen_args);

struct NetworkCache {
    std::filesystem::path folder;
    std::string gen;                      // the apsp-gen executable
    bool refresh = false;                 // make every network again (--no-cache)
    std::filesystem::path data_folder{};  // where the real networks' data files are
};

// The command that fetches the real networks' data.
inline constexpr const char* data_command = "tools/setup data";

// The study without the networks whose data file is missing from `data_folder`, and one line
// that names what was skipped and the command that gets the data ("" when nothing was).
struct StudyWithData {
    Study study;
    std::string skipped;
};
StudyWithData with_present_data(Study study, const std::filesystem::path& data_folder);

// The hold of one run on the cache folder, from construction (which creates the folder and
// sweeps what killed runs left) to destruction. Throws std::runtime_error when the folder
// cannot be created.
class CacheHold {
  public:
    explicit CacheHold(const std::filesystem::path& folder);
    ~CacheHold();
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;

  private:
    std::filesystem::path file_;
    int lock_ = -1;
};

// The most bytes a NAME.gr.check file may hold.
constexpr std::uint64_t cache_check_bound = 256;

// The cache folder used when none is given: study-cache beside the tool.
std::filesystem::path default_cache_folder(const std::filesystem::path& tool_folder);

// The file of `network` in the cache, made with apsp-gen unless it is there already (or
// `refresh` is set); a piece of a real network is cut from the import of its data file, which
// is cached the same way. Says on `progress` what it makes. Throws std::runtime_error when the
// folder cannot be created, and GeneratorError when apsp-gen fails or an interrupt stopped it
// (`interrupted` set).
std::filesystem::path cached_network(const NetworkCache& cache, const StudyNetwork& network,
                                     std::ostream& progress);

}  // namespace apsp::compare

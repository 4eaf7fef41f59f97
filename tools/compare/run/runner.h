// Running the programs on networks through their real front ends.
//
// A program's iteration count is either fixed or calibrated: a one-iteration probe first
// gives the work per iteration, then the count grows until one run takes at least the chosen
// processor time. That run is the first sample; further samples repeat the count. Every
// sample must repeat the probe's sum, and its counter must equal the probe's counter times
// the count modulo 2^32; a program whose numbers drift is reported as failed.
//
// Samples are taken interleaved: on each network every program is calibrated (its first
// sample), then round after round takes one more sample of every cell still running, so
// that a slow spell of the machine spreads over all programs instead of landing on one. The
// order within each calibration and each round is drawn afresh from the order seed, and the
// rounds run over all networks at once, so that neither a program's place in the round nor
// a network's stretch of time is the same for every sample.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/model/catalogue.h"
#include "tools/compare/model/results.h"
#include "tools/compare/run/count_memory.h"
#include "tools/compare/run/workspace.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

// What every run of a program is held to, and what a campaign's job carries. The tool's
// defaults, stated here once.
struct RunLimits {
    std::int32_t iterations = 0;  // fixed count; 0 calibrates
    double min_time = 0.1;        // calibration: processor seconds one run must reach
    double timeout = 30;          // per program run, wall-clock seconds; 0 waits for ever
    double memory_limit_mib = 0;  // MiB a program may use; 0: the memory available now
};

struct RunSettings {
    std::filesystem::path bin_dir;  // where the nine programs are
    Catalogue catalogue;            // the nine, the baselines and the user's programs
    RunLimits limits;
    // Bytes a program may use, memory_budget(limits.memory_limit_mib) taken when the run is
    // set up; 0 means no check.
    std::uint64_t memory_budget = 0;
    // How many samples a cell takes (stats::needs_more_samples); by default one.
    stats::SamplingRule sampling = stats::fixed_samples(1);
    std::filesystem::path counts_file;  // remembered counts (count_memory.h); empty: none
    std::uint64_t order_seed = 0;       // the seed of the shuffled order of the samples
    // Why a program is not run on a network (its index), given the records of the networks
    // before (skip_rules.h); empty: run it.
    std::function<std::string(const std::vector<RunRecord>&, const std::vector<Network>&,
                              std::size_t, const std::string&)>
        skip;
};

// True while the record needs another sample under the settings' sampling rule.
bool wants_another_sample(const RunRecord& record, const RunSettings& settings);

// The bytes a program may use: `limit_mib` MiB, or with 0 the memory available now.
std::uint64_t memory_budget(double limit_mib);

// How a program is asked to run on network `link` `count` times: the executable (searched on
// PATH when the command's first word has no '/'; empty when not found), its arguments, its
// standard input and its working directory, from the catalogue's templates.
struct Invocation {
    std::string executable;
    std::vector<std::string> args;
    std::string input;
    std::string workdir;
};
Invocation invocation_for(const ProgramInfo& program, const std::filesystem::path& bin_dir,
                          const Workspace& workspace, const std::string& link, std::int32_t count);

// The one-iteration sum of `program` on every network, for networks on which no search of
// the nine ran (the reference of the user's programs when -p none); fills `reference_sum`.
void take_reference_sums(const Workspace& workspace, std::vector<Network>& networks,
                         const std::vector<RunRecord>& records, const RunSettings& settings,
                         std::ostream& progress);

// Calibrates the program on one network and takes its first sample.
RunRecord calibrate_program(const Workspace& workspace, const std::vector<Network>& networks,
                            std::size_t network, const ProgramInfo& program,
                            const RunSettings& settings);
// Whether a remembered count is worth a try after a probe of one iteration took
// `probe_seconds`: not when the probe says it would run far past the target.
bool remembered_count_plausible(std::int32_t count, double probe_seconds, double min_time);
// The wall-clock limit of a run at a remembered count: 8 * min_time + 2 seconds, or the
// timeout when that is shorter; a run past it forgets the count, it is no timeout of the cell.
double remembered_count_time_limit(const RunSettings& settings);

// Calibrates and takes every sample in a row (one cell alone, not interleaved).
RunRecord run_program(const Workspace& workspace, const std::vector<Network>& networks,
                      std::size_t network, const ProgramInfo& program, const RunSettings& settings);
// One more sample of a record that ran; on a failure the record shows it.
void take_sample(const Workspace& workspace, const std::vector<Network>& networks,
                 const ProgramInfo& program, const RunSettings& settings, RunRecord& record);

// Runs every program on every network: the calibrations network by network, each in a
// shuffled order, then rounds of one more sample of every cell that wants one, over all
// networks at once and in a shuffled order. A `skip` rule reads the calibrations of the
// networks before. The records come in the order of
// the networks, then of `programs`. A progress line ("[3/45] spdial on chain4.gr") goes to
// `progress` before each calibration and one before each round; stops early on an
// interrupt.
std::vector<RunRecord> run_programs(const Workspace& workspace,
                                    const std::vector<Network>& networks,
                                    const std::vector<std::string>& programs,
                                    const RunSettings& settings, std::ostream& progress);

}  // namespace apsp::compare

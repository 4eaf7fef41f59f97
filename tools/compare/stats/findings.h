// Statements across networks: a family's findings over its instances (each program's time as a
// multiple of the fastest, or of a chosen program, as a geometric mean over the instances with
// an interval from resampling the instances and then the samples within each), and a
// program's change between two runs over the networks they share (a geometric mean ratio
// with a Student t interval over the networks, Bonferroni-corrected across programs).
//
// Plain data and free functions, like statistics.h; only the standard library; every random
// draw from SplitMix64 with a stated seed. docs/statistics.md explains the methods.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/compare/stats/statistics.h"

namespace apsp::stats {

// ---- Student's t ------------------------------------------------------------------------

// The distribution function of Student's t with `df` degrees of freedom (df > 0), and its
// inverse for p in (0, 1). Throws std::invalid_argument outside those ranges.
double student_t_cdf(double t, double df);
double student_t_quantile(double p, double df);

// ---- A family over its instances -------------------------------------------------------

// One program on one instance of a family: each sample's seconds per iteration (empty: the
// cell has no time), and whether its sum is wrong with no known reason: such a cell is never
// the fastest nor the reference.
struct InstanceCell {
    std::vector<double> samples;
    bool wrong = false;
};

struct FamilyOptions {
    int reference = -1;  // a program's index: every multiple is a ratio to it; -1: the fastest
    double confidence = 0.95;
    int resamples = 1000;
    std::uint64_t seed = default_seed;
};

struct ProgramFinding {
    int program = 0;
    int instances = 0;   // instances with a multiple (the program and the reference timed)
    double ratio = 0;    // geometric mean over those instances of the multiple
    Interval interval;   // percentile interval of the two-level resampling
    Interval range;      // the lowest and the highest multiple over the instances
    int wins = 0;        // fastest (or tied with it); with a reference: faster, apart from it
    bool wrong = false;  // a wrong sum on some instance
    // Programs this one is faster than on one instance and slower than on another, both
    // apart: their order is not a finding of the family.
    std::vector<int> order_varies;
};

struct FamilyFinding {
    int instances = 0;
    // By ascending ratio; programs without any multiple are left out.
    std::vector<ProgramFinding> programs;
};

// cells[instance][program], every instance with the same programs. The multiple of a program
// on an instance is its median over the reference's: the instance's fastest cell (lowest
// median among the cells with a time and no wrong sum) or the chosen program's cell (none on
// an instance where it has no time or a wrong sum). The interval resamples the instances with
// replacement and, within each drawn instance, each cell's samples with replacement, takes
// the fastest again, and reads the geometric mean; `resamples` times. Throws
// std::invalid_argument for no instances, instances of different widths, a reference out of
// range or a sample that is not a positive finite number.
FamilyFinding family_finding(const std::vector<std::vector<InstanceCell>>& cells,
                             const FamilyOptions& options = {});

// ---- A program's change over networks ------------------------------------------------

struct ProgramDiffOptions {
    double confidence = 0.95;  // family-wise over the programs of the diff
    double threshold = 0.02;   // a geometric-mean change below this reads `same`
    int min_networks = 3;      // below this, `too few networks` (Verdict::too_few_samples)
};

struct ProgramChange {
    int networks = 0;
    double ratio = 1;                 // exp of the mean log change
    Interval interval;                // at adjusted_confidence
    double adjusted_confidence = 0;   // 1 - (1 - confidence) / programs (Bonferroni)
    Verdict verdict = Verdict::same;  // too_few_samples: too few networks
};

// One verdict per program from its log changes, one per unit (a family of networks, or a
// network: program_log_changes): their mean with the Student t interval over the units,
// which carries the noise within the cells and the spread between units alike.
// `same` when the interval holds 0 or the change lies within the threshold. Throws
// std::invalid_argument for bad options or a value that is not finite.
std::vector<ProgramChange> program_changes(const std::vector<std::vector<double>>& log_changes,
                                           const ProgramDiffOptions& options = {});

// When every cell of a diff moved together (RunFactor::moved_together), whose change it is.
enum class CommonChange {
    programs,  // the same machine: a build or setting that changed every program
    machine,   // the runs' machines differ: the machine's, and each program is judged against it
};

// The log changes of each program (programs[i] is cell i's program, from 0) from a diff of
// cells, one per family (families[i] is the family of cell i's network; a network of no
// family is given one of its own): the mean over the family's networks of each cell's
// log(shift / reference). The shift is the cell's Hodges-Lehmann estimate; the reference is
// the median of the shifts of the network's cells where the network has a factor of its own
// (the programs of one network ran interleaved in one stretch, so what the machine did there
// moves them all), else 1, or the run-wide factor where every cell moved together. When the
// whole run moved together and `common` says the programs changed, the reference is 1, so
// that a change of every program does not vanish into the machine's factor. The family is
// the unit because a program's speed moves between runs by family: its instances share what
// the machine does to that kind of network (docs/statistics.md).
std::vector<std::vector<double>> program_log_changes(const RunDiff& diff,
                                                     const std::vector<int>& programs,
                                                     const std::vector<int>& families,
                                                     CommonChange common);

// A family's change between two runs made on different instances: the mean of `after` less
// the mean of `before` (each a program's log time relative to its instance, one per instance),
// with Welch's t interval at `confidence`. Empty sides give ratio 1 and an interval [0, inf].
struct FamilyShift {
    double log_change = 0;
    Interval interval;  // of the ratio exp(log_change)
    bool reached = false;
};
FamilyShift family_shift(const std::vector<double>& before, const std::vector<double>& after,
                         double confidence);

}  // namespace apsp::stats

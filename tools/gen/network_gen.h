// Seeded network generator: random, grid and complete networks in the problem/arc line format.
//
// The same options and seed give the same bytes on every compiler and standard library: the
// generator draws from std::mt19937_64 (whose output sequence the standard fixes) and maps
// the draws to ranges and shuffles with its own code, never with the library's
// distributions, whose results differ between implementations.
//
// Arcs of the base family come first in the list; parallel copies and self-loops are then
// added, and the whole list is ordered by tail and head (a parallel copy follows the arc it
// copies). The problem line's m counts every arc line written.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness/reader.h"

namespace apsp::gen {

enum class Family { random, grid, complete };

struct GenOptions {
    Family family = Family::random;
    std::int32_t nodes = 0;  // random, complete
    std::int64_t arcs = 0;   // random: distinct (tail, head) pairs, no self-loops
    std::int32_t rows = 0;   // grid
    std::int32_t cols = 0;   // grid
    std::int32_t min_weight = 1;
    std::int32_t max_weight = 1000;
    bool connected = false;  // random: a Hamiltonian cycle first, so every node reaches every node
    double zero_fraction = 0;   // share of arcs (0..1) whose weight is then set to 0
    std::int64_t parallel = 0;  // extra arcs repeating the tail and head of a base arc
    std::int64_t self_loops = 0;
    std::uint64_t seed = 1;
};

struct GeneratedNetwork {
    std::int32_t n = 0;
    std::vector<Arc> arcs;
};

// Throws std::invalid_argument naming the option when the options cannot be met (more arcs
// than node pairs, an empty weight range, a grid of zero rows, ...).
GeneratedNetwork generate(const GenOptions& options);

// The apsp-gen command line that reproduces `options`.
std::string describe(const GenOptions& options);

// Writes comment lines, the problem line and the arc lines.
void write_network(std::ostream& out, const GeneratedNetwork& network,
                   const std::vector<std::string>& comments);

// A draw in 0..bound-1 (bound >= 1) without modulo bias.
std::uint64_t uniform_below(std::mt19937_64& rng, std::uint64_t bound);

}  // namespace apsp::gen

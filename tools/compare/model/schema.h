// The one JSON schema of results: written by `--json`, by `run-job` (one network, one record,
// and the job it answers) and read by `merge` and `diff`. A document holds the machine, the
// date and the command, every network with its facts, and every record with each sample's
// raw numbers:
//
//   {"format": "apsp-compare results", "version": 1, "title", "command", "date",
//    "machine": {"processor", "cores", "kernel", "compiler", "build_type", "revision", "host"},
//    "run_seconds", "stolen_seconds" (by the host during the run; -1 when unknown),
//    "sample_cap", "target_width" (the sampling rule),
//    "programs": [{"name", "command": [...], "stdin", "kind"}] (the user's programs),
//    "networks": [{"label", "path", "n", "m", "arc_lines", "largest_weight", ..., "error",
//                  "reference_sum" (spheap's sum from one run, or null)}],
//    "runs": [{"network", "network_index", "path", "n", "m", "program", "outcome", "message",
//              "iterations", "sum", "work_per_iteration", "seconds": [...],
//              "seconds_per_iteration": [...], "median_seconds_per_iteration",
//              "interval_95": [low, high], "samples": [{"seconds", "child_seconds",
//              "wall_seconds", "mark"}], "process_time" (no time line: the seconds are the
//              process's), "agrees", "unexplained"}]}
//
// The seconds per iteration, the median, its interval and the marks are written from each
// record's summary (stats/cells.h) and not read back; a reading below the clock's resolution
// has null for its seconds per iteration, and its cell null for the median and the interval.
// Reading checks every field's type and range, and that "seconds" and the samples' seconds
// agree, and throws std::runtime_error naming the field.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/compare/model/results.h"

namespace apsp::compare {

using Json = nlohmann::ordered_json;

// The bounds of every results reader: a results file (--json, a campaign's job result) of at
// most 32 MiB, and at most 10000 samples in one cell (a cell takes at most 1000 samples).
constexpr std::uint64_t results_file_bound = std::uint64_t{32} << 20;
constexpr std::size_t samples_per_cell_bound = 10000;

Json results_json(const Results& results);
// The document as text; invalid UTF-8 in a label or a message is replaced, never a reason to
// lose the output.
std::string results_text(const Results& results);
Results results_from_json(const Json& document);  // registers the user's programs it names

// A user's program as the results and the job lists carry it; own_program_from_json
// (model/catalogue.h), the one reader of a program, reads it back.
Json own_program_json(const OwnProgram& program);
// Throws std::runtime_error when the text is not a results document.
Results results_from_text(const std::string& text);

// Fields read with their types and ranges checked; each throws std::runtime_error naming the
// field.
const Json& field(const Json& object, const char* key);
std::int64_t integer_field(const Json& object, const char* key, std::int64_t low,
                           std::int64_t high);
double number_field(const Json& object, const char* key, double low, double high);
std::string string_field(const Json& object, const char* key);
bool bool_field(const Json& object, const char* key);
// `value` as text (indent -1: one line), invalid UTF-8 replaced.
std::string dump(const Json& value, int indent);

}  // namespace apsp::compare

// The exporters: every run as CSV, the results document as JSON (model/schema.h), the tables
// as Markdown. The files are checked before the first run, so that a path in a missing folder
// or an unwritable place is refused before any time is spent, and written at the end as a set:
// each is rendered whole, written under a temporary name beside its target, and only when
// every one of them was written are they renamed into place. An interrupted or failed run
// leaves the earlier files as they were.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compare/model/results.h"

namespace apsp::compare {

struct OutputFiles {
    std::string csv;
    std::string json;
    std::string markdown;
};

void write_csv(std::ostream& out, const std::vector<RunRecord>& records,
               const std::vector<Network>& networks);
void write_json(std::ostream& out, const Results& results);
// The table of every run and, when a baseline ran, the ratios.
void write_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                    const std::vector<Network>& networks);

// Throws std::runtime_error naming the file and the reason when an output cannot be written.
void check_outputs(const OutputFiles& files);
// Writes the formats that were asked for ("-" is standard output), whole or not at all.
void write_outputs(const OutputFiles& files, const Results& results);

}  // namespace apsp::compare

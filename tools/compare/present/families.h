// Findings per family: for every family and size of a run with several instances (networks
// whose records carry the same family and size), each program's time as a multiple of the
// family's fastest, or of the program --reference names, as a geometric mean over the
// instances with the interval of stats::family_finding, the range over the instances, and how
// often it was the fastest (or faster than the reference). Cells of one instance that appear
// in several runs (a merge of files of the same seed) count as one instance, their samples
// pooled.
#pragma once

#include <string>
#include <vector>

#include "tools/compare/model/results.h"
#include "tools/compare/model/schema.h"
#include "tools/compare/present/table.h"
#include "tools/compare/stats/findings.h"

namespace apsp::compare {

struct FamilyFindings {
    std::string family;
    std::int32_t size = 0;
    std::vector<std::string> instances;  // seeds or centres, in order of first appearance
    std::vector<std::string> programs;   // stats::ProgramFinding::program indexes this
    std::string reference;               // empty: the fastest
    stats::FamilyFinding finding;
    // Per program and instance, the program's multiple there (0: none), for the plot.
    std::vector<std::vector<double>> multiples;
};

// Every family and size with at least two instances, in order of first appearance. The
// reference is `results.reference` when that program ran in the family, else the fastest.
std::vector<FamilyFindings> family_findings(const Results& results);

// The heading of the findings, naming the method and the reference.
std::string families_heading(const Results& results);
// One family's title: "road, n = 400, 3 instances (seeds 1, 8841, 203)".
std::string family_title(const FamilyFindings& family);
// One family's table: program, multiple, interval, range, wins, and what to note (a wrong
// sum, an order that differs between instances).
Table family_table(const FamilyFindings& family);

// The findings for the results file: per family its instances, reference, method and lines.
Json families_json(const std::vector<FamilyFindings>& families);

}  // namespace apsp::compare

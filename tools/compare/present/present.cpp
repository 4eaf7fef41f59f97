/*
 * Connects the three entry points to the exporters: each builds a Document and exports it.
 */
#include "tools/compare/present/present.h"

#include <ostream>

namespace apsp::compare {

void check_result_outputs(const ResultOutputs& outputs) {
    check_outputs(outputs);
}

bool present_results(std::ostream& out, std::ostream& warnings, const Results& results,
                     const ResultOutputs& outputs) {
    const Findings findings = build_findings(results);
    const Document document(results, findings, outputs, nullptr, warnings);
    return export_document(document, out, warnings);
}

bool present_diff(std::ostream& out, std::ostream& warnings, const DiffView& diff,
                  const Results& results, const ResultOutputs& outputs) {
    // A diff carries no findings; the non-null diff pointer is what the report code checks to
    // choose the comparison layout.
    const Findings none;
    const Document document(results, none, outputs, &diff, warnings);
    return export_document(document, out, warnings);
}

}  // namespace apsp::compare

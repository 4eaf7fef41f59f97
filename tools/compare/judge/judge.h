// Judging a run's records: whether each program's sum agrees with the others on its network,
// or differs for a reason the catalogue knows, and the exit status the run ends with.
#pragma once

#include <vector>

#include "tools/compare/model/catalogue.h"
#include "tools/compare/model/results.h"

namespace apsp::compare {

// Fills `agreement` and `unexplained` of every record: per network, the reference sum is the
// most common sum of the searches that ran (of all programs when no search ran), or the
// network's `reference_sum` (spheap's, from one run) when it has one.
void judge_agreement(std::vector<RunRecord>& records, const std::vector<Network>& networks,
                     const Catalogue& catalogue);

// 0 when every program ran or was skipped and sums agree or differ for a known reason.
int exit_status_for(const std::vector<RunRecord>& records);

}  // namespace apsp::compare

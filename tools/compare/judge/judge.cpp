/*
 * Judges each run record after the runs and derives the run's exit status from the judgement.
 * judge_agreement works network by network: it collects the records that finished, picks a
 * reference sum by vote or from the network's stored reference_sum, and labels each finished
 * record against it with the catalogue's known differences. A second pass then labels every record
 * that did not finish by its outcome. The `unexplained` flag it sets on records is the only thing
 * exit_status_for reads, so exit_status_for must run after judge_agreement.
 */
#include "tools/compare/judge/judge.h"

#include <map>
#include <optional>

#include "tools/compare/model/catalogue.h"

namespace apsp::compare {

void judge_agreement(std::vector<RunRecord>& records, const std::vector<Network>& networks,
                     const Catalogue& catalogue) {
    for (std::size_t index = 0; index < networks.size(); ++index) {
        // Pointers into `records`, so the labels written below land in the caller's vector;
        // `records` must not grow while they are held.
        std::vector<RunRecord*> ran;
        bool any_search = false;
        for (RunRecord& record : records) {
            if (record.network == index && record.outcome == Outcome::ok) {
                ran.push_back(&record);
                // One finished program that is not Floyd-Warshall is enough to make the vote a
                // vote of searches only.
                any_search = any_search || !program_info(catalogue, record.program).floyd_warshall;
            }
        }
        // The most common sum of the reference group; the earlier record wins a tie.
        std::map<std::int32_t, int> votes;
        std::optional<std::int32_t> reference;
        int best = 0;
        for (const RunRecord* record : ran) {
            // When a search ran, Floyd-Warshall sums take no part in the vote but are still judged
            // below. Whenever `ran` is not empty at least one record votes, so `reference` is set
            // before the labelling loop reads it.
            if (any_search && program_info(catalogue, record->program).floyd_warshall) {
                continue;
            }
            if (++votes[record->sum] > best) {
                best = votes[record->sum];
                reference = record->sum;
            }
        }
        const std::optional<std::int32_t> spheap_once = networks[index].reference_sum;
        if (spheap_once) {
            reference = spheap_once;
            // Marking a search as present makes known_difference judge against a search reference,
            // so Floyd-Warshall programs are the ones whose differences can be explained.
            any_search = true;
        }
        for (RunRecord* record : ran) {
            const bool own = program_info(catalogue, record->program).role == Role::own;
            // The reference_sum branches come first, so even a single finished run is compared
            // with the stored sum rather than called "only run".
            if (spheap_once && record->sum == *reference) {
                record->agreement = "yes (spheap's sum, one run)";
            } else if (spheap_once && own) {
                record->agreement = "NO: spheap's sum is " + std::to_string(*reference) +
                                    ", this program's " + std::to_string(record->sum);
                record->unexplained = true;
            } else if (ran.size() == 1 && !spheap_once) {
                record->agreement = "only run";
            } else if (record->sum == *reference) {
                record->agreement = "yes";
            } else {
                // Passing !any_search tells known_difference the reference came from
                // Floyd-Warshall programs alone, which changes which facts count as reasons.
                const std::string reason = known_difference(
                    program_info(catalogue, record->program), networks[index].facts, !any_search);
                // A known reason is trusted only when the network's facts were read without error;
                // otherwise the difference is treated as unexplained.
                if (!reason.empty() && networks[index].facts_error.empty()) {
                    record->agreement = "no, known: " + reason;
                } else if (own) {
                    record->agreement = "NO: expected " + std::to_string(*reference) + ", got " +
                                        std::to_string(record->sum);
                    record->unexplained = true;
                } else {
                    record->agreement =
                        "NO: differs from " + std::to_string(*reference) + " with no known reason";
                    record->unexplained = true;
                }
            }
        }
    }
    // Records that finished keep the labels set above; every other outcome is labelled here,
    // whichever network it belongs to.
    for (RunRecord& record : records) {
        switch (record.outcome) {
            case Outcome::ok:
                break;
            case Outcome::failed:
                record.agreement = "FAILED: " + record.message;
                record.unexplained = true;
                break;
            case Outcome::rejected:
                // Only a rejection is always accepted as known, even when known_rejection returns
                // an empty reason; program_info throws for a name found in neither the catalogue
                // nor the user's programs.
                record.agreement = "rejected, known: " +
                                   known_rejection(program_info(catalogue, record.program),
                                                   networks[record.network].facts) +
                                   " (" + record.message + ")";
                break;
            case Outcome::timeout: {
                record.agreement = record.message;
                // A program of the nine past its time limit is a known limit of the run; a
                // user's program that does not finish is the program's fault.
                const ProgramInfo* info = find_program(catalogue, record.program);
                // A name that cannot be found gives nullptr and counts as explained.
                record.unexplained = info != nullptr && info->role == Role::own;
                break;
            }
            case Outcome::skipped:
                record.agreement = "skipped: " + record.message;
                break;
            case Outcome::interrupted:
                record.agreement = "interrupted";
                record.unexplained = true;
                break;
            case Outcome::missing:
                record.agreement = "missing: " + record.message;
                record.unexplained = true;
                break;
            case Outcome::cancelled:
                record.agreement = "cancelled: " + record.message;
                record.unexplained = true;
                break;
        }
    }
}

// Any single unexplained record makes the status 1; no records gives 0.
int exit_status_for(const std::vector<RunRecord>& records) {
    for (const RunRecord& record : records) {
        if (record.unexplained) {
            return 1;
        }
    }
    return 0;
}

}  // namespace apsp::compare

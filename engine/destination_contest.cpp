/*
 * Places a candidate in a table that keeps one entry per destination, by scanning from entry 1 for
 * the same DestFile.
 */
#include "engine/destination_contest.h"

#include "engine/schedule.h"

namespace kaliven {

void CandidatesInMemory::Put(int32_t index, const CopyCandidate& candidate) {
  if (index == Count() + 1) {
    entries_.push_back(candidate);
  } else {
    entries_[static_cast<size_t>(index - 1)] = candidate;
  }
}

Placement OfferCandidate(CandidateTable& table, const CopyCandidate& candidate) {
  const int32_t count = table.Count();
  for (int32_t k = 1; k <= count; ++k) {
    CopyCandidate existing = table.Get(k);
    // Exact comparison, letter case included: the names as the sets give them.
    if (existing.DestFile != candidate.DestFile) continue;
    if (!PriorityWins(existing.Priority, candidate.Priority)) return {Placement::Lost, k, existing};
    // The winner takes over entry k, so Count() and the order of destinations stay as they were.
    table.Put(k, candidate);
    return {Placement::Replaced, k, existing};
  }
  table.Put(count + 1, candidate);
  return {Placement::Added, count + 1, {}};
}

}  // namespace kaliven

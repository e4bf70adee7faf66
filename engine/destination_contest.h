// The contest for destination files in phase 1: one candidate per
// destination, the highest priority wins, and on equal priority the set met
// first keeps it.
//
// The run keeps its candidates in the candidate list (candidate_list.h);
// the plan keeps them in memory. Both offer every due set through
// OfferCandidate, so a plan names the winner a run would copy.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/copy_candidate.h"

namespace kaliven {

// Candidates 1..Count(), in the order they were added.
class CandidateTable {
 public:
  virtual ~CandidateTable() = default;
  virtual int32_t Count() const = 0;
  virtual CopyCandidate Get(int32_t index) const = 0;
  // index 1..Count() replaces, Count() + 1 adds.
  virtual void Put(int32_t index, const CopyCandidate& candidate) = 0;
};

// The candidates of a plan: nothing is written anywhere.
class CandidatesInMemory : public CandidateTable {
 public:
  int32_t Count() const override { return static_cast<int32_t>(entries_.size()); }
  CopyCandidate Get(int32_t index) const override { return entries_[static_cast<size_t>(index - 1)]; }
  void Put(int32_t index, const CopyCandidate& candidate) override;

 private:
  std::vector<CopyCandidate> entries_;
};

struct Placement {
  enum Kind { Added, Replaced, Lost } kind = Added;
  int32_t index = 0;      // the table entry of the destination
  CopyCandidate holder;   // Replaced: the candidate it displaced; Lost: the one that keeps the place
};

// Added or Replaced put candidate into the table; Lost left it unchanged.
Placement OfferCandidate(CandidateTable& table, const CopyCandidate& candidate);

}  // namespace kaliven

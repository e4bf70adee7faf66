// What phase 1 decides about one rotation set on its own, at one moment:
// the candidate it offers (its destination and the screen it chose) and
// whether it competes for that destination, or what rules it out.
//
// Both the real phase 1 and the plan (kaliven --plan) take their decisions
// here, so that the plan cannot tell a sysop something a run would not do.
#pragma once

#include <cstdint>
#include <string>

#include "common/rotation_set.h"
#include "engine/copy_candidate.h"
#include "engine/schedule.h"

namespace kaliven {

// Due: the set competes for its destination. The others say why it does
// not, in the order they are looked at.
enum class SetVerdict { Due, NameTooLong, Inactive, Weekday, DateWindow, TimeWindow };

struct SetDecision {
  CopyCandidate candidate;
  SetVerdict verdict = SetVerdict::Due;
  std::string longName;  // NameTooLong: the full name that does not fit 79 characters
};

// The candidate a set offers: its destination, chosen source (ChooseScreen
// is applied to record, so a sequential set's advanced marker is in
// record.CurrentScreen afterwards) and window fields.
CopyCandidate CandidateOf(RotationSet& record, const RandomSource& random);

// The screen is chosen for every set examined, due or not, as a run has
// always done: a seeded run and its plan draw the same random numbers.
SetDecision DecideSet(RotationSet& record, uint16_t today, int32_t now, const RandomSource& random);

}  // namespace kaliven

#include "engine/set_selection.h"

namespace kaliven {

int32_t SelectionLimit(int16_t setsInUse) {
  if (setsInUse < 0) return 0;
  return setsInUse < SetLimit ? setsInUse : SetLimit;
}

void SelectCandidates(Fileblock* database, int32_t limit, const MomentSource& moment, const RandomSource& random,
                      CandidateTable& table, SelectionObserver& observer) {
  // Walk the data file's slots in order and examine the live sets among
  // them: after deletions without a pack the first slots may be free (their
  // old contents must not rotate) and live sets may lie above them.
  const int32_t slots = RecordSlots(database);
  const bool pastLimitWanted = observer.WantsSetsPastLimit();
  int32_t examined = 0;
  static RotationSet record;
  for (int32_t slot = 1; slot <= slots && (examined < limit || pastLimitWanted); ++slot) {
    GetRecord(database, slot, &record);
    if (!StoreOk) {
      observer.RecordUnreadable(slot, StoreError);
      continue;
    }
    if (record.DeletionMarker != 0) continue;
    if (examined >= limit) {
      observer.SetPastLimit(slot, record);
      continue;
    }
    ++examined;

    const Moment at = moment();
    SetDecision decision = DecideSet(record, at.today, at.now, random);
    if (decision.verdict != SetVerdict::Due) {
      observer.SetDecided(slot, record, decision, nullptr);
      continue;
    }
    const Placement placement = OfferCandidate(table, decision.candidate);
    observer.SetDecided(slot, record, decision, &placement);
  }
}

}  // namespace kaliven

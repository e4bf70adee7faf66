// The walk of phase 1 over the rotation database: every live set, in the
// data file's slot order, at most 100 of them, decided on its own
// (set_decision.h) and, when due, offered for its destination
// (destination_contest.h).
//
// The run and the plan share this walk and differ only in what they do
// with what it finds (SelectionObserver): the run logs, shows and writes
// sequential markers back; the plan only remembers.
#pragma once

#include <cstdint>
#include <functional>

#include "common/rotation_set.h"
#include "engine/destination_contest.h"
#include "engine/schedule.h"
#include "engine/set_decision.h"
#include "store/store.h"

namespace kaliven {

// Today's day number and the time of day (seconds since midnight) at which
// a set is tested.
struct Moment {
  uint16_t today = 0;
  int32_t now = 0;
};
// Asked once per set examined: a run takes the clock each time.
using MomentSource = std::function<Moment()>;

class SelectionObserver {
 public:
  virtual ~SelectionObserver() = default;
  // A slot whose record the store could not read; it is skipped.
  virtual void RecordUnreadable(int32_t /*slot*/, uint16_t /*error*/) {}
  // A live set examined: record as decided (its screen chosen), and for a
  // due set where its offer ended up (nullptr for a set that is not due).
  virtual void SetDecided(int32_t /*slot*/, const RotationSet& /*record*/, const SetDecision& /*decision*/,
                          const Placement* /*placement*/) {}
  // Live sets past the limit are read only for an observer that asks: a
  // run never reads them.
  virtual bool WantsSetsPastLimit() const { return false; }
  virtual void SetPastLimit(int32_t /*slot*/, const RotationSet& /*record*/) {}
};

// How many live sets a run examines: the sets in use, at most SetLimit.
int32_t SelectionLimit(int16_t setsInUse);

// Walks the open database (every call is the store's own read, under its
// temporary read lock).
void SelectCandidates(Fileblock* database, int32_t limit, const MomentSource& moment, const RandomSource& random,
                      CandidateTable& table, SelectionObserver& observer);

}  // namespace kaliven

// The plan of a run (kaliven --plan): for every destination the set and the
// screen that a run at one moment would copy, and why each other set would
// not. It is phase 1 itself (set_selection.h) walked over a database opened
// for reading only, with the candidates kept in memory: nothing is copied,
// no marker stored, no log line or temporary file written, and the only
// locks are the store's temporary read locks around each read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/schedule.h"
#include "platform/clock.h"
#include "store/store.h"

namespace kaliven {

// Why a set would not show its screen; None for the winner of its destination.
enum class PlanReason { None, Priority, Inactive, Weekday, DateWindow, TimeWindow, NameTooLong, OverSetLimit };

struct PlannedSet {
  int32_t record = 0;  // slot in the data file
  int32_t setNumber = 0;
  int16_t priority = 0;
  int16_t rotationType = 0;
  int screenCount = 0;   // screens in the set's list (0..100)
  int screen = 0;        // the list entry it offers now; 0 for a set a run does not examine
  std::string source;    // that screen's full name
  bool wins = false;
  PlanReason reason = PlanReason::None;
  // Priority: the set that has the destination instead (one met earlier
  // with an equal or higher priority, or a later one with a higher).
  int32_t rivalSet = 0;
  int16_t rivalPriority = 0;
  // A sequential set that won a place, even one taken from it later: a run
  // stores its advanced marker, so the next run offers the screen after.
  bool markerAdvances = false;
  ScheduleWindow window;
  bool allDays = true;
  uint8_t dayFlags[7] = {1, 1, 1, 1, 1, 1, 1};  // Monday .. Sunday
  std::string longName;                          // NameTooLong: the name that does not fit
};

struct PlannedDestination {
  std::string destination;
  std::vector<PlannedSet> sets;  // in the order a run meets them
  // The set that would be copied, or nullptr: no set is due and the
  // destination stays as it is.
  const PlannedSet* Winner() const;
};

struct UnreadableRecord {
  int32_t record = 0;
  uint16_t error = 0;
};

struct RotationPlan {
  platform::LocalDateTime moment;
  uint16_t node = 0;
  std::string startDirectory;
  int32_t setsInUse = 0;  // as the data file counts them
  int32_t limit = 0;      // sets a run examines: setsInUse, at most 100
  std::vector<PlannedDestination> destinations;  // in the order a run first meets them
  std::vector<UnreadableRecord> unreadable;
};

// Walks the open database as phase 1 would at moment and returns what each
// set would do. random is the engine's generator (seeded as for a run), so
// a random set shows the screen a run seeded alike would draw.
RotationPlan PlanRotation(Fileblock* database, int16_t setsInUse, const platform::LocalDateTime& moment,
                          const RandomSource& random);

}  // namespace kaliven

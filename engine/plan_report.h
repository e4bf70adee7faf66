// The plan of a run as people read it, and as scripts read it (--json).
//
// The JSON form is one object:
//
//   {"at": "2026-01-07 12:00:00", "weekday": "Wednesday", "node": 1,
//    "startDirectory": "C:\\SRV\\BBS\\", "setsInUse": 5, "setLimit": 100,
//    "destinations": [
//      {"destination": "C:\\BBS\\LOGON.ANS",
//       "winner": {"set": 1, "source": "C:\\BBS\\S\\LOGON2.ANS"} or null,
//       "sets": [{"set": 1, "record": 1, "priority": 1, "rotation": "sequential",
//                 "screen": 2, "screens": 3, "source": "...",
//                 "outcome": "wins" or "loses", "reason": null or
//                 "priority" | "inactive" | "weekday" | "date-window" |
//                 "time-window" | "name-too-long" | "set-limit",
//                 "detail": "the reason in words", "markerAdvances": true,
//                 "rival": 2 (priority only)}, ...]}, ...],
//    "unreadableRecords": [{"record": 7, "error": 10070}]}
//
// "screen" is 0 and "source" "" for a set a run does not examine. Names are
// the DOS names the sets hold, their bytes above 7Fh as code page 437
// characters in UTF-8.
#pragma once

#include <string>

#include "engine/rotation_plan.h"

namespace kaliven {

std::string PlanText(const RotationPlan& plan);
std::string PlanJson(const RotationPlan& plan);

// Why set would not show its screen, in words ("" for a winner).
std::string ReasonText(const PlannedSet& set, const RotationPlan& plan);

}  // namespace kaliven

/*
 * Renders a finished RotationPlan as a report for people (PlanText) or as one JSON object for
 * scripts (PlanJson). Both walk the destinations and their sets in stored order, then the
 * unreadable records, and both take the words for a losing set from ReasonText, so the two forms
 * cannot disagree about a reason. The plan is only read. Names stay in code page 437 until output:
 * PlanText converts its whole text once at the end, while the JSON side converts string by string
 * in JsonString. Text that is already UTF-8 must not enter either path, or it would be converted
 * twice.
 */
#include "engine/plan_report.h"

#include <cstdio>

#include "common/day_number.h"
#include "common/rotation_set.h"
#include "platform/cp437.h"

namespace kaliven {

namespace {

// Indexed by the result of kaliven::WeekdayOf, where 0 is Sunday.
constexpr const char* kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Monday comes first here, in the order of PlannedSet::dayFlags, so an index into this table does
// not fit kWeekdays: 0 is MON here and Sunday there.
constexpr const char* kDayFlagNames[7] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

// Each pattern must consume exactly three ints. A date takes 10 characters and a time 8; snprintf
// cuts anything longer than 31 instead of writing past the buffer.
std::string Format(const char* pattern, int a, int b, int c) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

std::string MomentText(const platform::LocalDateTime& moment) {
  return Format("%04d-%02d-%02d", moment.year, moment.month, moment.day) + " " +
         Format("%02d:%02d:%02d", moment.hour, moment.minute, moment.second);
}

std::string WeekdayOf(const platform::LocalDateTime& moment) {
  // The qualified name reaches the day-number function. Unqualified, the lookup would stop at this
  // function of the same name, which takes a LocalDateTime.
  return kWeekdays[kaliven::WeekdayOf(DayNumberOf(moment.year, moment.month, moment.day))];
}

// A number that stands for no calendar date still gives printable text, so a damaged window can be
// reported.
std::string DayText(uint16_t dayNumber) {
  std::optional<CalendarDate> date = DateOfDayNumber(dayNumber);
  if (!date) return "(no date)";
  return Format("%04d-%02d-%02d", date->year, date->month, date->day);
}

// Seconds since midnight as a clock time: 45296 gives 12:34:56 (45296 / 3600 = 12, 754 % 60 = 34,
// 45296 % 60 = 56). A value outside the day is shown as the raw number, since a clock time would
// hide that it is out of range.
std::string TimeText(int32_t seconds) {
  if (seconds < 0 || seconds > kLastSecondOfDay) return std::to_string(seconds) + " s";
  return Format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The type comes from a record and may be neither known value; the number is then shown, as in
// "type 7".
std::string RotationName(int16_t rotationType) {
  if (rotationType == kRandomRotation) return "random";
  if (rotationType == kSequentialRotation) return "sequential";
  return "type " + std::to_string(rotationType);
}

std::string DaysText(const PlannedSet& set) {
  std::string days;
  for (int day = 0; day < 7; ++day) {
    // Only the value 1 switches a day on; any other byte counts as off. Flags 1,0,0,0,1,0,0 give
    // "MON FRI".
    if (set.dayFlags[day] != 1) continue;
    if (!days.empty()) days += " ";
    days += kDayFlagNames[day];
  }
  return days.empty() ? "none" : days;
}

// The screen a set offers, for a winner's line.
std::string OfferText(const PlannedSet& set) {
  return "screen " + std::to_string(set.screen) + " of " + std::to_string(set.screenCount) + ", " +
         RotationName(set.rotationType) + ", priority " + std::to_string(set.priority);
}

// --- JSON ------------------------------------------------------------------

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : platform::Cp437ToUtf8(text)) {
    // Where plain char is signed, UTF-8 bytes from 80h up are negative and would pass the test for
    // control characters; the unsigned copy prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      // The escape is six characters and the terminator, so eight bytes suffice.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// These keys are part of the JSON format that scripts match, unlike the wording of ReasonText. A
// nullptr becomes a JSON null in SetJson.
const char* ReasonKey(PlanReason reason) {
  switch (reason) {
    case PlanReason::None:
      return nullptr;
    case PlanReason::Priority:
      return "priority";
    case PlanReason::Inactive:
      return "inactive";
    case PlanReason::Weekday:
      return "weekday";
    case PlanReason::DateWindow:
      return "date-window";
    case PlanReason::TimeWindow:
      return "time-window";
    case PlanReason::NameTooLong:
      return "name-too-long";
    case PlanReason::OverSetLimit:
      return "set-limit";
  }
  return nullptr;
}

std::string SetJson(const PlannedSet& set, const RotationPlan& plan) {
  std::string json = "{\"set\": " + std::to_string(set.setNumber) + ", \"record\": " + std::to_string(set.record) +
                     ", \"priority\": " + std::to_string(set.priority) + ", \"rotation\": " +
                     JsonString(RotationName(set.rotationType)) + ", \"screen\": " + std::to_string(set.screen) +
                     ", \"screens\": " + std::to_string(set.screenCount) + ", \"source\": " + JsonString(set.source) +
                     ", \"outcome\": " + (set.wins ? "\"wins\"" : "\"loses\"") + ", \"reason\": ";
  const char* key = ReasonKey(set.reason);
  json += key == nullptr ? "null" : JsonString(key);
  // ReasonText returns code page 437 text that may contain a file name, so it needs the same
  // conversion and escaping as the names.
  json += ", \"detail\": " + JsonString(ReasonText(set, plan));
  // The std::string is needed because two C strings cannot be joined with +.
  json += std::string(", \"markerAdvances\": ") + (set.markerAdvances ? "true" : "false");
  if (set.reason == PlanReason::Priority) json += ", \"rival\": " + std::to_string(set.rivalSet);
  return json + "}";
}

}  // namespace

std::string ReasonText(const PlannedSet& set, const RotationPlan& plan) {
  switch (set.reason) {
    case PlanReason::None:
      return "";
    case PlanReason::Priority:
      // A later set takes a destination only with a higher priority, so an
      // equal one always came first.
      if (set.rivalPriority == set.priority) {
        return "priority " + std::to_string(set.priority) + ", the same as set " + std::to_string(set.rivalSet) +
               ", which comes first";
      }
      return "priority " + std::to_string(set.priority) + ", set " + std::to_string(set.rivalSet) +
             " has the higher priority " + std::to_string(set.rivalPriority);
    case PlanReason::Inactive:
      return "inactive";
    case PlanReason::Weekday:
      return "not on " + WeekdayOf(plan.moment) + "s (its days: " + DaysText(set) + ")";
    case PlanReason::DateWindow:
      // The bounds are printed as stored; whether the moment lies between them was decided when
      // the plan was made.
      return "outside its date window " + DayText(set.window.StartDate) + " to " + DayText(set.window.EndDate) +
             (set.window.RotateYearly ? ", every year" : "");
    case PlanReason::TimeWindow:
      return "outside its time window " + TimeText(set.window.StartTime) + " to " + TimeText(set.window.EndTime);
    case PlanReason::NameTooLong:
      return "passed over: name longer than 79 characters: " + set.longName;
    case PlanReason::OverSetLimit:
      // Tells the fixed cap from the data file's own count. With 101 sets in use the limit is 100
      // and the first text applies; with 5 in use the limit is 5, and a sixth record gets the
      // second text.
      if (plan.limit == SetLimit) return "over the 100-set limit: a run examines the first 100 sets only";
      return "not examined: the data file counts " + std::to_string(plan.setsInUse) + " sets in use";
  }
  return "";
}

std::string PlanText(const RotationPlan& plan) {
  std::string text = "Plan for " + WeekdayOf(plan.moment) + " " + MomentText(plan.moment) + ", node " +
                     std::to_string(plan.node) + ", " + plan.startDirectory + "\n";
  text += "Nothing is copied or written: this is what a run at that moment would do.\n";
  // Unreadable records also count as content: a database in which no record could be read must not
  // be reported as empty.
  if (plan.destinations.empty() && plan.unreadable.empty()) text += "\nThe database holds no rotation sets.\n";
  for (const PlannedDestination& destination : plan.destinations) {
    text += "\n" + destination.destination + "\n";
    if (destination.Winner() == nullptr) text += "  no set is due: the screen stays as it is\n";
    for (const PlannedSet& set : destination.sets) {
      text += "  set " + std::to_string(set.setNumber);
      if (set.wins) {
        text += " wins: " + set.source + " (" + OfferText(set) + ")\n";
        continue;
      }
      text += " loses: " + ReasonText(set, plan);
      // Applies to a sequential set that held the destination until a later set took it. Its line
      // then reads, for example, "loses: priority 1, set 3 has the higher priority 5; its marker
      // moves on to screen 2 all the same".
      if (set.markerAdvances) text += "; its marker moves on to screen " + std::to_string(set.screen) + " all the same";
      text += "\n";
    }
  }
  for (const UnreadableRecord& record : plan.unreadable) {
    text += "\nRecord " + std::to_string(record.record) + " could not be read (error " + std::to_string(record.error) +
            "): a run skips it.\n";
  }
  // The fixed wording is ASCII, which is the same in both encodings, so one conversion of the
  // whole text is enough.
  return platform::Cp437ToUtf8(text);
}

std::string PlanJson(const RotationPlan& plan) {
  // "setLimit" is the fixed cap, not plan.limit: with 5 sets in use the object says setsInUse 5
  // and setLimit 100.
  std::string json = "{\"at\": " + JsonString(MomentText(plan.moment)) + ", \"weekday\": " +
                     JsonString(WeekdayOf(plan.moment)) + ", \"node\": " + std::to_string(plan.node) +
                     ", \"startDirectory\": " + JsonString(plan.startDirectory) +
                     ", \"setsInUse\": " + std::to_string(plan.setsInUse) +
                     ", \"setLimit\": " + std::to_string(SetLimit) + ",\n \"destinations\": [";
  bool firstDestination = true;
  for (const PlannedDestination& destination : plan.destinations) {
    // The separator goes before each element, with the first one exempt, because JSON allows no
    // comma after the last. An empty list comes out as [].
    json += firstDestination ? "\n  " : ",\n  ";
    firstDestination = false;
    json += "{\"destination\": " + JsonString(destination.destination) + ", \"winner\": ";
    const PlannedSet* winner = destination.Winner();
    json += winner == nullptr ? "null"
                              : "{\"set\": " + std::to_string(winner->setNumber) + ", \"source\": " +
                                    JsonString(winner->source) + "}";
    json += ",\n   \"sets\": [";
    bool firstSet = true;
    for (const PlannedSet& set : destination.sets) {
      json += firstSet ? "\n    " : ",\n    ";
      firstSet = false;
      json += SetJson(set, plan);
    }
    json += "]}";
  }
  json += "],\n \"unreadableRecords\": [";
  bool firstRecord = true;
  for (const UnreadableRecord& record : plan.unreadable) {
    json += firstRecord ? "" : ", ";
    firstRecord = false;
    json += "{\"record\": " + std::to_string(record.record) + ", \"error\": " + std::to_string(record.error) + "}";
  }
  return json + "]}\n";
}

}  // namespace kaliven

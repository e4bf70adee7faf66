// The decisions the engine takes for one rotation set on its own: the files
// it names, the source screen it offers now, whether it is due, and which of
// two sets for the same destination wins.
//
// Everything here is a pure function of the record, today's day number, the
// time of day and a random source that the caller passes in, so the engine
// takes them from the clock and its seeded generator and tests choose them.
//
// Screen choice on damaged records: a stored ScreenCount outside 0..100 is
// clamped into 0..100 for the choice, and a CurrentScreen that would index
// outside entries 1..101 of the screen list (negative, or past 101) becomes
// 1, both in ChooseScreen (so the marker written back is sane) and in
// SourceFileOf. No record makes the choice read outside the screen list.
//
// Rotation types other than random (1) and sequential (2) do not occur in
// records the editor writes; they leave CurrentScreen as it is (subject to
// the rule above).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/rotation_set.h"

namespace kaliven {

// Returns an integer 0..n-1, or 0 when n is 0 or less.
using RandomSource = std::function<int(int n)>;

// path unchanged when it is empty or ends in ":" or "\", else path + "\".
std::string WithBackslash(std::string_view path);

// WithBackslash(DestPath) + DestName, cut to 79 characters.
std::string DestFileOf(const RotationSet& record);
// The same, never cut (for reports of a name too long to use).
std::string FullDestFileOf(const RotationSet& record);
// WithBackslash(SourceDir) + the screen list entry CurrentScreen, cut to 79
// characters (call ChooseScreen first).
std::string SourceFileOf(const RotationSet& record);
// The destination or the chosen source (call ChooseScreen first) whose full
// name is longer than the 79 characters of a DOS path, or nothing. Cut to
// 79 it would name another file (LOGON.AN for LOGON.ANS), so such a set is
// passed over instead.
std::optional<std::string> NameTooLong(const RotationSet& record);

// Advances record.CurrentScreen: random sets take random(ScreenCount) + 1,
// sequential sets the next screen, after the last one the first.
void ChooseScreen(RotationSet& record, const RandomSource& random);

// AllDays is 1, or the DayFlags byte of today's weekday is 1.
bool DayTest(const RotationSet& record, uint16_t today);
// Active is not 0.
bool ActiveTest(const RotationSet& record);
// The new set wins only with a strictly higher priority (signed 16-bit).
bool PriorityWins(int16_t existingPriority, int16_t newPriority);

// The window fields of a set, or the copies a candidate carries of them.
struct ScheduleWindow {
  uint16_t StartDate = 0;  // day numbers, compared unsigned
  uint16_t EndDate = 0;
  int32_t StartTime = 0;   // seconds since midnight, compared signed
  int32_t EndTime = 0;
  bool RotateYearly = false;
};

ScheduleWindow WindowOf(const RotationSet& record);

// Whether day today at time now (seconds since midnight) lies in the window.
// Strictly between the first and the last day the whole day counts; on the
// first and the last day (and on every day of a window repeated in a later
// year) now must also lie in StartTime..EndTime, both inclusive. A yearly
// window matches nothing before its first start date; after its first end
// date it is moved into later years, keeping its length in years: on day
// today it is moved to the year of today and, for a window that runs across
// the end of a year, to the years before, so that it counts until its last
// day in the new year. A moved window whose first or last day does not exist
// (29 February in a common year, a year after 2078) matches nothing in that
// year: a window starting or ending on 29 February repeats in leap years only.
bool InWindow(const ScheduleWindow& window, uint16_t today, int32_t now);

// InWindow with the part of the window that rules a moment out: the days,
// or (on a day that counts) the time of day.
enum class WindowTest { Inside, OutsideDates, OutsideTimes };
WindowTest TestWindow(const ScheduleWindow& window, uint16_t today, int32_t now);

}  // namespace kaliven

/*
 * Works out, for one rotation set, which screen file goes where and whether the set is due at a
 * given moment. ChooseScreen writes the new CurrentScreen into the record and the source names are
 * built from it, so a name asked for earlier is that of the previous screen. DestFileOf and
 * SourceFileOf shorten the full names, while NameTooLong measures them uncut. TestWindow settles
 * the dates before the time of day, and InWindow reduces its answer to yes or no.
 */
#include "engine/schedule.h"

#include <optional>

#include "common/day_number.h"

namespace kaliven {

namespace {

constexpr std::size_t kMaxFileName = 79;

std::string CutTo79(std::string text) {
  if (text.size() > kMaxFileName) text.resize(kMaxFileName);
  return text;
}

// The index of the screen list that CurrentScreen names, or 1 when it lies
// outside the list.
int SafeScreenIndex(int index) { return index >= 1 && index <= kScreenListEntries ? index : 1; }

bool WithinDays(uint16_t today, uint16_t first, uint16_t last) { return today >= first && today <= last; }

WindowTest TimeTest(const ScheduleWindow& window, int32_t now) {
  return now >= window.StartTime && now <= window.EndTime ? WindowTest::Inside : WindowTest::OutsideTimes;
}

}  // namespace

std::string WithBackslash(std::string_view path) {
  if (path.empty() || path.back() == ':' || path.back() == '\\') return std::string(path);
  return std::string(path) + "\\";
}

std::string FullDestFileOf(const RotationSet& record) {
  return WithBackslash(record.DestPath.View()) + record.DestName.Text();
}

std::string FullSourceFileOf(const RotationSet& record) {
  int index = SafeScreenIndex(record.CurrentScreen);
  return WithBackslash(record.SourceDir.View()) + record.ScreenListEntry(index).Text();
}

std::string DestFileOf(const RotationSet& record) { return CutTo79(FullDestFileOf(record)); }

std::string SourceFileOf(const RotationSet& record) { return CutTo79(FullSourceFileOf(record)); }

std::optional<std::string> NameTooLong(const RotationSet& record) {
  // The destination is measured first, so it is the one returned when both names are too long.
  // Exactly 79 characters still pass.
  for (std::string name : {FullDestFileOf(record), FullSourceFileOf(record)}) {
    if (name.size() > kMaxFileName) return name;
  }
  return std::nullopt;
}

void ChooseScreen(RotationSet& record, const RandomSource& random) {
  int count = record.ScreenCount;
  if (count < 0) count = 0;
  if (count > SetLimit) count = SetLimit;
  int index = record.CurrentScreen;
  if (record.RotationType == kRandomRotation) {
    // With no screens the random source is not called at all and the index becomes 1.
    index = (count > 0 ? random(count) : 0) + 1;
  } else if (record.RotationType == kSequentialRotation) {
    index += 1;
    // Counting in int keeps a stored 32767 from overflowing: it becomes 32768, lies past count and
    // wraps to 1.
    if (index > count) index = 1;
  }
  record.CurrentScreen = static_cast<int16_t>(SafeScreenIndex(index));
}

bool DayTest(const RotationSet& record, uint16_t today) {
  if (record.AllDays == 1) return true;
  int weekday = WeekdayOf(today);  // 0 = Sunday
  // DayFlags begins with Monday, WeekdayOf with Sunday: Monday gives (1 + 6) % 7 = 0 and Sunday (0
  // + 6) % 7 = 6.
  return record.DayFlags[(weekday + 6) % 7] == 1;
}

bool ActiveTest(const RotationSet& record) { return record.Active != 0; }

bool PriorityWins(int16_t existingPriority, int16_t newPriority) { return newPriority > existingPriority; }

ScheduleWindow WindowOf(const RotationSet& record) {
  return {record.StartDate, record.EndDate, record.StartTime, record.EndTime, record.RotateYearly != 0};
}

bool InWindow(const ScheduleWindow& window, uint16_t today, int32_t now) {
  return TestWindow(window, today, now) == WindowTest::Inside;
}

WindowTest TestWindow(const ScheduleWindow& window, uint16_t today, int32_t now) {
  const uint16_t start = window.StartDate;
  const uint16_t end = window.EndDate;
  if (start < today && today < end) return WindowTest::Inside;
  if (!window.RotateYearly && (today < start || today > end)) return WindowTest::OutsideDates;
  if (today < start) return WindowTest::OutsideDates;
  if (window.RotateYearly && today > end) {
    std::optional<CalendarDate> first = DateOfDayNumber(start);
    std::optional<CalendarDate> last = DateOfDayNumber(end);
    std::optional<CalendarDate> nowDate = DateOfDayNumber(today);
    if (!first || !last || !nowDate) return WindowTest::OutsideDates;
    const int yearsSpanned = last->year - first->year;
    // The occurrences that may hold today start in today's year or, for a
    // window running across the end of a year, in one of the years before;
    // never in the first window's own year, which today is already past.
    for (int back = 0; back <= yearsSpanned; ++back) {
      // For 20 December 1993 to 5 January 1994, yearsSpanned is 1. On 2 January 1996, back 0 tries
      // December 1996 and misses; back 1 tries 20 December 1995 to 5 January 1996 and matches.
      const int startYear = nowDate->year - back;
      if (startYear <= first->year) break;
      uint16_t movedStart = DayNumberOf(startYear, first->month, first->day);
      uint16_t movedEnd = DayNumberOf(startYear + yearsSpanned, last->month, last->day);
      // Skips this occurrence alone, since one that starts a year earlier may have both of its
      // days.
      if (movedStart == kNoDate || movedEnd == kNoDate) continue;
      if (WithinDays(today, movedStart, movedEnd)) return TimeTest(window, now);
    }
    return WindowTest::OutsideDates;
  }
  // today is the first or the last day of the window.
  return TimeTest(window, now);
}

}  // namespace kaliven

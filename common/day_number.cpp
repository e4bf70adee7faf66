/*
 * Turns a day number back into a date by taking off whole years, then whole months, and reads
 * today's values from the platform clock.
 */
#include "common/day_number.h"

#include "platform/clock.h"

namespace kaliven {

std::optional<CalendarDate> DateOfDayNumber(uint16_t dayNumber) {
  if (dayNumber > kLastDayNumber) return std::nullopt;
  int remaining = dayNumber;
  CalendarDate date;
  for (date.year = kFirstYear;; ++date.year) {
    int daysInYear = IsLeapYear(date.year) ? 366 : 365;
    if (remaining < daysInYear) break;
    remaining -= daysInYear;
  }
  for (date.month = 1;; ++date.month) {
    int days = DaysInMonth(date.year, date.month);
    if (remaining < days) break;
    remaining -= days;
  }
  // Day 59 loses 31 for January and 28 for February 1900, leaving 0, which is 1 March.
  date.day = remaining + 1;
  return date;
}

uint16_t TodayDayNumber() {
  platform::LocalDateTime now = platform::CurrentClock().Now();
  return DayNumberOf(now.year, now.month, now.day);
}

int32_t CurrentTimeOfDay() {
  platform::LocalDateTime now = platform::CurrentClock().Now();
  return TimeOfDay(now.hour, now.minute, now.second);
}

}  // namespace kaliven

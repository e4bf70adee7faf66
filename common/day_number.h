// Day numbers and times of day, the date and time encodings of the rotation
// set record.
//
// Day number: days since 1 January 1900 (day 0, a Monday), 16-bit unsigned,
// Gregorian leap rule (1900 is not a leap year, so 1 March 1900 is day 59).
// Valid dates run from 1 January 1900 to 31 December 2078 (day 65378); the
// value 65535 (kNoDate) stands for no valid date. Day numbers compare
// unsigned. The weekday of day d is (d + 1) mod 7 with 0 = Sunday.
//
// Time of day: H * 3600 + M * 60 + S seconds since midnight, 0..86399,
// 32-bit signed.
#pragma once

#include <cstdint>
#include <optional>

namespace kaliven {

constexpr uint16_t kNoDate = 65535;
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2078;

struct CalendarDate {
  int year = kFirstYear;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  bool operator==(const CalendarDate&) const = default;
};

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The day number of a date; kNoDate for a date that does not exist or lies
// outside 1900..2078.
constexpr uint16_t DayNumberOf(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear) return kNoDate;
  if (day < 1 || day > DaysInMonth(year, month)) return kNoDate;
  // A plain walk over the years and months: at most 179 steps, and the
  // leap rule stays in one place (IsLeapYear).
  int years = year - kFirstYear;
  int leapDays = 0;
  for (int y = kFirstYear; y < year; ++y) leapDays += IsLeapYear(y) ? 1 : 0;
  int days = years * 365 + leapDays;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return static_cast<uint16_t>(days + day - 1);
}

constexpr uint16_t kLastDayNumber = DayNumberOf(kLastYear, 12, 31);
static_assert(kLastDayNumber == 65378);
static_assert(DayNumberOf(1900, 3, 1) == 59);

// The date of a day number; nothing for kNoDate and every number past
// 31 December 2078.
std::optional<CalendarDate> DateOfDayNumber(uint16_t dayNumber);

// 0 = Sunday, 1 = Monday ... 6 = Saturday.
constexpr int WeekdayOf(uint16_t dayNumber) { return (dayNumber + 1) % 7; }

constexpr int32_t TimeOfDay(int hour, int minute, int second) { return hour * 3600 + minute * 60 + second; }
constexpr int32_t kLastSecondOfDay = TimeOfDay(23, 59, 59);

// Today's day number and the current time of day, from platform::CurrentClock().
uint16_t TodayDayNumber();
int32_t CurrentTimeOfDay();

}  // namespace kaliven

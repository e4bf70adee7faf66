/*
 * Tests the conversion between dates and day numbers in both directions, then weekdays, times of
 * day and the functions that read the clock. Fixed pairs pin the numbering itself, while the round
 * trip over the whole range shows that the two directions agree.
 */
#include "common/day_number.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace kaliven {
namespace {

TEST(DayNumber, DatesAndNumbersBothWays) {
  struct Case {
    CalendarDate date;
    uint16_t dayNumber;
  };
  const Case cases[] = {
      {{1900, 1, 1}, 0},          {{1900, 1, 31}, 30},       {{1900, 2, 28}, 58},
      {{1900, 3, 1}, 59},  // 1900 is not a leap year
      {{1901, 1, 1}, 365},        {{2000, 2, 28}, 36582},    {{2000, 2, 29}, 36583},  // 2000 is
      {{2000, 3, 1}, 36584},      {{1995, 3, 5}, 34761},     {{2078, 12, 31}, 65378},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberOf(c.date.year, c.date.month, c.date.day), c.dayNumber)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(DateOfDayNumber(c.dayNumber), c.date) << c.dayNumber;
  }
}

TEST(DayNumber, InvalidDatesGiveNoDate) {
  const CalendarDate invalid[] = {{1900, 2, 29}, {2001, 2, 29}, {2079, 1, 1}, {1899, 12, 31},
                                  {2000, 13, 1}, {2000, 0, 1},  {2000, 4, 31}, {2000, 1, 0}};
  for (const CalendarDate& d : invalid) EXPECT_EQ(DayNumberOf(d.year, d.month, d.day), kNoDate);
  EXPECT_FALSE(DateOfDayNumber(kNoDate).has_value());
  // 65379 is the first number past the last valid day, so this pins the upper bound exactly.
  EXPECT_FALSE(DateOfDayNumber(65379).has_value());
}

TEST(DayNumber, EveryValidDayRoundTrips) {
  for (uint32_t d = 0; d <= kLastDayNumber; ++d) {
    auto date = DateOfDayNumber(static_cast<uint16_t>(d));
    // ASSERT ends the test here, so an empty optional is never dereferenced on the next line.
    ASSERT_TRUE(date.has_value()) << d;
    ASSERT_EQ(DayNumberOf(date->year, date->month, date->day), d);
  }
}

TEST(DayNumber, WeekdaysAndTimes) {
  EXPECT_EQ(WeekdayOf(0), 1);                            // 1 January 1900, a Monday
  // Day 36524: 36525 mod 7 is 6.
  EXPECT_EQ(WeekdayOf(DayNumberOf(2000, 1, 1)), 6);      // a Saturday
  EXPECT_EQ(WeekdayOf(DayNumberOf(2024, 6, 2)), 0);      // a Sunday
  // 46800 + 300 + 9.
  EXPECT_EQ(TimeOfDay(13, 5, 9), 47109);

  platform::FakeClock clock({2024, 2, 29, 17, 0, 1, 0});
  platform::SetClock(&clock);
  EXPECT_EQ(TodayDayNumber(), DayNumberOf(2024, 2, 29));
  EXPECT_EQ(CurrentTimeOfDay(), TimeOfDay(17, 0, 1));
  // The clock is a local object, so its pointer must be withdrawn before the test returns. The
  // EXPECT checks above do not return on failure, so this line still runs.
  platform::SetClock(nullptr);
}

}  // namespace
}  // namespace kaliven

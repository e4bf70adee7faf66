/*
 * Checks the schedule decisions mostly through tables, where each row holds an input and the
 * answer expected for it. The screen tests start from SetWithScreens, which fills the whole screen
 * list so that a wrong index shows up as a wrong file name. Days, times and random results are all
 * passed in, so no test depends on the clock or on a real generator. The two window tests divide
 * the work: the InWindow table covers dates, repeats and boundaries, and the TestWindow table
 * covers which part of the window was the reason.
 */
#include "engine/schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/day_number.h"

namespace kaliven {
namespace {

// Fills all 100 screen names, S1.ANS to S100.ANS, whatever count says, so count and current can be
// damaged independently of the names. ScreenSummary gets a text of its own because list entry 101
// reads it.
RotationSet SetWithScreens(int16_t rotationType, int16_t count, int16_t current) {
  RotationSet record;
  NewRotationSet(record, 1, 0);
  record.SourceDir.Set("C:\\ROT");
  for (int i = 1; i <= SetLimit; ++i) record.Screens[i - 1].Set("S" + std::to_string(i) + ".ANS");
  record.ScreenSummary.Set("100 SELECTED");
  record.RotationType = rotationType;
  record.ScreenCount = count;
  record.CurrentScreen = current;
  return record;
}

TEST(WithBackslash, AddsOnlyWhereNeeded) {
  // The empty path must stay empty, since a lone backslash would turn a relative name into one at
  // the root. A forward slash inside a path does not count as an ending, so BBS/X still gets its
  // backslash.
  const std::pair<std::string, std::string> cases[] = {
      {"C:", "C:"}, {"C:\\", "C:\\"}, {"C:\\BBS", "C:\\BBS\\"}, {"", ""}, {"BBS/X", "BBS/X\\"}};
  for (const auto& [path, expected] : cases) EXPECT_EQ(WithBackslash(path), expected) << path;
}

TEST(Schedule, FileNamesAreCutTo79) {
  RotationSet record = SetWithScreens(kRandomRotation, 1, 1);
  record.DestPath.Set("C:\\BBS");
  record.DestName.Set("WELCOME.ANS");
  EXPECT_EQ(DestFileOf(record), "C:\\BBS\\WELCOME.ANS");
  EXPECT_EQ(SourceFileOf(record), "C:\\ROT\\S1.ANS");
  // WithBackslash makes this path 80 characters long, so the cut at 79 removes the added backslash
  // and the whole file name, leaving just the path.
  record.DestPath.Set("C:\\" + std::string(76, 'D'));  // 79 characters, no backslash at the end
  EXPECT_EQ(DestFileOf(record), record.DestPath.Text());
  // A bare drive gets no backslash, which keeps the name relative to the current folder of that
  // drive.
  record.SourceDir.Set("C:");
  EXPECT_EQ(SourceFileOf(record), "C:S1.ANS");
}

// Each row: the record's rotation type, ScreenCount and CurrentScreen, what
// the random source returns, and the CurrentScreen chosen. Rows below the
// blank line are damaged records: the choice never leaves entries 1..101.
TEST(ChooseScreen, SequentialWrapsRandomStaysInRangeDamagedRecordsStayInTheList) {
  // The random source is checked from both sides: randomResult is what it hands back, and
  // expectedRandomN is the count it must have been asked for, after clamping.
  struct Case {
    int16_t type, count, current;
    int randomResult;
    int16_t chosen;
    int expectedRandomN;  // the n the random source was asked for; -1: not asked
  };
  // In the row with count 200 and current 100, count is first clamped to 100, so 101 lies past it
  // and wraps to 1. In the row with type 9 and current 101 nothing is counted, and 101 stays
  // because it is still inside the list.
  const Case cases[] = {
      {kSequentialRotation, 3, 3, 0, 1, -1},   // wraps after the last screen
      {kSequentialRotation, 3, 0, 0, 1, -1},   // a new record starts with screen 1
      {kSequentialRotation, 3, 1, 0, 2, -1},
      {kSequentialRotation, 0, 0, 0, 1, -1},
      {kRandomRotation, 1, 0, 0, 1, 1},        // one screen: always that one
      {kRandomRotation, 0, 5, 0, 1, -1},       // no screens: entry 1 of the list
      {kRandomRotation, 7, 0, 0, 1, 7},
      {kRandomRotation, 7, 0, 6, 7, 7},
      {kRandomRotation, 100, 0, 99, 100, 100},

      {kRandomRotation, 500, 0, 99, 100, 100},  // ScreenCount clamped to 100
      {kRandomRotation, -3, 0, 0, 1, -1},        // and to 0
      {kRandomRotation, 5, 0, 1000, 1, 5},       // a source out of its range
      {kSequentialRotation, 3, 150, 0, 1, -1},
      {kSequentialRotation, 3, -7, 0, 1, -1},
      {kSequentialRotation, 32767, 32767, 0, 1, -1},
      {kSequentialRotation, 200, 100, 0, 1, -1},  // never entry 101 by counting
      {0, 3, 500, 0, 1, -1},                      // unknown type: marker kept if in the list
      {9, 3, 101, 0, 101, -1},
      {9, 3, 2, 0, 2, -1},
  };
  for (const Case& c : cases) {
    RotationSet record = SetWithScreens(c.type, c.count, c.current);
    // Stays -1 unless the lambda runs, which tells a source that was not asked from one asked with
    // 0.
    int askedN = -1;
    ChooseScreen(record, [&](int n) {
      askedN = n;
      return c.randomResult;
    });
    EXPECT_EQ(record.CurrentScreen, c.chosen) << "type " << c.type << " count " << c.count << " current " << c.current;
    EXPECT_EQ(askedN, c.expectedRandomN) << "type " << c.type << " count " << c.count;
  }
}

TEST(SourceFileOf, ReadsOnlyInsideTheScreenList) {
  // 101 is the last index accepted and yields the ScreenSummary text as a file name. 102, 0 and
  // negative values fall back to entry 1.
  const std::pair<int16_t, std::string> cases[] = {
      {1, "C:\\ROT\\S1.ANS"}, {100, "C:\\ROT\\S100.ANS"}, {101, "C:\\ROT\\100 SELECTED"},
      {0, "C:\\ROT\\S1.ANS"}, {-1, "C:\\ROT\\S1.ANS"},    {102, "C:\\ROT\\S1.ANS"},
      {32767, "C:\\ROT\\S1.ANS"}};
  for (const auto& [current, expected] : cases) {
    RotationSet record = SetWithScreens(kSequentialRotation, 100, current);
    EXPECT_EQ(SourceFileOf(record), expected) << current;
  }
}

TEST(DayTest, WeekdayFlagsMondayToSunday) {
  // 2 June 2024 is a Sunday, so the loops below start at the weekday that WeekdayOf numbers 0 and
  // DayFlags keeps last.
  const uint16_t sunday = DayNumberOf(2024, 6, 2);
  const uint16_t monday = sunday + 1;
  RotationSet record;
  NewRotationSet(record, 1, 0);
  // Relies on NewRotationSet leaving AllDays at 1; the flags are tested once it has been cleared.
  EXPECT_TRUE(DayTest(record, sunday));  // AllDays
  record.AllDays = 0;
  for (uint8_t& flag : record.DayFlags) flag = 0;
  // Writing through the raw byte offset instead of DayFlags[0] also pins the record layout: the
  // seven flags occupy bytes 1517 to 1523, Monday first.
  record.Bytes()[1517] = 1;  // Monday only
  for (uint16_t day = sunday; day < sunday + 7; ++day) EXPECT_EQ(DayTest(record, day), day == monday) << day;
  record.Bytes()[1517] = 0;
  record.Bytes()[1523] = 1;  // Sunday only
  // Two full weeks show that the flag comes round again on the second Sunday and on no day in
  // between.
  for (uint16_t day = sunday; day < sunday + 14; ++day) EXPECT_EQ(DayTest(record, day), WeekdayOf(day) == 0) << day;
  // Only the stored value 1 counts as set.
  record.Bytes()[1523] = 2;
  EXPECT_FALSE(DayTest(record, sunday));
  record.AllDays = 2;
  EXPECT_FALSE(DayTest(record, sunday));
}

TEST(ActiveTestAndPriority, Comparisons) {
  RotationSet record;
  NewRotationSet(record, 1, 0);
  // Active accepts any value but 0, so 2 counts as active here, whereas AllDays and the day flags
  // accept nothing but 1.
  const std::pair<uint8_t, bool> active[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& [value, expected] : active) {
    record.Active = value;
    EXPECT_EQ(ActiveTest(record), expected);
  }
  struct Case {
    int16_t existing, incoming;
    bool wins;
  };
  // An equal priority leaves the existing set in place. The rows with -1 and 0 hold the comparison
  // to signed values: read as unsigned, -1 would be 65535 and beat 0.
  const Case priorities[] = {{3, 5, true}, {5, 5, false}, {5, 3, false}, {-1, 0, true}, {0, -1, false}};
  for (const Case& c : priorities) EXPECT_EQ(PriorityWins(c.existing, c.incoming), c.wins) << c.existing << c.incoming;
}

TEST(InWindow, Table) {
  struct Case {
    const char* what;
    ScheduleWindow window;
    CalendarDate today;
    int32_t now;
    bool in;
  };
  // Limited to 08:00 to 17:00, so rows on its first and last day depend on the clock while rows
  // strictly inside do not. The yearly copy below differs in its flag alone.
  const ScheduleWindow march{DayNumberOf(1995, 3, 1), DayNumberOf(1995, 3, 31), TimeOfDay(8, 0, 0),
                             TimeOfDay(17, 0, 0), false};
  ScheduleWindow marchYearly = march;
  marchYearly.RotateYearly = true;
  // Runs across a year end, so moving it has to look one year back. Its times cover the whole day,
  // from 0 to 86399, which leaves the result to the dates.
  const ScheduleWindow christmas{DayNumberOf(1993, 12, 20), DayNumberOf(1994, 1, 5), 0, 86399, true};
  // In 1997 the moved start, 29 February, does not exist, so even 5 March finds no window. In 2000
  // it does exist and the same day matches.
  const ScheduleWindow leapStart{DayNumberOf(1996, 2, 29), DayNumberOf(1996, 3, 10), 0, 86399, true};
  const ScheduleWindow leapEnd{DayNumberOf(1996, 2, 1), DayNumberOf(1996, 2, 29), 0, 86399, true};
  // With the same first and last day, no day lies strictly between them, so every match has to
  // pass the time test.
  const ScheduleWindow oneDay{DayNumberOf(2026, 5, 5), DayNumberOf(2026, 5, 5), TimeOfDay(10, 0, 0),
                              TimeOfDay(11, 0, 0), false};
  // Spans two years, so its repeats overlap and leave no gap. On 1 January 1995 the repeat
  // starting in June 1995 is still ahead, but the one from 1 June 1994 to 1 June 1996 matches. 31
  // May 1995 falls in that same repeat.
  const ScheduleWindow twoYears{DayNumberOf(1990, 6, 1), DayNumberOf(1992, 6, 1), 0, 86399, true};
  // Ends on the last day number there is, so no later day exists on which it would have to be
  // moved. On that last day itself the time is tested, and 0 passes.
  const ScheduleWindow newSet{DayNumberOf(2026, 3, 15), kLastDayNumber, 0, 86399, true};
  // An end of kNoDate must compare as later than a real day: 2050 then lies strictly inside, and
  // 20:00 passes although the times stop at 09:00.
  const ScheduleWindow noEnd{DayNumberOf(2026, 3, 15), kNoDate, TimeOfDay(8, 0, 0), TimeOfDay(9, 0, 0), false};
  const Case cases[] = {
      {"inside: time not tested", march, {1995, 3, 15}, TimeOfDay(20, 0, 0), true},
      {"first day, after the time", march, {1995, 3, 1}, TimeOfDay(20, 0, 0), false},
      {"first day, in the time", march, {1995, 3, 1}, TimeOfDay(9, 0, 0), true},
      {"last day, end inclusive", march, {1995, 3, 31}, TimeOfDay(17, 0, 0), true},
      {"last day, after the end", march, {1995, 3, 31}, TimeOfDay(17, 0, 1), false},
      {"first day, start inclusive", march, {1995, 3, 1}, TimeOfDay(8, 0, 0), true},
      {"before", march, {1995, 2, 28}, TimeOfDay(12, 0, 0), false},
      {"after, not yearly", march, {1995, 4, 1}, TimeOfDay(12, 0, 0), false},
      {"not yearly, next year", march, {1996, 3, 15}, TimeOfDay(12, 0, 0), false},
      {"yearly, next year: time every day", marchYearly, {1996, 3, 15}, TimeOfDay(20, 0, 0), false},
      {"yearly, next year, in the time", marchYearly, {1996, 3, 15}, TimeOfDay(12, 0, 0), true},
      {"yearly, never before its first start", marchYearly, {1994, 3, 15}, TimeOfDay(12, 0, 0), false},
      {"across the year end, first year", christmas, {1994, 1, 1}, 0, true},
      {"across the year end, before it", christmas, {1993, 12, 19}, 0, false},
      {"moved into 1995", christmas, {1995, 12, 22}, 0, true},
      {"January of a moved window", christmas, {1996, 1, 2}, 0, true},
      {"last day of a moved window", christmas, {1996, 1, 5}, 0, true},
      {"after a moved window", christmas, {1996, 1, 6}, 0, false},
      {"before a moved window", christmas, {1995, 12, 19}, 0, false},
      {"29 February start, common year", leapStart, {1997, 3, 5}, 0, false},
      {"29 February start, common year, 1 March", leapStart, {1997, 3, 1}, 0, false},
      {"29 February start, leap year", leapStart, {2000, 3, 5}, 0, true},
      {"29 February start, on the day", leapStart, {2000, 2, 29}, 0, true},
      {"29 February end, common year", leapEnd, {1997, 6, 15}, 0, false},
      {"29 February end, leap year", leapEnd, {2000, 2, 15}, 0, true},
      {"one day, start", oneDay, {2026, 5, 5}, TimeOfDay(10, 0, 0), true},
      {"one day, end", oneDay, {2026, 5, 5}, TimeOfDay(11, 0, 0), true},
      {"one day, past the end", oneDay, {2026, 5, 5}, TimeOfDay(11, 0, 1), false},
      {"two-year window moved", twoYears, {1995, 1, 1}, 0, true},
      {"two-year window, gap", twoYears, {1995, 5, 31}, 0, true},
      {"new set, years later", newSet, {2060, 1, 1}, 0, true},
      {"new set, its last day", newSet, {2078, 12, 31}, 0, true},
      {"end with no date", noEnd, {2050, 1, 1}, TimeOfDay(20, 0, 0), true},
  };
  for (const Case& c : cases) {
    uint16_t today = DayNumberOf(c.today.year, c.today.month, c.today.day);
    EXPECT_EQ(InWindow(c.window, today, c.now), c.in) << c.what;
  }
}

// The plan names the part of a window that rules a moment out; InWindow is
// TestWindow == Inside, so only the names are checked here.
TEST(TestWindow, NamesThePartThatRulesOut) {
  struct Case {
    const char* what;
    ScheduleWindow window;
    CalendarDate today;
    int32_t now;
    WindowTest expected;
  };
  const ScheduleWindow march{DayNumberOf(1995, 3, 1), DayNumberOf(1995, 3, 31), TimeOfDay(8, 0, 0),
                             TimeOfDay(17, 0, 0), false};
  ScheduleWindow marchYearly = march;
  marchYearly.RotateYearly = true;
  // Starts at 18:00 so that a moved day can fail on time alone. 2 January 2026 belongs to the
  // repeat that began on 20 December 2025: 19:00 is inside, 09:00 gives OutsideTimes.
  const ScheduleWindow christmas{DayNumberOf(1993, 12, 20), DayNumberOf(1994, 1, 5), TimeOfDay(18, 0, 0), 86399,
                                 true};
  const Case cases[] = {
      {"inside", march, {1995, 3, 15}, TimeOfDay(20, 0, 0), WindowTest::Inside},
      {"first day, after the time", march, {1995, 3, 1}, TimeOfDay(20, 0, 0), WindowTest::OutsideTimes},
      {"last day, before the time", march, {1995, 3, 31}, TimeOfDay(7, 59, 59), WindowTest::OutsideTimes},
      {"before the window", march, {1995, 2, 28}, TimeOfDay(12, 0, 0), WindowTest::OutsideDates},
      {"after, not yearly", march, {1995, 4, 1}, TimeOfDay(12, 0, 0), WindowTest::OutsideDates},
      {"yearly, next year, outside the time", marchYearly, {1996, 3, 15}, TimeOfDay(20, 0, 0),
       WindowTest::OutsideTimes},
      {"yearly, next year, between the windows", marchYearly, {1996, 6, 1}, TimeOfDay(12, 0, 0),
       WindowTest::OutsideDates},
      {"moved across the year end, evening", christmas, {2026, 1, 2}, TimeOfDay(19, 0, 0), WindowTest::Inside},
      {"moved across the year end, morning", christmas, {2026, 1, 2}, TimeOfDay(9, 0, 0), WindowTest::OutsideTimes},
  };
  for (const Case& c : cases) {
    uint16_t today = DayNumberOf(c.today.year, c.today.month, c.today.day);
    EXPECT_EQ(TestWindow(c.window, today, c.now), c.expected) << c.what;
    // Holds the two functions together: OutsideDates and OutsideTimes must both come out as false.
    EXPECT_EQ(InWindow(c.window, today, c.now), c.expected == WindowTest::Inside) << c.what;
  }
}

}  // namespace
}  // namespace kaliven

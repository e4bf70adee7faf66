/*
 * Checks the set record as the store sees it, as raw bytes, along with the strings inside it and
 * the defaults of a new set. Fields are written through the struct and read back at literal
 * offsets, so a moved or resized field shows up even if struct and code agree with each other.
 * Most buffers are first filled with a nonzero pattern, so that a byte nobody set cannot pass for
 * a zero.
 */
#include "common/rotation_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/day_number.h"
#include "platform/clock.h"

namespace kaliven {
namespace {

// Builds the number from its highest byte down, whatever the host's byte order: 04 03 02 01 gives
// 0x01020304. size may be at most 4, and signed fields come out as their unsigned bit pattern.
uint32_t Le(const uint8_t* bytes, int offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

// Every field set to a distinct value; the bytes must sit at the offsets of
// the layout table, little-endian.
TEST(RotationSet, FieldsSitAtTheirOffsets) {
  RotationSet record;
  std::memset(&record, 0xEE, sizeof record);
  record.DeletionMarker = 0x01020304;
  // Stored as FE FF FF FF, hence 0xFFFFFFFE in the table below.
  record.SetNumber = -2;
  record.Active = 1;
  record.DestName.Set("WELCOME.ANS");
  record.DestPath.Set("C:\\BBS\\DISPLAY");
  record.SourceDir.Set("D:\\ROT");
  record.ScreenCount = 0x0102;
  record.Screens[0].Set("A.ANS");
  record.Screens[99].Set("LAST.ANS");
  record.ScreenSummary.Set("2 SELECTED");
  record.CurrentScreen = 0x0304;
  record.Priority = 9;
  // Above 32767, so it also fits only an unsigned reading of the field.
  record.StartDate = 0xABCD;
  record.EndDate = 0x1234;
  record.StartTime = 0x00010203;
  record.EndTime = 86399;
  record.RotationType = 2;
  record.RotateYearly = 0;
  record.AllDays = 0;
  // A different value for each day, so that a shifted array shows: Monday holds 0x10 at 1517,
  // Sunday 0x16 at 1523.
  for (int i = 0; i < 7; ++i) record.DayFlags[i] = static_cast<uint8_t>(0x10 + i);
  record.ThemeRotation = 1;

  const uint8_t* b = record.Bytes();
  struct Expected {
    int offset, size;
    uint32_t value;
  };
  const Expected numbers[] = {
      {0, 4, 0x01020304}, {4, 4, 0xFFFFFFFE}, {8, 1, 1},       {182, 2, 0x0102},  {1497, 2, 0x0304},
      {1499, 2, 9},       {1501, 2, 0xABCD},  {1503, 2, 0x1234}, {1505, 4, 0x010203}, {1509, 4, 86399},
      {1513, 2, 2},       {1515, 1, 0},       {1516, 1, 0},      {1517, 1, 0x10},   {1523, 1, 0x16},
      {1524, 1, 1},
  };
  for (const Expected& e : numbers) EXPECT_EQ(Le(b, e.offset, e.size), e.value) << "offset " << e.offset;

  struct Text {
    int offset;
    std::string text;
  };
  // The last name lies at 184 + 13 * 99 = 1471 and its 13 bytes end right before the summary at
  // 1484.
  const Text texts[] = {{9, "WELCOME.ANS"}, {22, "C:\\BBS\\DISPLAY"}, {102, "D:\\ROT"}, {184, "A.ANS"},
                        {184 + 13 * 99, "LAST.ANS"}, {1484, "2 SELECTED"}};
  for (const Text& t : texts) {
    EXPECT_EQ(b[t.offset], t.text.size()) << "offset " << t.offset;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + t.offset + 1), t.text.size()), t.text);
  }
  // Entry 101 of the screen list is the summary.
  EXPECT_EQ(&record.ScreenListEntry(101), &record.ScreenSummary);
  // The list counts from 1, so entry 100 is Screens[99], the last one before the switch to the
  // summary.
  EXPECT_EQ(record.ScreenListEntry(100).Text(), "LAST.ANS");
}

TEST(FixedString, CutsLongTextAndClampsDamagedLength) {
  struct Case {
    std::string input;
    std::string stored;
  };
  const Case cases[] = {{"", ""}, {"SHORT.ANS", "SHORT.ANS"}, {"EXACTLY12.AN", "EXACTLY12.AN"},
                        {"MUCHTOOLONGNAME.ANS", "MUCHTOOLONGN"}};
  for (const Case& c : cases) {
    ScreenName name;
    // Nonzero filler, so the zeros found after the text must come from Set.
    std::memset(&name, 0x55, sizeof name);
    name.Set(c.input);
    EXPECT_EQ(name.Text(), c.stored);
    // The bytes after the text are zero in records we build.
    for (std::size_t i = c.stored.size(); i < 12; ++i) EXPECT_EQ(name.text[i], 0);
  }

  // A stored length byte above the capacity: reads stop at the field's end.
  struct [[gnu::packed]] Guarded {
    // The bytes behind the name hold 'X' too, so a read past the 12 characters would give a longer
    // text instead of going unnoticed.
    ScreenName name;
    char after[4];
  } guarded;
  std::memset(&guarded, 'X', sizeof guarded);
  guarded.name.length = 200;
  EXPECT_EQ(guarded.name.Length(), 12u);
  EXPECT_EQ(guarded.name.Text(), std::string(12, 'X'));
}

TEST(RotationSet, NewRecordDefaults) {
  RotationSet record;
  std::memset(&record, 0xEE, sizeof record);
  NewRotationSet(record, 42, DayNumberOf(2026, 3, 15));
  EXPECT_EQ(record.DeletionMarker, 0);
  EXPECT_EQ(record.SetNumber, 42);
  EXPECT_EQ(record.Active, 1);
  EXPECT_EQ(record.DestName.length, 0);
  EXPECT_EQ(record.ScreenCount, 0);
  EXPECT_EQ(record.ScreenSummary.Text(), "NONE");
  EXPECT_EQ(record.CurrentScreen, 0);
  EXPECT_EQ(record.Priority, 1);
  EXPECT_EQ(record.StartDate, DayNumberOf(2026, 3, 15));
  EXPECT_EQ(record.EndDate, DayNumberOf(2078, 12, 31));
  EXPECT_EQ(record.StartTime, 0);
  EXPECT_EQ(record.EndTime, 86399);
  EXPECT_EQ(record.RotationType, 1);
  EXPECT_EQ(record.RotateYearly, 1);
  EXPECT_EQ(record.AllDays, 1);
  for (uint8_t flag : record.DayFlags) EXPECT_EQ(flag, 1);
  EXPECT_EQ(record.ThemeRotation, 0);
  // Everything else, the unused bytes of strings included, is zero.
  const uint8_t* b = record.Bytes();
  // Stops at the first wrong byte; a plain EXPECT could report all 1300.
  for (int offset = 184; offset < 1484; ++offset) ASSERT_EQ(b[offset], 0) << offset;
  // The length byte and "NONE" take 1484 to 1488, so the unused part starts at 1489.
  for (int offset = 1484 + 5; offset < 1497; ++offset) ASSERT_EQ(b[offset], 0) << offset;
}

TEST(RotationSet, NewRecordStartsTodayByTheClock) {
  platform::FakeClock clock({2031, 7, 4, 23, 59, 0, 0});
  platform::SetClock(&clock);
  RotationSet record;
  NewRotationSet(record, 1);
  // Taken out before the local clock is destroyed; the check below needs only the stored date.
  platform::SetClock(nullptr);
  EXPECT_EQ(record.StartDate, DayNumberOf(2031, 7, 4));
}

}  // namespace
}  // namespace kaliven

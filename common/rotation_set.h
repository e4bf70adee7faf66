// The rotation set record: one destination screen, up to 100 source screens
// and the schedule that decides when one of them replaces the destination.
//
// The record is what the store reads and writes: 1525 bytes, passed to the
// store as a pointer to the struct. This header owns the layout; every
// offset is checked below with static_assert. Integers are little-endian
// (the struct is packed and the build refuses big-endian hosts), strings are
// FixedString (length byte + capacity), booleans one byte 0 or 1 (kept as
// uint8_t so that a stored 2 is a value and not undefined behaviour).
//
// | Offset | Size | Field          | Type            | Meaning; default of NewRotationSet           |
// |--------|------|----------------|-----------------|----------------------------------------------|
// |      0 |    4 | DeletionMarker | 32-bit          | the store's: 0 in a record in use            |
// |      4 |    4 | SetNumber      | 32-bit signed   | the set's number, source of key 1, unique    |
// |      8 |    1 | Active         | boolean         | takes part in rotation; 1                    |
// |      9 |   13 | DestName       | string of 12    | destination file name, source of key 2       |
// |     22 |   80 | DestPath       | string of 79    | directory of the destination                 |
// |    102 |   80 | SourceDir      | string of 79    | directory of the source screens              |
// |    182 |    2 | ScreenCount    | 16-bit signed   | names in Screens, 0..100; 0                  |
// |    184 | 1300 | Screens        | 100 x string 12 | entry i (1-based) at 184 + 13 * (i - 1)      |
// |   1484 |   13 | ScreenSummary  | string of 12    | "NONE" or "n SELECTED"; entry 101 of the list|
// |   1497 |    2 | CurrentScreen  | 16-bit signed   | sequential marker, index chosen last; 0      |
// |   1499 |    2 | Priority       | 16-bit signed   | 1..9, higher wins; 1                         |
// |   1501 |    2 | StartDate      | 16-bit unsigned | day number of the first day; today           |
// |   1503 |    2 | EndDate        | 16-bit unsigned | day number of the last day; 31 Dec 2078      |
// |   1505 |    4 | StartTime      | 32-bit signed   | seconds since midnight; 0                    |
// |   1509 |    4 | EndTime        | 32-bit signed   | seconds since midnight; 86399                |
// |   1513 |    2 | RotationType   | 16-bit signed   | 1 random, 2 sequential; 1                    |
// |   1515 |    1 | RotateYearly   | boolean         | the date window repeats every year; 1        |
// |   1516 |    1 | AllDays        | boolean         | every day of the week; 1                     |
// |   1517 |    7 | DayFlags       | 7 booleans      | Monday (1517) ... Sunday (1523); all 1       |
// |   1524 |    1 | ThemeRotation  | boolean         | the editor's flag, never read by the engine; 0|
//
// The source screen list is one array of 101 strings of 12 from offset 184
// whose entry 101 is ScreenSummary: ScreenListEntry(1..101) reaches it that
// way. The editor stores at most SetLimit names.
//
// Packed fields cannot be bound to non-const references; copy integer
// fields into locals to work on them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/fixed_string.h"

namespace kaliven {

static_assert(std::endian::native == std::endian::little, "the record layout is little-endian");

// The most rotation sets an engine run examines, the highest set number the
// editor reaches, and the most source screens of one set.
constexpr int SetLimit = 100;

constexpr int32_t kRotationSetSize = 1525;
constexpr int kScreenListEntries = SetLimit + 1;  // the 100 names and ScreenSummary

constexpr int16_t kRandomRotation = 1;
constexpr int16_t kSequentialRotation = 2;

// Indices of DayFlags (0-based here; offset 1517 + index).
enum DayFlag : int { kMonday = 0, kTuesday, kWednesday, kThursday, kFriday, kSaturday, kSunday };

using ScreenName = FixedString<12>;
using DosPathField = FixedString<79>;

struct [[gnu::packed]] RotationSet {
  int32_t DeletionMarker;
  int32_t SetNumber;
  uint8_t Active;
  ScreenName DestName;
  DosPathField DestPath;
  DosPathField SourceDir;
  int16_t ScreenCount;
  ScreenName Screens[SetLimit];
  ScreenName ScreenSummary;
  int16_t CurrentScreen;
  int16_t Priority;
  uint16_t StartDate;
  uint16_t EndDate;
  int32_t StartTime;
  int32_t EndTime;
  int16_t RotationType;
  uint8_t RotateYearly;
  uint8_t AllDays;
  uint8_t DayFlags[7];
  uint8_t ThemeRotation;

  // Entry index (1-based) of the 101-entry screen list: 1..100 are Screens,
  // 101 is ScreenSummary. index must lie in 1..101.
  ScreenName& ScreenListEntry(int index) { return index == kScreenListEntries ? ScreenSummary : Screens[index - 1]; }
  const ScreenName& ScreenListEntry(int index) const {
    return index == kScreenListEntries ? ScreenSummary : Screens[index - 1];
  }

  // The 1525 bytes the store reads and writes.
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

static_assert(sizeof(RotationSet) == kRotationSetSize);
static_assert(offsetof(RotationSet, DeletionMarker) == 0);
static_assert(offsetof(RotationSet, SetNumber) == 4);
static_assert(offsetof(RotationSet, Active) == 8);
static_assert(offsetof(RotationSet, DestName) == 9);
static_assert(offsetof(RotationSet, DestPath) == 22);
static_assert(offsetof(RotationSet, SourceDir) == 102);
static_assert(offsetof(RotationSet, ScreenCount) == 182);
static_assert(offsetof(RotationSet, Screens) == 184);
static_assert(offsetof(RotationSet, ScreenSummary) == 184 + 13 * SetLimit);
static_assert(offsetof(RotationSet, ScreenSummary) == 1484);
static_assert(offsetof(RotationSet, CurrentScreen) == 1497);
static_assert(offsetof(RotationSet, Priority) == 1499);
static_assert(offsetof(RotationSet, StartDate) == 1501);
static_assert(offsetof(RotationSet, EndDate) == 1503);
static_assert(offsetof(RotationSet, StartTime) == 1505);
static_assert(offsetof(RotationSet, EndTime) == 1509);
static_assert(offsetof(RotationSet, RotationType) == 1513);
static_assert(offsetof(RotationSet, RotateYearly) == 1515);
static_assert(offsetof(RotationSet, AllDays) == 1516);
static_assert(offsetof(RotationSet, DayFlags) == 1517);
static_assert(offsetof(RotationSet, ThemeRotation) == 1524);

// Fills the record with the defaults of a new set numbered setNumber, its
// window starting on day today (a day number).
void NewRotationSet(RotationSet& record, int32_t setNumber, uint16_t today);
// The same with today from platform::CurrentClock().
void NewRotationSet(RotationSet& record, int32_t setNumber);

}  // namespace kaliven

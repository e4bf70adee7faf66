/*
 * Checks the verdict on a single set and the contest of several sets for one destination. The
 * first test applies each table row's change to a fresh three-screen set and decides it at noon on
 * one fixed day. The second offers five candidates in turn to one table in memory, so each
 * expected placement depends on the offers before it.
 */
#include "engine/set_decision.h"

#include <gtest/gtest.h>

#include "common/day_number.h"
#include "engine/destination_contest.h"

namespace kaliven {
namespace {

RotationSet ThreeScreenSet(int16_t rotationType) {
  RotationSet record;
  NewRotationSet(record, 4, DayNumberOf(2026, 1, 1));
  record.DestPath.Set("C:\\BBS");
  record.DestName.Set("LOGON.ANS");
  record.SourceDir.Set("C:\\ROT");
  record.ScreenCount = 3;
  // Screens is indexed from 0 but CurrentScreen counts from 1: S2.ANS lies in Screens[1] and is
  // screen 2.
  for (int i = 1; i <= 3; ++i) record.Screens[i - 1].Set("S" + std::to_string(i) + ".ANS");
  record.RotationType = rotationType;
  record.CurrentScreen = 1;
  return record;
}

int NoRandom(int) { return 0; }

// A set that is not due still has its screen chosen (a run and its plan
// draw alike), and the first rule that fails is the one named.
TEST(DecideSet, ChoosesTheScreenAlwaysAndNamesTheFirstRuleThatFails) {
  const uint16_t wednesday = DayNumberOf(2026, 1, 7);
  struct Case {
    const char* what;
    void (*change)(RotationSet&);
    SetVerdict expected;
  };
  // Three rows break two rules at once and expect the verdict of the rule tested first, which pins
  // the order name, active, weekday, dates. In the last row the full name is 3 + 70 characters of
  // path plus 10 for the backslash and LOGON.ANS, 83 in all against the 79 allowed.
  const Case cases[] = {
      {"due", [](RotationSet&) {}, SetVerdict::Due},
      {"inactive and off its days", [](RotationSet& r) { r.Active = 0; r.AllDays = 0; r.DayFlags[2] = 0; },
       SetVerdict::Inactive},
      {"off its days and its dates", [](RotationSet& r) { r.AllDays = 0; r.DayFlags[2] = 0; r.StartDate = 65000; },
       SetVerdict::Weekday},
      {"before its dates", [](RotationSet& r) { r.StartDate = DayNumberOf(2026, 2, 1); }, SetVerdict::DateWindow},
      {"first day, before its time",
       [](RotationSet& r) { r.StartDate = DayNumberOf(2026, 1, 7); r.StartTime = TimeOfDay(13, 0, 0); },
       SetVerdict::TimeWindow},
      {"name too long and inactive", [](RotationSet& r) { r.DestPath.Set("C:\\" + std::string(70, 'D')); r.Active = 0; },
       SetVerdict::NameTooLong},
  };
  for (const Case& c : cases) {
    RotationSet record = ThreeScreenSet(kSequentialRotation);
    c.change(record);
    SetDecision decision = DecideSet(record, wednesday, TimeOfDay(12, 0, 0), NoRandom);
    EXPECT_EQ(decision.verdict, c.expected) << c.what;
    EXPECT_EQ(record.CurrentScreen, 2) << c.what;
    EXPECT_EQ(decision.candidate.SourceFile, "C:\\ROT\\S2.ANS") << c.what;
  }
}

TEST(OfferCandidate, HighestPriorityWinsAndTheFirstKeepsATie) {
  CandidatesInMemory table;
  auto candidate = [](int32_t set, const char* dest, int16_t priority) {
    CopyCandidate c;
    c.SetNumber = set;
    c.DestFile = dest;
    c.Priority = priority;
    return c;
  };
  EXPECT_EQ(OfferCandidate(table, candidate(1, "C:\\A.ANS", 3)).kind, Placement::Added);
  EXPECT_EQ(OfferCandidate(table, candidate(2, "C:\\B.ANS", 1)).kind, Placement::Added);
  Placement replaced = OfferCandidate(table, candidate(3, "C:\\A.ANS", 5));
  EXPECT_EQ(replaced.kind, Placement::Replaced);
  EXPECT_EQ(replaced.index, 1);
  // For Replaced, holder is the set pushed out; for Lost, below, it is the set that keeps the
  // place.
  EXPECT_EQ(replaced.holder.SetNumber, 1);
  Placement tie = OfferCandidate(table, candidate(4, "C:\\A.ANS", 5));
  EXPECT_EQ(tie.kind, Placement::Lost);
  EXPECT_EQ(tie.holder.SetNumber, 3);
  // Names compare exactly: another case is another destination.
  EXPECT_EQ(OfferCandidate(table, candidate(5, "C:\\a.ANS", 1)).kind, Placement::Added);
  ASSERT_EQ(table.Count(), 3);
  // Set 3 took over entry 1 in place and the losing set 4 added nothing, so five offers leave
  // three entries.
  EXPECT_EQ(table.Get(1).SetNumber, 3);
  EXPECT_EQ(table.Get(2).SetNumber, 2);
  EXPECT_EQ(table.Get(3).SetNumber, 5);
}

}  // namespace
}  // namespace kaliven

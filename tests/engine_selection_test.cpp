// Which screen the engine puts on each destination: schedule, priority,
// order, random and sequential choice, and the sequential markers it stores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "common/day_number.h"
#include "tests/engine_site.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;

// Each screen holds its own name as its one line.
void WriteNamedScreens(EngineSite& site, const std::vector<std::string>& names) {
  for (const std::string& name : names) site.WriteScreen(name, name + "\r\n");
}

// The text comes back with its line end, so the expectations below compare against a screen's name
// followed by CR LF.
std::string Shown(const EngineSite& site, const std::string& destName) {
  return ReadFile(site.Display() + "/" + destName);
}

// One run decides six destinations at once. Sets compete only where they share a destination name,
// so each group below is its own case.
TEST(EngineSelection, PriorityScheduleAndOrderDecideEachDestination) {
  EngineSite site;
  WriteNamedScreens(site, {"A.ANS", "B.ANS", "C.ANS", "D.ANS", "E.ANS", "F.ANS", "G.ANS", "H.ANS", "I.ANS", "J.ANS",
                           "K.ANS", "L.ANS"});
  std::vector<SetDefinition> sets;
  // The returned reference points into the vector and a later push_back may move the elements, so
  // each set must be finished before add is called again.
  auto add = [&](int n, const std::string& dest, const std::string& screen, int16_t priority) -> SetDefinition& {
    sets.push_back(site.Set(n, dest, {screen}));
    sets.back().priority = priority;
    return sets.back();
  };
  add(1, "HIGHER.ANS", "A.ANS", 3);
  add(2, "HIGHER.ANS", "B.ANS", 5);   // later and higher: wins
  add(3, "FIRST.ANS", "C.ANS", 5);
  add(4, "FIRST.ANS", "D.ANS", 3);    // later and lower: loses
  add(5, "EQUAL.ANS", "E.ANS", 2);
  add(6, "EQUAL.ANS", "F.ANS", 2);    // equal: the lower record number keeps it
  add(7, "SCHED.ANS", "G.ANS", 1);
  // Sets 8, 9 and 10 all outrank set 7 (9 against 1) and each is ruled out by a different
  // condition, so G.ANS can only show if all three conditions are honoured.
  add(8, "SCHED.ANS", "H.ANS", 9).active = false;
  SetDefinition& monday = add(9, "SCHED.ANS", "I.ANS", 9);  // the runs are on a Wednesday
  monday.allDays = false;
  for (uint8_t& flag : monday.dayFlags) flag = 0;
  monday.dayFlags[0] = 1;
  SetDefinition& past = add(10, "SCHED.ANS", "J.ANS", 9);  // 1 to 31 December 2025, not yearly
  past.startDate = DayNumberOf(2025, 12, 1);
  past.endDate = DayNumberOf(2025, 12, 31);
  // The run's clock stands at 7 January 2026. The 2020 window covers that day only when it is
  // moved to the current year, and no other set could fill YEARLY.ANS.
  SetDefinition& yearly = add(11, "YEARLY.ANS", "K.ANS", 1);  // 5 to 9 January 2020, every year
  yearly.startDate = DayNumberOf(2020, 1, 5);
  yearly.endDate = DayNumberOf(2020, 1, 9);
  yearly.rotateYearly = true;
  SetDefinition& wednesday = add(12, "WEEKDAY.ANS", "L.ANS", 1);
  wednesday.allDays = false;
  for (uint8_t& flag : wednesday.dayFlags) flag = 0;
  // Index 0 is Monday, so 2 is Wednesday, the day of the run.
  wednesday.dayFlags[2] = 1;
  ASSERT_TRUE(site.WriteDatabase(sets));

  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Shown(site, "HIGHER.ANS"), "B.ANS\r\n");
  EXPECT_EQ(Shown(site, "FIRST.ANS"), "C.ANS\r\n");
  EXPECT_EQ(Shown(site, "EQUAL.ANS"), "E.ANS\r\n");
  EXPECT_EQ(Shown(site, "SCHED.ANS"), "G.ANS\r\n");
  EXPECT_EQ(Shown(site, "YEARLY.ANS"), "K.ANS\r\n");
  EXPECT_EQ(Shown(site, "WEEKDAY.ANS"), "L.ANS\r\n");
}

TEST(EngineSelection, SequentialMarkersAreStoredWhenTheSetWinsItsPlace) {
  EngineSite site;
  WriteNamedScreens(site, {"S1.ANS", "S2.ANS", "S3.ANS", "OTHER.ANS", "BEST.ANS"});
  std::vector<std::string> three = {"S1.ANS", "S2.ANS", "S3.ANS"};
  std::vector<SetDefinition> sets;
  sets.push_back(site.Set(1, "WINS.ANS", three));  // record 1: wins its destination
  sets.push_back(site.Set(2, "HELD.ANS", {"OTHER.ANS"}));
  sets.back().priority = 5;
  sets.push_back(site.Set(3, "HELD.ANS", three));  // record 3: meets an equal priority, loses
  sets.back().priority = 5;
  sets.push_back(site.Set(4, "LATER.ANS", three));  // record 4: put in, then replaced
  sets.push_back(site.Set(5, "LATER.ANS", {"BEST.ANS"}));
  sets.back().priority = 9;
  sets.push_back(site.Set(6, "IDLE.ANS", three));  // record 6: inactive, keeps its marker
  sets.back().active = false;
  // These are vector indexes, one below the record numbers: records 1, 3, 4 and 6. A marker of 3
  // is on the last of three screens, so an advance must wrap to 1, while an untouched marker stays
  // 3.
  for (int r : {0, 2, 3, 5}) {
    sets[r].rotationType = kSequentialRotation;
    sets[r].currentScreen = 3;
  }
  ASSERT_TRUE(site.WriteDatabase(sets));

  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr(" SEQUENTIAL MARKER UPDATED - WINS.ANS SET TO 1"));
  EXPECT_EQ(Shown(site, "WINS.ANS"), "S1.ANS\r\n");
  EXPECT_EQ(Shown(site, "HELD.ANS"), "OTHER.ANS\r\n");
  EXPECT_EQ(Shown(site, "LATER.ANS"), "BEST.ANS\r\n");
  std::vector<RotationSet> stored = site.ReadDatabase();
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored[0].CurrentScreen, 1);
  EXPECT_EQ(stored[2].CurrentScreen, 3);
  // Record 4 took LATER.ANS before record 5 replaced it, so its marker moved from 3 to 1 although
  // its screen is not the one shown.
  EXPECT_EQ(stored[3].CurrentScreen, 1);
  EXPECT_EQ(stored[5].CurrentScreen, 3);
  EXPECT_EQ(stored[1].CurrentScreen, 0);  // random sets are never written back
  EXPECT_EQ(stored[4].CurrentScreen, 0);

  // The next run continues from the stored marker.
  run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Shown(site, "WINS.ANS"), "S2.ANS\r\n");
  // The marker went from 1 to 2, in step with S2.ANS being shown.
  EXPECT_EQ(site.ReadDatabase()[0].CurrentScreen, 2);
}

TEST(EngineSelection, RandomChoiceStaysWithinTheSetsScreens) {
  EngineSite site;
  std::vector<std::string> screens = {"R1.ANS", "R2.ANS", "R3.ANS"};
  WriteNamedScreens(site, screens);
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "RANDOM.ANS", screens)}));
  std::set<std::string> seen;
  // Fixed seeds make the eight choices repeatable from one test run to the next.
  for (int seed = 1; seed <= 8; ++seed) {
    ProcessResult run = site.Run(1, {{"KALIVEN_TEST_RANDOM_SEED", std::to_string(seed)}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string shown = Shown(site, "RANDOM.ANS");
    // A name such as R1.ANS is 6 characters and CR LF adds 2. The check also makes sure that the 6
    // characters taken below are a whole name.
    ASSERT_EQ(shown.size(), 8u) << shown;
    seen.insert(shown.substr(0, 6));
  }
  for (const std::string& name : seen) EXPECT_THAT(screens, ::testing::Contains(name));
  // More than one screen must turn up, which a constant choice would fail. All three are not
  // demanded, since eight draws need not hit each one.
  EXPECT_GT(seen.size(), 1u);
}

TEST(EngineSelection, FreedSlotsAreSkippedAndLiveSetsAboveThemExamined) {
  EngineSite site;
  WriteNamedScreens(site, {"ONE.ANS", "TWO.ANS", "THREE.ANS"});
  // Record 1 is deleted after all three are added, which leaves two live sets in slots 2 and 3. A
  // scan that stopped at the number of live sets would miss slot 3.
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "ONE.ANS", {"ONE.ANS"}), site.Set(2, "TWO.ANS", {"TWO.ANS"}),
                                  site.Set(3, "THREE.ANS", {"THREE.ANS"})},
                                 /*deleteRecords=*/{1}));
  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The display folder starts out empty, so the file could only come from this run.
  EXPECT_FALSE(FileExists(site.Display() + "/ONE.ANS")) << "a deleted set rotated";
  EXPECT_EQ(Shown(site, "TWO.ANS"), "TWO.ANS\r\n");
  EXPECT_EQ(Shown(site, "THREE.ANS"), "THREE.ANS\r\n");
}

TEST(EngineSelection, AtMostOneHundredSetsAreExamined) {
  EngineSite site;
  site.WriteScreen("ANY.ANS", "any\r\n");
  std::vector<SetDefinition> sets;
  // Each set has a destination of its own, so priority plays no part and a missing file means that
  // its set was not examined.
  for (int n = 1; n <= 101; ++n) sets.push_back(site.Set(n, "D" + std::to_string(n) + ".ANS", {"ANY.ANS"}));
  ASSERT_TRUE(site.WriteDatabase(sets));
  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Checking both sides of the limit pins it exactly: set 100 still rotates and set 101 does not.
  EXPECT_TRUE(FileExists(site.Display() + "/D100.ANS"));
  EXPECT_FALSE(FileExists(site.Display() + "/D101.ANS"));
}

}  // namespace
}  // namespace kaliven::test

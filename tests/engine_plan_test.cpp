// kaliven --plan against real runs: at each moment the plan names, for every
// destination, the screen that a run at that moment (on the fake clock,
// seeded alike) then copies, and it writes nothing itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/day_number.h"
#include "tests/engine_site.h"
#include "tests/site_snapshot.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;

std::string NameOf(const std::string& dosPath) { return dosPath.substr(dosPath.rfind('\\') + 1); }

ProcessResult Plan(const EngineSite& site, const std::vector<std::string>& arguments, const std::string& seed) {
  ProcessOptions options;
  options.workingDirectory = site.path();
  options.setEnv = EngineSite::Environment(1, {{"KALIVEN_TEST_RANDOM_SEED", seed}});
  options.separateErrors = true;
  std::vector<std::string> all = {"--plan"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProcess(ProgramPath("kaliven"), all, options);
}

nlohmann::json PlanAt(const EngineSite& site, const std::string& moment, const std::string& seed) {
  ProcessResult result = Plan(site, {"--json", "--at", moment}, seed);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  return nlohmann::json::parse(result.output);
}

// The set entry of a plan, by set number.
const nlohmann::json& SetIn(const nlohmann::json& plan, int setNumber) {
  static const nlohmann::json none;
  for (const auto& destination : plan["destinations"]) {
    for (const auto& set : destination["sets"]) {
      if (set["set"] == setNumber) return set;
    }
  }
  return none;
}

// Each screen holds its own name: a destination shows which one it got.
void WriteNamedScreens(EngineSite& site, const std::vector<std::string>& names) {
  for (const std::string& name : names) site.WriteScreen(name, name + "\r\n");
}

SetDefinition OnDays(SetDefinition set, std::initializer_list<int> days) {
  set.allDays = false;
  for (uint8_t& flag : set.dayFlags) flag = 0;
  for (int day : days) set.dayFlags[day] = 1;
  return set;
}

TEST(EnginePlan, NamesWhatARunCopiesAtEachMoment) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 0\r\n");
  WriteNamedScreens(site, {"R1.ANS", "R2.ANS", "R3.ANS", "S1.ANS", "S2.ANS", "S3.ANS", "WORK.BBS", "REST.BBS",
                           "NEWS1.BBS", "NEWS2.BBS", "HOLIDAY.BBS", "EVE.ANS", "PLAIN.ANS", "A.ANS", "B.ANS",
                           "C.ANS", "D.ANS", "L1.ANS", "L2.ANS", "L3.ANS", "BEST.ANS"});
  std::vector<SetDefinition> sets;
  sets.push_back(site.Set(1, "RANDOM.ANS", {"R1.ANS", "R2.ANS", "R3.ANS"}));
  sets.push_back(site.Set(2, "SEQ.ANS", {"S1.ANS", "S2.ANS", "S3.ANS"}));
  sets.back().rotationType = kSequentialRotation;
  sets.push_back(OnDays(site.Set(3, "DAYS.BBS", {"WORK.BBS"}), {kMonday, kTuesday, kWednesday, kThursday, kFriday}));
  sets.push_back(OnDays(site.Set(4, "DAYS.BBS", {"REST.BBS"}), {kSaturday, kSunday}));
  sets.push_back(site.Set(5, "NEWS.BBS", {"NEWS1.BBS", "NEWS2.BBS"}));
  sets.push_back(site.Set(6, "NEWS.BBS", {"HOLIDAY.BBS"}));  // 20 December to 5 January, every year
  sets.back().priority = 9;
  sets.back().startDate = DayNumberOf(2020, 12, 20);
  sets.back().endDate = DayNumberOf(2021, 1, 5);
  sets.back().rotateYearly = true;
  sets.push_back(site.Set(7, "EVENING.ANS", {"EVE.ANS"}));  // 24 to 26 December 2026, from 18:00 on its ends
  sets.back().priority = 9;
  sets.back().startDate = DayNumberOf(2026, 12, 24);
  sets.back().endDate = DayNumberOf(2026, 12, 26);
  sets.back().startTime = TimeOfDay(18, 0, 0);
  sets.back().endTime = TimeOfDay(23, 59, 59);
  sets.push_back(site.Set(8, "EVENING.ANS", {"PLAIN.ANS"}));
  sets.push_back(site.Set(9, "PRIO.ANS", {"A.ANS"}));
  sets.back().priority = 3;
  sets.push_back(site.Set(10, "PRIO.ANS", {"B.ANS"}));  // later and higher: wins
  sets.back().priority = 5;
  sets.push_back(site.Set(11, "PRIO.ANS", {"C.ANS"}));  // later and equal: loses
  sets.back().priority = 5;
  sets.push_back(site.Set(12, "PRIO.ANS", {"D.ANS"}));
  sets.back().priority = 9;
  sets.back().active = false;
  sets.push_back(site.Set(13, "LATER.ANS", {"L1.ANS", "L2.ANS", "L3.ANS"}));
  sets.back().rotationType = kSequentialRotation;
  sets.push_back(OnDays(site.Set(14, "LATER.ANS", {"BEST.ANS"}), {kSaturday, kSunday}));  // replaces 13 then
  sets.back().priority = 4;
  ASSERT_TRUE(site.WriteDatabase(sets));

  const std::vector<std::string> moments = {
      "2026-12-18 09:00",  // Friday, before the holiday
      "2026-12-19 12:00",  // Saturday
      "2026-12-21 10:00",  // Monday, in the holiday window
      "2026-12-24 12:00",  // the evening set's first day, before its time
      "2026-12-24 19:30",  // ... and in its time
      "2026-12-25 08:00",  // its middle day: all day
      "2027-01-05 23:00",  // the last day of the holiday window, moved into 2026/27
      "2027-01-06 08:00",  // after it
  };
  int seed = 11;
  for (const std::string& moment : moments) {
    const std::string seedText = std::to_string(seed++);
    const SiteSnapshot before = SnapshotOf(site.path());
    nlohmann::json plan = PlanAt(site, moment, seedText);
    ASSERT_EQ(SnapshotOf(site.path()), before) << moment << ":" << SnapshotDifference(before, SnapshotOf(site.path()));

    std::map<std::string, std::string> shownBefore;
    for (const auto& entry : std::filesystem::directory_iterator(site.Display())) {
      shownBefore[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    ProcessResult run = site.Run(1, {{"KALIVEN_TEST_FAKE_CLOCK", moment + ":00"}, {"KALIVEN_TEST_RANDOM_SEED", seedText}});
    ASSERT_EQ(run.exitCode, 0) << moment << "\n" << run.output;

    std::set<std::string> planned;
    for (const auto& destination : plan["destinations"]) {
      const std::string name = NameOf(destination["destination"]);
      planned.insert(name);
      const std::string shown = ReadFile(site.Display() + "/" + name);
      if (destination["winner"].is_null()) {
        EXPECT_EQ(shown, shownBefore[name]) << moment << " " << name << ": no set was due";
      } else {
        EXPECT_EQ(shown, NameOf(destination["winner"]["source"]) + "\r\n") << moment << " " << name;
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(site.Display())) {
      EXPECT_TRUE(planned.contains(entry.path().filename().string())) << moment << " " << entry.path();
    }

    // Why the others lose, where the moment decides it.
    if (moment == "2026-12-18 09:00") {
      EXPECT_EQ(SetIn(plan, 6)["reason"], "date-window");
      EXPECT_EQ(SetIn(plan, 4)["reason"], "weekday");
      EXPECT_EQ(SetIn(plan, 4)["detail"], "not on Fridays (its days: SAT SUN)");
      EXPECT_EQ(SetIn(plan, 9)["reason"], "priority");
      EXPECT_EQ(SetIn(plan, 9)["rival"], 10);
      EXPECT_EQ(SetIn(plan, 11)["detail"], "priority 5, the same as set 10, which comes first");
      EXPECT_EQ(SetIn(plan, 12)["reason"], "inactive");
      EXPECT_EQ(SetIn(plan, 2)["screen"], 1);  // a new sequential set starts with its first screen
    }
    if (moment == "2026-12-19 12:00") {
      // Put in first, then replaced: its marker is stored all the same.
      EXPECT_EQ(SetIn(plan, 13)["outcome"], "loses");
      EXPECT_EQ(SetIn(plan, 13)["rival"], 14);
      EXPECT_EQ(SetIn(plan, 13)["markerAdvances"], true);
      EXPECT_EQ(SetIn(plan, 13)["screen"], 2);
      EXPECT_EQ(SetIn(plan, 2)["screen"], 2);
    }
    if (moment == "2026-12-21 10:00") {
      EXPECT_EQ(SetIn(plan, 13)["screen"], 3);
    }
    if (moment == "2026-12-24 12:00") {
      EXPECT_EQ(SetIn(plan, 7)["reason"], "time-window");
    }
    if (moment == "2027-01-06 08:00") {
      EXPECT_EQ(SetIn(plan, 6)["reason"], "date-window");
    }
  }
}

TEST(EnginePlan, WritesNothingEvenWhereARunWould) {
  EngineSite site;
  site.WriteConfig("LOG PURGE 5\r\nPASSES 2\r\n");
  WriteNamedScreens(site, {"S1.ANS", "S2.ANS"});
  SetDefinition set = site.Set(1, "SEQ.ANS", {"S1.ANS", "S2.ANS"});
  set.rotationType = kSequentialRotation;
  ASSERT_TRUE(site.WriteDatabase({set}));
  ASSERT_EQ(site.Run().exitCode, 0);  // a log, a shown screen and a stored marker

  // With the database's files read-only any write the plan tried would
  // fail, root or not (the file layer checks the owner's write bit itself).
  for (const char* name : {"KALIVEN.DAT", "KALIVEN.IX", "KALIVEN.DIA", "MORVLOG.001"}) {
    ASSERT_EQ(chmod((site / name).c_str(), 0444), 0) << name;
  }
  const SiteSnapshot before = SnapshotOf(site.path());
  ProcessResult text = Plan(site, {}, "3");
  ASSERT_EQ(text.exitCode, 0) << text.errors;
  EXPECT_EQ(text.errors, "");
  EXPECT_THAT(text.output, HasSubstr("Nothing is copied or written"));
  EXPECT_THAT(text.output, HasSubstr("  set 1 wins: " + DosPathOf(site.Screens()) +
                                         "\\S2.ANS (screen 2 of 2, sequential, priority 1)\n"));
  EXPECT_EQ(SnapshotOf(site.path()), before) << SnapshotDifference(before, SnapshotOf(site.path()));

  // Just packed: no dialog file, which a plan does not create either.
  for (const char* name : {"KALIVEN.DAT", "KALIVEN.IX", "KALIVEN.DIA"}) chmod((site / name).c_str(), 0644);
  std::filesystem::remove(site / "KALIVEN.DIA");
  const SiteSnapshot packed = SnapshotOf(site.path());
  ProcessResult json = Plan(site, {"--json"}, "3");
  ASSERT_EQ(json.exitCode, 0) << json.errors;
  EXPECT_EQ(nlohmann::json::parse(json.output)["destinations"][0]["winner"]["set"], 1);
  EXPECT_EQ(SnapshotOf(site.path()), packed) << SnapshotDifference(packed, SnapshotOf(site.path()));
}

// A plan beside a run of its own node: the run has the database open all
// along (here in its passes over a screen that a caller is shown); the
// plan neither waits for it nor holds it up.
TEST(EnginePlan, RunsBesideARunOfItsNode) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 500\r\n");
  site.WriteScreen("NEW.ANS", "NEW.ANS\r\n");
  const std::string dest = site.Display() + "/SHOWN.ANS";
  WriteFile(dest, "being shown\r\n");
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "SHOWN.ANS", {"NEW.ANS"})}));
  OpenScreen reader(dest);
  std::unique_ptr<SpawnedProcess> engine = site.Start(1);
  ASSERT_TRUE(site.WaitForLog(*engine, "   EXTENDED ERROR")) << "the run met the screen open";
  ASSERT_FALSE(engine->OutputEnded());

  ProcessResult plan = Plan(site, {"--json"}, "1");
  ASSERT_EQ(plan.exitCode, 0) << plan.errors;
  EXPECT_EQ(nlohmann::json::parse(plan.output)["destinations"][0]["winner"]["set"], 1);
  engine->Drain();
  EXPECT_FALSE(engine->OutputEnded()) << "the run was still in its passes";

  reader.Close();
  ProcessResult run = engine->Wait();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dest), "NEW.ANS\r\n");
}

// A plan stops where a run stops, with its exit code, and says why on
// standard error, without a log line.
TEST(EnginePlan, StopsWhereARunStops) {
  EngineSite site;
  site.WriteScreen("S1.ANS", "S1\r\n");
  ProcessResult noDatabase = Plan(site, {}, "1");
  EXPECT_EQ(noDatabase.exitCode, 90);
  EXPECT_THAT(noDatabase.errors, HasSubstr("KALIVEN.DAT was not found. Please run MORVDATA."));

  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "LOGON.ANS", {"S1.ANS"})}));
  ProcessOptions options;
  options.workingDirectory = site.path();
  options.setEnv = EngineSite::Environment(251);
  options.separateErrors = true;
  ProcessResult badNode = RunProcess(ProgramPath("kaliven"), {"--plan"}, options);
  EXPECT_EQ(badNode.exitCode, 20);
  EXPECT_THAT(badNode.errors, HasSubstr("Node number out of range"));

  std::filesystem::remove(site / "KALIVEN.CFG");
  ProcessResult noConfig = Plan(site, {}, "1");
  EXPECT_EQ(noConfig.exitCode, 10);
  EXPECT_THAT(noConfig.errors, HasSubstr("KALIVEN.CFG was not found."));
  EXPECT_FALSE(FileExists(site / "MORVLOG.001"));
  EXPECT_FALSE(FileExists(site / "MORVLOG.251"));
}

// Sets past the first 100 are named, with the reason a run never looks at them.
TEST(EnginePlan, NamesTheSetsPastTheLimit) {
  EngineSite site;
  site.WriteScreen("S.ANS", "S\r\n");
  std::vector<SetDefinition> sets;
  for (int n = 1; n <= 101; ++n) sets.push_back(site.Set(n, "D" + std::to_string(n) + ".ANS", {"S.ANS"}));
  ASSERT_TRUE(site.WriteDatabase(sets));
  nlohmann::json plan = PlanAt(site, "2026-12-24 20:00", "1");
  ASSERT_EQ(plan["destinations"].size(), 101u);
  EXPECT_EQ(plan["destinations"][99]["winner"]["set"], 100);
  EXPECT_TRUE(plan["destinations"][100]["winner"].is_null());
  EXPECT_EQ(SetIn(plan, 101)["reason"], "set-limit");
  ASSERT_EQ(site.Run().exitCode, 0);
  EXPECT_TRUE(FileExists(site.Display() + "/D100.ANS"));
  EXPECT_FALSE(FileExists(site.Display() + "/D101.ANS"));
}

}  // namespace
}  // namespace kaliven::test

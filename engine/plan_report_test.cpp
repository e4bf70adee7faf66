/*
 * Builds one RotationPlan by hand, with no database or selection involved, and checks both
 * renderings of it. The JSON is read back with a real parser, so the checks cover its syntax as
 * well as its values; the text form is checked by fragments.
 */
#include "engine/plan_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/day_number.h"
#include "platform/cp437.h"

namespace kaliven {
namespace {

using ::testing::HasSubstr;

// Names come from records and may hold any byte: the JSON stays valid and
// gives the names back, code page 437 characters as UTF-8.
TEST(PlanReport, JsonCarriesAnyNameAndEveryReason) {
  RotationPlan plan;
  // 24 December 2026 is a Thursday, which the weekday checks below rely on.
  plan.moment = {2026, 12, 24, 20, 0, 0, 0};
  plan.node = 3;
  plan.startDirectory = "C:\\SRV\\BBS\\";
  // One more than the limit of 100, so that ReasonText picks the wording for the fixed cap.
  plan.setsInUse = 101;
  plan.limit = 100;
  // Holds a quote, backslashes, a control byte and a byte above 7Fh, the kinds of character
  // JsonString has to treat specially.
  const std::string oddName = std::string("C:\\BBS\\\"Q\x01\x81") + ".ANS";
  PlannedDestination destination{oddName, {}};
  PlannedSet winner;
  winner.setNumber = 2;
  winner.record = 2;
  winner.priority = 5;
  winner.rotationType = kSequentialRotation;
  winner.screen = 2;
  winner.screenCount = 3;
  winner.source = "C:\\ROT\\S2.ANS";
  winner.wins = true;
  winner.markerAdvances = true;
  destination.sets.push_back(winner);
  // The copy keeps priority 5, equal to rivalPriority, which selects the "comes first" wording.
  // The winner's flags are copied too and must be cleared.
  PlannedSet tie = winner;
  tie.setNumber = 7;
  tie.wins = false;
  tie.markerAdvances = false;
  tie.reason = PlanReason::Priority;
  tie.rivalSet = 2;
  tie.rivalPriority = 5;
  destination.sets.push_back(tie);
  // Still carries rivalSet 2 from the tie, but "rival" is written for the reason Priority only.
  PlannedSet late = tie;
  late.setNumber = 9;
  late.reason = PlanReason::OverSetLimit;
  late.screen = 0;
  late.source = "";
  destination.sets.push_back(late);
  plan.destinations.push_back(destination);
  plan.destinations.push_back({"C:\\BBS\\IDLE.ANS", {}});
  // The only set of its destination and not a winner, so the JSON winner must be null.
  PlannedSet idle;
  idle.setNumber = 4;
  idle.reason = PlanReason::DateWindow;
  idle.window = {DayNumberOf(2026, 12, 1), DayNumberOf(2026, 12, 5), 0, 86399, true};
  plan.destinations.back().sets.push_back(idle);
  plan.unreadable.push_back({12, 10070});

  // parse throws on malformed JSON, which fails the test before any value is compared.
  nlohmann::json json = nlohmann::json::parse(PlanJson(plan));
  EXPECT_EQ(json["at"], "2026-12-24 20:00:00");
  EXPECT_EQ(json["weekday"], "Thursday");
  ASSERT_EQ(json["destinations"].size(), 2u);
  const nlohmann::json& first = json["destinations"][0];
  // Parsing undoes the escapes, so only the conversion to UTF-8 remains in the expected value.
  EXPECT_EQ(first["destination"], platform::Cp437ToUtf8(oddName));
  EXPECT_EQ(first["winner"]["set"], 2);
  EXPECT_EQ(first["winner"]["source"], "C:\\ROT\\S2.ANS");
  EXPECT_EQ(first["sets"][0]["outcome"], "wins");
  EXPECT_TRUE(first["sets"][0]["reason"].is_null());
  EXPECT_EQ(first["sets"][0]["markerAdvances"], true);
  EXPECT_EQ(first["sets"][1]["reason"], "priority");
  EXPECT_EQ(first["sets"][1]["rival"], 2);
  EXPECT_EQ(first["sets"][1]["detail"], "priority 5, the same as set 2, which comes first");
  EXPECT_EQ(first["sets"][2]["reason"], "set-limit");
  EXPECT_EQ(first["sets"][2]["screen"], 0);
  const nlohmann::json& second = json["destinations"][1];
  EXPECT_TRUE(second["winner"].is_null());
  EXPECT_EQ(second["sets"][0]["detail"], "outside its date window 2026-12-01 to 2026-12-05, every year");
  EXPECT_EQ(json["unreadableRecords"][0]["error"], 10070);

  const std::string text = PlanText(plan);
  EXPECT_THAT(text, HasSubstr("Plan for Thursday 2026-12-24 20:00:00, node 3, C:\\SRV\\BBS\\"));
  EXPECT_THAT(text, HasSubstr("  set 2 wins: C:\\ROT\\S2.ANS (screen 2 of 3, sequential, priority 5)"));
  EXPECT_THAT(text, HasSubstr("  set 9 loses: over the 100-set limit"));
  // Heading and message are matched as one piece, which also proves that the message stands
  // directly under its destination.
  EXPECT_THAT(text, HasSubstr("C:\\BBS\\IDLE.ANS\n  no set is due: the screen stays as it is\n"));
  EXPECT_THAT(text, HasSubstr("Record 12 could not be read (error 10070): a run skips it."));
}

}  // namespace
}  // namespace kaliven

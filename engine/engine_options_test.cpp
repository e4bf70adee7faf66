/*
 * Checks the engine's command line and its moment parser with tables of inputs and expected
 * results. Each row prints its own input on failure, so a broken case can be told from its
 * neighbours.
 */
#include "engine/engine_options.h"

#include <gtest/gtest.h>

namespace kaliven {
namespace {

TEST(ParseEngineCommand, ActionsAndRefusals) {
  struct Case {
    std::vector<std::string_view> arguments;
    EngineCommand::Action action;
    const char* problemPart;  // Refuse: a part of the message
  };
  // The rows cover order as well as content: --plan may come last, and --help wins or loses by
  // whether an unknown argument stands before it.
  const Case cases[] = {
      {{}, EngineCommand::Run, ""},
      {{"--help"}, EngineCommand::Help, ""},
      {{"--version"}, EngineCommand::Version, ""},
      {{"--plan"}, EngineCommand::Plan, ""},
      {{"--plan", "--json"}, EngineCommand::Plan, ""},
      {{"--json", "--at", "2026-12-24 20:00", "--plan"}, EngineCommand::Plan, ""},
      {{"--plan", "--at=2026-12-24 20:00"}, EngineCommand::Plan, ""},
      {{"--plan", "--help"}, EngineCommand::Help, ""},   // where it stands
      {{"--bogus", "--help"}, EngineCommand::Refuse, "unknown argument '--bogus'"},
      {{"-h"}, EngineCommand::Refuse, "unknown argument '-h'"},
      {{"plan"}, EngineCommand::Refuse, "unknown argument 'plan'"},
      {{"--json"}, EngineCommand::Refuse, "go with --plan"},
      {{"--at", "2026-12-24 20:00"}, EngineCommand::Refuse, "go with --plan"},
      {{"--plan", "--at"}, EngineCommand::Refuse, "--at needs a moment"},
      {{"--plan", "--at", "tomorrow"}, EngineCommand::Refuse, "'tomorrow' is no moment"},
      {{"--plan", "--at", "2026-12-24 20:00", "--at", "2026-12-25 20:00"}, EngineCommand::Refuse, "twice"},
  };
  for (const Case& c : cases) {
    EngineCommand command = ParseEngineCommand(c.arguments);
    std::string line;
    for (std::string_view argument : c.arguments) line += std::string(argument) + " ";
    EXPECT_EQ(command.action, c.action) << line;
    // A part of the message is enough, so the wording around it can change without touching the
    // table.
    EXPECT_NE(command.problem.find(c.problemPart), std::string::npos) << line << ": " << command.problem;
  }
  // The table compares action and problem alone, so the moment and the json flag are checked here.
  EngineCommand plan = ParseEngineCommand({"--plan", "--json", "--at", "2026-12-24 20:05"});
  ASSERT_TRUE(plan.at.has_value());
  EXPECT_EQ(plan.at->day, 24);
  EXPECT_EQ(plan.at->minute, 5);
  EXPECT_EQ(plan.at->second, 0);
  EXPECT_TRUE(plan.json);
}

TEST(ParsePlanMoment, OnlyMomentsARotationSetCanHold) {
  // Rows sit on both sides of the limits: 2078-12-31 against 2079-01-01, and 29 February in 2024
  // against 2026. "+026" shows that a sign is not taken as a digit, and "2026-1-24 20:00" is one
  // character short of the 16 required.
  const std::pair<const char*, bool> cases[] = {
      {"2026-12-24 20:00", true},  {"1900-01-01 00:00", true},  {"2078-12-31 23:59", true},
      {"2024-02-29 12:00", true},  {"2026-02-29 12:00", false}, {"2079-01-01 00:00", false},
      {"1899-12-31 23:59", false}, {"2026-12-24 24:00", false}, {"2026-12-24 20:60", false},
      {"2026-12-24", false},       {"2026-12-24 20:00:00", false}, {"2026-12-24T20:00", false},
      {"2026-1-24 20:00", false},  {"+026-12-24 20:00", false}, {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(ParsePlanMoment(text).has_value(), valid) << text;
}

}  // namespace
}  // namespace kaliven

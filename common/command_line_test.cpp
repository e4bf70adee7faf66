#include "common/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/program_descriptions.h"

namespace kaliven {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CommandLine, HelpVersionAndUsageTexts) {
  EXPECT_TRUE(std::regex_match(std::string(SuiteVersion()), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
  for (const ProgramInfo* program : {&kEngineProgram, &kEditorProgram, &kPackProgram}) {
    const std::string name(program->name);
    EXPECT_THAT(HelpText(*program), StartsWith("Usage: " + name + " "));
    EXPECT_THAT(HelpText(*program), HasSubstr("--version"));
    EXPECT_THAT(HelpText(*program), HasSubstr("See " + name + "(1)"));
    EXPECT_EQ(VersionText(*program), name + " (KALIVEN) " + std::string(SuiteVersion()) + "\n");
  }
  // An argument's control characters never reach the terminal.
  EXPECT_EQ(UsageErrorText(kPackProgram, UnknownArgumentProblem("\x1b[2J--x\n")),
            "prundex: unknown argument '?[2J--x?'\nUsage: prundex [--help | --version]\n");
}

}  // namespace
}  // namespace kaliven

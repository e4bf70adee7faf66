/*
 * Checks the text builders against the three program descriptions, and the replacement of control
 * characters in a quoted argument. It compares returned strings only; the functions that end the
 * process are not called.
 */
#include "common/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/program_descriptions.h"

namespace kaliven {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// "1.0.0": three numbers and two dots.
bool IsVersion(std::string_view text) {
  int dots = 0;
  // Tells whether the current number has a digit yet. "1..0" fails at its second dot, and "1.0."
  // fails at the end, because the last dot cleared the flag.
  bool digitBefore = false;
  for (char c : text) {
    if (c == '.') {
      if (!digitBefore) return false;
      ++dots;
      digitBefore = false;
    } else if (c >= '0' && c <= '9') {
      digitBefore = true;
    } else {
      return false;
    }
  }
  return dots == 2 && digitBefore;
}

TEST(CommandLine, HelpVersionAndUsageTexts) {
  EXPECT_TRUE(IsVersion(SuiteVersion())) << SuiteVersion();
  for (const ProgramInfo* program : {&kEngineProgram, &kEditorProgram, &kPackProgram}) {
    // The name is copied into a string so that it can be joined with "+" below.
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

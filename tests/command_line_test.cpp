// The programs' command line as a sysop meets it: --help and --version
// print and end with 0, anything else is refused with 2, and none of them
// touches a file of the site.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine_site.h"
#include "tests/site_snapshot.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A site as a run leaves it: database, log, screens, a shown destination.
void MakeLivedInSite(EngineSite& site) {
  site.WriteConfig("LOG PURGE 50\r\nPASSES 0\r\n");
  site.WriteScreen("ONE.ANS", "one\r\n");
  site.WriteScreen("TWO.ANS", "two\r\n");
  SetDefinition set = site.Set(1, "LOGON.ANS", {"ONE.ANS", "TWO.ANS"});
  set.rotationType = kSequentialRotation;
  ASSERT_TRUE(site.WriteDatabase({set}));
  ASSERT_EQ(site.Run().exitCode, 0);
}

TEST(CommandLine, HelpVersionAndRefusalsTouchNoFileOfTheSite) {
  EngineSite site;
  MakeLivedInSite(site);
  const SiteSnapshot before = SnapshotOf(site.path());

  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;  // the start of standard output ("" : nothing)
    std::string errors;  // a part of standard error ("" : nothing)
  };
  std::vector<std::string> programs = {"kaliven", "prundex"};
  // The editor is checked as soon as it is built.
  if (FileExists(ProgramPath("morvdata"))) programs.push_back("morvdata");
  for (const std::string& program : programs) {
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Usage: " + program + " ", ""},
        {{"--version"}, 0, program + " (KALIVEN) ", ""},
        {{"--bogus"}, 2, "", program + ": unknown argument '--bogus'\nUsage: " + program + " "},
        {{"-h"}, 2, "", "unknown argument '-h'"},
        {{"pack", "now"}, 2, "", "unknown argument 'pack'"},
    };
    for (const Case& c : cases) {
      ProcessOptions options;
      options.workingDirectory = site.path();
      options.setEnv = EngineSite::Environment(1);
      options.separateErrors = true;
      ProcessResult result = RunProcess(ProgramPath(program), c.arguments, options);
      const std::string what = program + " " + c.arguments.front();
      EXPECT_EQ(result.exitCode, c.exitCode) << what << "\n" << result.output << result.errors;
      if (c.output.empty()) {
        EXPECT_EQ(result.output, "") << what;
      } else {
        EXPECT_THAT(result.output, StartsWith(c.output)) << what;
      }
      if (c.errors.empty()) {
        EXPECT_EQ(result.errors, "") << what;
      } else {
        EXPECT_THAT(result.errors, HasSubstr(c.errors)) << what;
      }
      EXPECT_EQ(SnapshotOf(site.path()), before) << what << ":" << SnapshotDifference(before, SnapshotOf(site.path()));
    }
  }
  // The engine's own options are refused the same way.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--json"}, {"--plan", "--at", "soon"}, {"--plan", "--quiet"}}) {
    ProcessOptions options;
    options.workingDirectory = site.path();
    options.setEnv = EngineSite::Environment(1);
    ProcessResult result = RunProcess(ProgramPath("kaliven"), arguments, options);
    EXPECT_EQ(result.exitCode, 2) << arguments.back() << "\n" << result.output;
    EXPECT_EQ(SnapshotOf(site.path()), before) << arguments.back();
  }
}

}  // namespace
}  // namespace kaliven::test

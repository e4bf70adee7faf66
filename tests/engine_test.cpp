// The engine program as a process: exit codes, notices, log lines and the
// temporary file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine_site.h"

namespace kaliven::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kSeparator(57, '-');

// Only the database files, the configuration and the node's log may remain
// in the start directory after a run.
void ExpectNoStrayFiles(const EngineSite& site) {
  for (const std::string& name : site.FilesHere()) {
    EXPECT_THAT(name, ::testing::AnyOf("KALIVEN.CFG", "KALIVEN.DAT", "KALIVEN.IX", "KALIVEN.DIA",
                                       StartsWith("MORVLOG.")))
        << "left behind: " << name;
  }
}

TEST(Engine, WithoutDatabaseEndsWith90AndLogsIt) {
  // From cron the output is often discarded: the ending must be in the log.
  EngineSite site;
  ProcessResult run = site.Run();
  EXPECT_EQ(run.exitCode, 90) << run.output;
  EXPECT_THAT(run.output, HasSubstr("KALIVEN.DAT was not found. Please run MORVDATA."));
  EXPECT_THAT(LinesOf(site.Log()), ElementsAre("!  KALIVEN.DAT was not found. Please run MORVDATA."));
  ExpectNoStrayFiles(site);
}

TEST(Engine, WaitingNoticeWithOutputToAFileDoesNotWait) {
  // From cron or a BBS event the output goes to a file or nowhere and no key
  // can come: the notice that would wait for one is printed and passed.
  EngineSite site;
  ProcessOptions options;
  options.workingDirectory = site / "";
  options.setEnv = {{"MORVNODE", "1"}};
  options.timeoutSeconds = 20;
  ProcessResult run = RunProcess("/bin/sh", {"-c", "exec '" + ProgramPath("kaliven") + "' >out.txt 2>&1"}, options);
  EXPECT_EQ(run.exitCode, 90) << run.output;
  EXPECT_THAT(ReadFile(site / "out.txt"), HasSubstr("KALIVEN.DAT was not found. Please run MORVDATA."));
}

TEST(Engine, WithoutConfigurationEndsWith10) {
  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  std::filesystem::remove(site / "KALIVEN.CFG");
  ProcessResult run = site.Run(4);
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_THAT(run.output, HasSubstr("KALIVEN.CFG was not found."));
  std::string blanks(17, ' ');
  EXPECT_THAT(LinesOf(site.Log(4)), ElementsAre("!  " + blanks + "KALIVEN.CFG was not found." + blanks));
}

TEST(Engine, NodeNumberOutsideTheRangeEndsWith20AtOnce) {
  // Node 0 used to retry for seconds and end with 10306; 251 ended with 0
  // and logged nothing, so cron never heard of it.
  for (int node : {0, 250, 251}) {
    EngineSite site;
    ASSERT_TRUE(site.WriteDatabase({}));
    ProcessResult run = site.Run(node);
    const bool refused = node != 250;
    EXPECT_EQ(run.exitCode, refused ? 20 : 0) << run.output;
    EXPECT_EQ(run.output.find("Invalid NodeId Number.  Node number out of range") != std::string::npos, refused)
        << node << "\n" << run.output;
    EXPECT_EQ(site.Log(node).find("# ENDING KALIVEN!") != std::string::npos, !refused) << node;
    if (refused) {
      EXPECT_THAT(LinesOf(site.Log(node)),
                  Contains("!  Invalid NodeId Number " + std::to_string(node) + ".  Node number out of range"));
      EXPECT_THAT(run.output, Not(HasSubstr("10306")));
      EXPECT_THAT(run.output, Not(HasSubstr("Lock retry")));
    }
  }
}

TEST(Engine, UnreadableDatabaseEndsWith30) {
  EngineSite site;
  WriteFile(site / "KALIVEN.DAT", "this is not a data file");
  ProcessResult run = site.Run(2);
  EXPECT_EQ(run.exitCode, 30) << run.output;
  EXPECT_THAT(run.output, HasSubstr("View MORVLOG.002 for details."));
  EXPECT_THAT(LinesOf(site.Log(2)), Contains(StartsWith("@  Unable to open file database. Error = ")));
}

TEST(Engine, TemporaryFileThatCannotBeCreatedEndsWith1) {
  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  // The first unique file is the file-sharing probe, the second the list's.
  ProcessResult run = site.Run(1, {{"KALIVEN_TEST_FAIL", "CreateUnique#2"}});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  ExpectNoStrayFiles(site);
}

TEST(Engine, CandidateListThatCannotBeCreatedEndsWith65) {
  EngineSite site;
  site.WriteConfig("LOG OFF\r\n");
  ASSERT_TRUE(site.WriteDatabase({}));
  WriteFile(site / "MORVLOG.001", "");
  // No memory for the list and its disk file refused.
  ProcessResult run = site.Run(1, {{"KALIVEN_TEST_LARGE_ARRAY_MEMORY", "0"}, {"KALIVEN_TEST_FAIL", "Create"}});
  EXPECT_EQ(run.exitCode, 65) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Unable to read MORVTEMP.DAT into memory."));
  EXPECT_THAT(run.output, HasSubstr("Initialization Error Number : 3"));
  EXPECT_THAT(LinesOf(site.Log()), ElementsAre("!  ERROR Initializing BTREE! Error #3"));
  ExpectNoStrayFiles(site);  // the temporary file is removed on this way out too
}

TEST(Engine, EmptyDatabaseRunsToTheEndAndCleansUp) {
  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  ProcessResult run = site.Run(3);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Building list of files to copy."));
  EXPECT_THAT(run.output, Not(HasSubstr("COPY PASS")));
  EXPECT_THAT(LinesOf(site.Log(3)), ElementsAre(kSeparator, "# STARTING KALIVEN! : 01/07/26 12:00:00 pm",
                                                "# ENDING KALIVEN!   : 01/07/26 12:00:00 pm"));
  ExpectNoStrayFiles(site);
}

TEST(Engine, LogSettingsDecideTheMarkerLinesAndThePurge) {
  struct Case {
    std::string config;
    bool startLine;
    bool endLine;
  };
  const Case cases[] = {
      {"LOG ON\r\n", true, true},
      {"log on\r\n", true, true},
      {"LOG OFF\r\n", false, false},
      {"", false, false},
      {"LOG PURGE 5\r\n", true, true},
  };
  for (const Case& c : cases) {
    EngineSite site;
    site.WriteConfig(c.config);
    ASSERT_TRUE(site.WriteDatabase({site.Set(1, "MISSING.ANS", {"NOPE.ANS"})}));
    ProcessResult run = site.Run();
    EXPECT_EQ(run.exitCode, 0) << c.config << run.output;
    std::vector<std::string> lines = LinesOf(site.Log());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "# STARTING KALIVEN! : 01/07/26 12:00:00 pm") != lines.end(),
              c.startLine)
        << c.config;
    ASSERT_FALSE(lines.empty()) << c.config;  // the missing source is logged whatever the setting
    EXPECT_EQ(lines.back() == "# ENDING KALIVEN!   : 01/07/26 12:00:00 pm", c.endLine) << c.config;
  }
}

TEST(Engine, PurgeKeepsTheLogAtItsLineCount) {
  EngineSite site;
  site.WriteConfig("LOG PURGE 20\r\n");
  ASSERT_TRUE(site.WriteDatabase({}));
  std::string oldLog;
  for (int i = 0; i < 50; ++i) oldLog += "old line " + std::to_string(i) + "\r\n";
  WriteFile(site / "MORVLOG.001", oldLog);
  ProcessResult run = site.Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> lines = LinesOf(site.Log());
  ASSERT_EQ(lines.size(), 21u);  // PurgeLineCount lines, then the ending line
  EXPECT_THAT(lines[19], AllOf(StartsWith("   Purging "), HasSubstr("MORVLOG.001 down to desired length.")));
  EXPECT_EQ(lines[20], "# ENDING KALIVEN!   : 01/07/26 12:00:00 pm");
}

}  // namespace
}  // namespace kaliven::test

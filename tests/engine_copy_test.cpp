// How the engine writes screens: the text copy rules, the checks before a
// destination is rewritten, destinations that are open or read-only, and the
// copy passes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/engine_site.h"

namespace kaliven::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The copy rules written the plain way: cut at Ctrl-Z, split at CR (an LF
// right after it belongs to it), keep 255 characters, end every line with CR LF.
std::string ExpectedCopy(std::string source) {
  source = source.substr(0, source.find('\x1a'));
  std::string out;
  size_t at = 0;
  do {
    size_t cr = source.find('\r', at);
    std::string line = source.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
    out += line.substr(0, 255) + "\r\n";
    if (cr == std::string::npos) break;
    at = cr + 1;
    if (at < source.size() && source[at] == '\n') ++at;
  } while (at < source.size());
  return out;
}

TEST(EngineCopy, CopiesScreensAsTextLines) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"CRLF", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"LONELF", "one\ntwo\r\n", "one\ntwo\r\n"},
      {"LONECR", "one\r\rtwo", "one\r\n\r\ntwo\r\n"},
      {"LONG", std::string(300, 'x') + "\r\nnext", std::string(255, 'x') + "\r\nnext\r\n"},
      {"CTRLZ", "before\x1a" "after\r\n", "before\r\n"},
      {"ZAFTER", "line\r\n\x1a\r\nmore", "line\r\n"},
      {"EMPTY", "", "\r\n"},
      {"NOEND", "last line", "last line\r\n"},
  };
  // The real screens of the test data make good sources too.
  for (const char* screen : {"TESTPAT.ANS", "PACMAN.ANS", "IBMPC.ANS"}) {
    std::string contents = ReadFile(std::string(KALIVEN_SOURCE_DIR) + "/../shared/testdata/ansi/" + screen);
    if (!contents.empty()) cases.push_back({screen, contents, ExpectedCopy(contents)});
  }
  EngineSite site;
  std::vector<SetDefinition> sets;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string source = "SRC" + std::to_string(i) + ".TXT";
    std::string dest = "DST" + std::to_string(i) + ".TXT";
    site.WriteScreen(source, cases[i].source);
    WriteFile(site.Display() + "/" + dest, "old contents\r\n");
    sets.push_back(site.Set(static_cast<int32_t>(i + 1), dest, {source}));
  }
  ASSERT_TRUE(site.WriteDatabase(sets));
  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ReadFile(site.Display() + "/DST" + std::to_string(i) + ".TXT"), cases[i].expected) << cases[i].name;
  }
  EXPECT_THAT(ExpectedCopy("a\r\nb"), "a\r\nb\r\n");  // the model itself
}

TEST(EngineCopy, ReportsMissingFilesAndCreatesAMissingDestination) {
  EngineSite site;
  site.WriteScreen("NEW.ANS", "new screen\r\n");
  site.WriteScreen("OLD.ANS", "replacement\r\n");
  WriteFile(site.Display() + "/THERE.ANS", "old\r\n");
  SetDefinition noSource = site.Set(1, "A.ANS", {"GONE.ANS"});
  SetDefinition noFolder = site.Set(2, "B.ANS", {"NEW.ANS"});
  noFolder.destDir = site.Display() + "/nofolder";
  SetDefinition create = site.Set(3, "CREATED.ANS", {"NEW.ANS"});
  SetDefinition replace = site.Set(4, "THERE.ANS", {"OLD.ANS"});
  SetDefinition itself = site.Set(5, "old.ans", {"OLD.ANS"});  // a source that is its own destination
  itself.destDir = site.Screens();
  ASSERT_TRUE(site.WriteDatabase({noSource, noFolder, create, replace, itself}));

  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string screens = DosPathOf(site.Screens());
  const std::string display = DosPathOf(site.Display());
  EXPECT_THAT(run.output, HasSubstr("* " + screens + "\\GONE.ANS does not exist."));
  EXPECT_THAT(run.output, HasSubstr("* " + display + "\\NOFOLDER does not exist."));
  EXPECT_THAT(run.output, HasSubstr("Checking : " + display + "\\THERE.ANS"));
  EXPECT_THAT(run.output, HasSubstr("COPIED " + screens + "\\OLD.ANS => " + display + "\\THERE.ANS"));
  EXPECT_THAT(run.output, Not(HasSubstr("COPY PASS #")));  // every entry finished in the first pass

  std::vector<std::string> log = LinesOf(site.Log());
  // Log lines keep their first 80 characters.
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line.substr(0, 80)) - log.begin(); };
  EXPECT_THAT(log, Contains("!  " + screens + "\\GONE.ANS DOES NOT EXIST"));
  EXPECT_THAT(log, Contains("!  " + display + "\\NOFOLDER DOESN'T EXIST"));
  long notFound = at("!  DEST FILE NOT FOUND : COPYING FILE ");
  long created = at("   COPIED " + screens + "\\NEW.ANS => " + display + "\\CREATED.ANS");
  EXPECT_LT(notFound, created);
  EXPECT_LT(created, static_cast<long>(log.size()));
  long checking = at("   Checking : " + display + "\\THERE.ANS");
  EXPECT_LT(checking, at("   COPIED " + screens + "\\OLD.ANS => " + display + "\\THERE.ANS"));
  EXPECT_EQ(ReadFile(site.Display() + "/CREATED.ANS"), "new screen\r\n");
  EXPECT_EQ(ReadFile(site.Display() + "/THERE.ANS"), "replacement\r\n");
  EXPECT_EQ(ReadFile(site.Screens() + "/OLD.ANS"), "replacement\r\n");
  EXPECT_FALSE(FileExists(site.Display() + "/nofolder"));
  // Nothing but the screens is left in the destination folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(site.Display())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST(EngineCopy, ReadOnlyDestinationIsRefusedOnceAndNotRetried) {
  EngineSite site;
  // LOG OFF and no log yet: the first refusal's log line creates the log,
  // and the extended error logged after it must still be the open's.
  site.WriteConfig("LOG OFF\r\nPASSES 2\r\n");
  site.WriteScreen("NEW.ANS", "new\r\n");
  std::string dest = site.Display() + "/LOCKED.ANS";
  WriteFile(dest, "keep me\r\n");
  chmod(dest.c_str(), 0444);
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "LOCKED.ANS", {"NEW.ANS"})}));
  ProcessResult run = site.Run();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dest), "keep me\r\n");
  std::string log = site.Log();
  // No pass can change a read-only file: it is reported once, by name, as
  // what it is, and not as "was open" in every pass.
  EXPECT_EQ(CountOf(log, "   IO ERROR : ACCESS DENINED TO DESTINATION FILE.\r\n"), 1);
  // Access denied: locus 2 (block device), action 3 (re-enter input), class 3 (authorization).
  EXPECT_EQ(CountOf(log, "   EXTENDED ERROR : Locus:02 Action:03 Class:03\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "!  NO WRITE PERMISSION : " + DosPathOf(dest) + "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(run.output, "was open."), 0);
  EXPECT_EQ(CountOf(run.output, "COPY PASS #"), 0);
  EXPECT_THAT(run.output, Not(HasSubstr("COPIED ")));
}

TEST(EngineCopy, OpenDestinationWaitsForLaterPasses) {
  for (int passes : {0, 3}) {
    EngineSite site;
    site.WriteConfig("LOG ON\r\nPASSES " + std::to_string(passes) + "\r\n");
    site.WriteScreen("NEW.ANS", "new\r\n");
    std::string dest = site.Display() + "/SHOWN.ANS";
    WriteFile(dest, "being shown\r\n");
    ASSERT_TRUE(site.WriteDatabase({site.Set(1, "SHOWN.ANS", {"NEW.ANS"})}));
    OpenScreen reader(dest);
    ProcessResult run = site.Run();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(dest), "being shown\r\n") << passes;
    EXPECT_EQ(CountOf(run.output, "* " + DosPathOf(dest) + " was open."), passes + 1) << run.output;
    EXPECT_EQ(CountOf(run.output, "COPY PASS #"), passes);
    if (passes > 0) {
      EXPECT_THAT(run.output, HasSubstr("COPY PASS #1"));
      EXPECT_THAT(run.output, HasSubstr("Making another pass at copying files."));
    }
    EXPECT_EQ(CountOf(site.Log(), "   EXTENDED ERROR : Locus:"), passes + 1);
  }
}

TEST(EngineCopy, DestinationIsCopiedOnceItsReaderClosesIt) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 500\r\n");
  site.WriteScreen("NEW.ANS", "new\r\n");
  std::string dest = site.Display() + "/SHOWN.ANS";
  WriteFile(dest, "being shown\r\n");
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "SHOWN.ANS", {"NEW.ANS"})}));
  OpenScreen reader(dest);
  std::unique_ptr<SpawnedProcess> engine = site.Start(1);
  // Close the screen once the engine has found it open.
  site.WaitForLog(*engine, "   EXTENDED ERROR");
  reader.Close();
  ProcessResult run = engine->Wait();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dest), "new\r\n");
  EXPECT_THAT(run.output, HasSubstr("* " + DosPathOf(dest) + " was open."));
  EXPECT_LT(CountOf(run.output, "COPY PASS #"), 500);
  EXPECT_THAT(LinesOf(site.Log()), Contains(StartsWith("   COPIED ")));
}

}  // namespace
}  // namespace kaliven::test

namespace kaliven::test {
namespace {

TEST(EngineCopy, FailureInTheMiddleOfACopyIsRetriedInTheNextPass) {
  struct Case {
    const char* fault;     // KALIVEN_TEST_FAIL
    bool destinationExists;
  };
  const Case cases[] = {
      {"Open@NEW.ANS#1", true},          // the source cannot be opened
      {"Read@NEW.ANS#1", true},          // reading the source fails
      {"BeginRewrite#1", true},          // the destination cannot be emptied
      {"Write@SHOWN.ANS#1", true},       // writing the destination fails
      {"FinishRewrite#1", true},         // closing the destination fails
      {"CreateForRewrite@DISPLAY#1", false}, // a new destination cannot be created
      {"Write@DISPLAY#1", false},
      {"FinishRewrite@DISPLAY#1", false},      // the new destination cannot be put in place
  };
  for (const Case& c : cases) {
    EngineSite site;
    site.WriteConfig("LOG ON\r\nPASSES 1\r\n");
    site.WriteScreen("NEW.ANS", "new screen\r\n");
    std::string dest = site.Display() + "/SHOWN.ANS";
    if (c.destinationExists) WriteFile(dest, "old screen\r\n");
    ASSERT_TRUE(site.WriteDatabase({site.Set(1, "SHOWN.ANS", {"NEW.ANS"})}));
    ProcessResult run = site.Run(1, {{"KALIVEN_TEST_FAIL", c.fault}});
    EXPECT_EQ(run.exitCode, 0) << c.fault << "\n" << run.output;
    EXPECT_EQ(CountOf(run.output, "was open."), 1) << c.fault << "\n" << run.output;
    EXPECT_EQ(CountOf(run.output, "COPY PASS #"), 1) << c.fault;
    EXPECT_THAT(LinesOf(site.Log()), Contains(StartsWith("!  FILE ERROR - Cancelling copy of "))) << c.fault;
    EXPECT_EQ(ReadFile(dest), "new screen\r\n") << c.fault;
    int files = 0;  // no half-written or temporary file left beside the screen
    for (const auto& entry : std::filesystem::directory_iterator(site.Display())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << c.fault;
  }
}

TEST(EngineCopy, SourceFailingPartWayLeavesTheOldScreenWhole) {
  // The new screen is read completely before the shown one is emptied, so a
  // caller never meets an empty or half-written screen after a failed read.
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 0\r\n");
  std::string big(20000, 'x');  // several read blocks: the second one fails
  site.WriteScreen("NEW.ANS", big + "\r\n");
  std::string dest = site.Display() + "/SHOWN.ANS";
  WriteFile(dest, "old screen\r\n");
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "SHOWN.ANS", {"NEW.ANS"})}));
  ProcessResult run = site.Run(1, {{"KALIVEN_TEST_FAIL", "Read@NEW.ANS#2"}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(LinesOf(site.Log()), Contains(StartsWith("!  FILE ERROR - Cancelling copy of "))) << run.output;
  EXPECT_EQ(ReadFile(dest), "old screen\r\n");
}

}  // namespace
}  // namespace kaliven::test

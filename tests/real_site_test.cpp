// The engine on a real Linux site: an ordinary user's permissions, long
// folder names, devices and pipes where files belong, runs stopped by a
// signal, symbolic links, cron, and damaged database headers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/engine_site.h"

namespace kaliven::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Names of the 8-hex-digit temporary files (and the rewrite's ".kaliven-"
// files) in a folder.
std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool hex = name.size() == 8 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    if (hex || name.rfind(".kaliven-", 0) == 0) names.push_back(name);
  }
  return names;
}

// A site the user "nobody" may work in (the database files as given).
#define REQUIRE_ORDINARY_USER(identity)                  \
  std::string skipReason;                                \
  std::optional<ChildIdentity> identity = OrdinaryUser(skipReason); \
  if (!identity) GTEST_SKIP() << skipReason

// ---- Permissions ------------------------------------------------------------

TEST(RealSite, StartDirectoryWithoutWritePermissionIsNamedAsSuch) {
  REQUIRE_ORDINARY_USER(nobody);
  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  OpenToEveryone(site.folder());
  chmod(site.path().c_str(), 0755);  // root's folder: nobody may read, not write
  ProcessResult run = site.Run(1, {}, *nobody);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("No write permission in the start directory."));
  EXPECT_THAT(run.output, HasSubstr("!  No write permission in "));
  EXPECT_THAT(run.output, Not(HasSubstr("Share is required")));
}

TEST(RealSite, DatabaseFileWithoutWritePermissionIsNamedAtOnce) {
  // Each file of the database in turn is root's and closed to others: the
  // run names it and stops, without lock retries and without "Run PRUNDEX".
  REQUIRE_ORDINARY_USER(nobody);
  for (const char* file : {"KALIVEN.DAT", "KALIVEN.IX", "KALIVEN.DIA"}) {
    SCOPED_TRACE(file);
    EngineSite site;
    ASSERT_TRUE(site.WriteDatabase({}));
    OpenToEveryone(site.folder());
    chmod((site / file).c_str(), 0644);
    ProcessResult run = site.Run(1, {}, *nobody);
    EXPECT_EQ(run.exitCode, 30) << run.output;
    const std::vector<std::string> log = LinesOf(site.Log());
    EXPECT_THAT(log, Contains("@  Unable to open file database. Error = 10140"));
    EXPECT_THAT(log, Contains("@  No write permission for " + DosPathOf(site / file)));
    EXPECT_THAT(log, Not(Contains("@  Run PRUNDEX to rebuild the database.")));
    EXPECT_THAT(run.output, Not(HasSubstr("Lock retry")));
    EXPECT_THAT(site.Log(), Not(HasSubstr("10355")));
  }
}

TEST(RealSite, ReadOnlyIndexIsNotCalledADefect) {
  // The read-only attribute holds for root too.
  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  chmod((site / "KALIVEN.IX").c_str(), 0444);
  ProcessResult run = site.Run();
  EXPECT_EQ(run.exitCode, 30) << run.output;
  const std::vector<std::string> log = LinesOf(site.Log());
  EXPECT_THAT(log, Contains("@  No write permission for " + DosPathOf(site / "KALIVEN.IX")));
  EXPECT_THAT(log, Not(Contains(StartsWith("@  Unable to open file database. Error = 10010"))));
  EXPECT_THAT(log, Not(Contains("@  Run PRUNDEX to rebuild the database.")));
}

TEST(RealSite, DestinationTheUserMayNotWriteIsReportedOnceNotAsOpen) {
  REQUIRE_ORDINARY_USER(nobody);
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 2\r\n");
  site.WriteScreen("NEW.ANS", "new\r\n");
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "LOGON.ANS", {"NEW.ANS"})}));
  const std::string dest = site.Display() + "/LOGON.ANS";
  WriteFile(dest, "old\r\n");
  OpenToEveryone(site.folder());
  chmod(dest.c_str(), 0644);  // root's screen
  ProcessResult run = site.Run(1, {}, *nobody);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dest), "old\r\n");
  EXPECT_EQ(CountOf(run.output, "was open."), 0) << run.output;
  EXPECT_EQ(CountOf(run.output, "COPY PASS #"), 0);
  EXPECT_EQ(CountOf(site.Log(), "!  NO WRITE PERMISSION : " + DosPathOf(dest)), 1) << site.Log();
}

// ---- Long folder names ---------------------------------------------------------

// A folder below base whose DOS path (with a trailing backslash when
// withBackslash) is exactly length characters long.
std::string FolderOfDosLength(const std::string& base, size_t length, bool withBackslash) {
  const size_t baseLength = DosPathOf(base).size() + 1;  // and the backslash before the new name
  const size_t wanted = length - (withBackslash ? 1 : 0);
  EXPECT_GT(wanted, baseLength);
  std::string path = base + "/" + std::string(wanted - baseLength, 'L');
  EXPECT_EQ(DosPathOf(path).size(), wanted);
  return path;
}

TEST(RealSite, EveryStartDirectoryThatIsAcceptedWorks) {
  // The start directory with its backslash: up to 68 characters every
  // file name of the system in it (11 characters at most) fits 79. Longer
  // ones are refused up front with the limit and the DRIVE line, never with
  // a misleading store error.
  for (size_t length : {53, 60, 68, 69, 79}) {
    SCOPED_TRACE(length);
    TempDir holder;
    const std::string start = FolderOfDosLength(holder.path(), length, true);
    const std::string sub = start.substr(holder.path().size() + 1);
    EngineSite site(sub);  // below its own temporary folder, same base length
    ASSERT_EQ(DosPathOf(site.path()).size() + 1, length);
    // The screens lie in short folders elsewhere: only the start directory is long.
    fs::create_directories(holder / "display");
    fs::create_directories(holder / "screens");
    WriteFile(holder / "screens/NEW.ANS", "new\r\n");
    SetDefinition set = site.Set(1, "LOGON.ANS", {"NEW.ANS"});
    set.destDir = holder / "display";
    set.sourceDir = holder / "screens";
    if (length <= 68) {
      ASSERT_TRUE(site.WriteDatabase({set}));
    } else {
      WriteFile(site / "KALIVEN.DAT", "");  // no database of ours has a name that long
    }
    ProcessResult run = site.Run();
    if (length <= 68) {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(ReadFile(holder / "display/LOGON.ANS"), "new\r\n") << run.output;
      EXPECT_THAT(LinesOf(site.Log()), Contains(StartsWith("   COPIED ")));
      EXPECT_THAT(TemporaryFilesIn(site.path()), ::testing::IsEmpty());
    } else {
      EXPECT_EQ(run.exitCode, 10) << run.output;
      EXPECT_THAT(run.output, HasSubstr("Start directory longer than 68 characters: add a DRIVE line."));
    }
  }
}

TEST(RealSite, NewScreenInAFolderWithALongNameLeavesNoTemporaryFile) {
  // "C:\...\A.B" of 79 characters: the folder has 75, so an 8-digit name
  // beside the screen would not fit a DOS path.
  for (size_t folderLength : {70, 71, 75}) {
    SCOPED_TRACE(folderLength);
    EngineSite site;
    site.WriteConfig("LOG ON\r\nPASSES 2\r\n");
    site.WriteScreen("NEW.ANS", "new\r\n");
    const std::string display = FolderOfDosLength(site.path(), folderLength, false);
    fs::create_directories(display);
    SetDefinition set = site.Set(1, "A.B", {"NEW.ANS"});
    set.destDir = display;
    ASSERT_TRUE(site.WriteDatabase({set}));
    ProcessResult run = site.Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(display + "/A.B"), "new\r\n") << run.output;
    EXPECT_THAT(TemporaryFilesIn(display), ::testing::IsEmpty());
    EXPECT_EQ(CountOf(run.output, "was open."), 0) << run.output;
  }
}

TEST(RealSite, NameThatDoesNotFitIsReportedAndTheSetPassedOver) {
  // Cut at 79 characters "LOGON.ANS" became "LOGON.AN": a new file was
  // made and the real screen never rotated. The same for a source.
  struct Case {
    size_t destFolder;    // DOS length of the destination folder
    size_t sourceFolder;  // DOS length of the source folder
  };
  for (const Case& c : {Case{70, 40}, Case{40, 72}}) {
    SCOPED_TRACE(c.destFolder);
    EngineSite site;
    const std::string display = FolderOfDosLength(site.path(), c.destFolder, false);
    const std::string screens = FolderOfDosLength(site.path() + "/screens", c.sourceFolder, false);
    fs::create_directories(display);
    fs::create_directories(screens);
    WriteFile(screens + "/NEWS1.ANS", "new\r\n");
    WriteFile(display + "/LOGON.ANS", "old\r\n");
    SetDefinition set = site.Set(7, "LOGON.ANS", {"NEWS1.ANS"});
    set.destDir = display;
    set.sourceDir = screens;
    ASSERT_TRUE(site.WriteDatabase({set}));
    ProcessResult run = site.Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(display + "/LOGON.ANS"), "old\r\n");
    EXPECT_FALSE(FileExists(display + "/LOGON.AN"));
    EXPECT_THAT(LinesOf(site.Log()), Contains("!  SET 7 PASSED OVER : NAME LONGER THAN 79 CHARACTERS"));
    EXPECT_THAT(run.output, HasSubstr("* Set 7 passed over: name longer than 79 characters:"));
  }
}

// ---- Devices and pipes ---------------------------------------------------------------

TEST(RealSite, DevicesAndPipesAreNoScreensAndNothingHangs) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 0\r\n");
  const std::string fifo = site.Screens() + "/PIPE.ANS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::vector<SetDefinition> sets;
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"/dev", "ZERO"}, {"/dev", "URANDOM"}, {site.Screens(), "PIPE.ANS"}};
  for (size_t i = 0; i < sources.size(); ++i) {
    SetDefinition set = site.Set(static_cast<int32_t>(i + 1), "SCREEN" + std::to_string(i) + ".ANS",
                                 {sources[i].second});
    set.sourceDir = sources[i].first;
    sets.push_back(set);
  }
  ASSERT_TRUE(site.WriteDatabase(sets));
  ProcessResult run = site.Start(1)->Wait(30);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const auto& [folder, name] : sources) {
    EXPECT_THAT(run.output, HasSubstr("* " + DosPathOf(folder) + "\\" + name + " does not exist."));
  }
  EXPECT_THAT(run.output, Not(HasSubstr("COPIED ")));
  EXPECT_FALSE(FileExists(site.Display() + "/SCREEN0.ANS"));
}

TEST(RealSite, ConfigurationThatIsAPipeIsNotFound) {
  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  fs::remove(site / "KALIVEN.CFG");
  ASSERT_EQ(mkfifo((site / "KALIVEN.CFG").c_str(), 0644), 0);
  ProcessResult run = site.Start(1)->Wait(30);
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_THAT(run.output, HasSubstr("KALIVEN.CFG was not found."));
}

// ---- Signals -----------------------------------------------------------------------

TEST(RealSite, RunEndedBySignalRemovesItsTemporaryFileAndSaysSo) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    EngineSite site;
    site.WriteConfig("LOG ON\r\nPASSES 100\r\n");
    site.WriteScreen("NEW.ANS", "new\r\n");
    const std::string dest = site.Display() + "/LOGON.ANS";
    WriteFile(dest, "old\r\n");
    ASSERT_TRUE(site.WriteDatabase({site.Set(1, "LOGON.ANS", {"NEW.ANS"})}));
    // A node shows the screen all along, so the run goes from pass to pass,
    // each pause really two seconds long.
    const int shown = open(dest.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(shown, 0);
    auto engine = site.Start(1, {{"KALIVEN_TEST_CLOCK_SHARE", "100"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site.Log().find("   EXTENDED ERROR") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      engine->Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_THAT(TemporaryFilesIn(site.path()), ::testing::SizeIs(1));
    kill(engine->pid(), signalNumber);
    ProcessResult run = engine->Wait(20);
    close(shown);
    EXPECT_EQ(run.exitCode, 128 + signalNumber) << run.output;
    EXPECT_THAT(TemporaryFilesIn(site.path()), ::testing::IsEmpty());
    EXPECT_THAT(LinesOf(site.Log()), Contains("!  KALIVEN ended by signal " + std::to_string(signalNumber)));
    EXPECT_EQ(ReadFile(dest), "old\r\n");
  }
}

// ---- Symbolic links ------------------------------------------------------------------

TEST(RealSite, RewriteWithoutALeaseKeepsASymbolicLinkALink) {
  // nobody does not own the screen, so no lease: the new screen is written
  // beside it and renamed into place, over the link's target.
  REQUIRE_ORDINARY_USER(nobody);
  EngineSite site;
  site.WriteScreen("NEW.ANS", "new\r\n");
  fs::create_directories(site / "shared");
  const std::string target = site / "shared/logon.ans";
  WriteFile(target, "old\r\n");
  const std::string link = site.Display() + "/LOGON.ANS";
  fs::create_symlink("../shared/logon.ans", link);
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "LOGON.ANS", {"NEW.ANS"})}));
  OpenToEveryone(site.folder());
  ProcessResult run = site.Run(1, {}, *nobody);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new\r\n");
  EXPECT_THAT(TemporaryFilesIn(site.Display()), ::testing::IsEmpty());
  EXPECT_THAT(TemporaryFilesIn(site / "shared"), ::testing::IsEmpty());
}

// ---- What is logged ------------------------------------------------------------------

TEST(RealSite, OnlyACopyThatHappenedIsReportedAsCopied) {
  EngineSite site;
  site.WriteScreen("NEW.ANS", "new\r\n");
  ASSERT_TRUE(site.WriteDatabase({site.Set(1, "GONE.ANS", {"MISSING.ANS"}), site.Set(2, "HERE.ANS", {"NEW.ANS"})}));
  ProcessResult run = site.Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("MISSING.ANS does not exist."));
  EXPECT_THAT(run.output, Not(HasSubstr("COPIED " + DosPathOf(site.Screens()) + "\\MISSING.ANS")));
  EXPECT_THAT(run.output, HasSubstr("COPIED " + DosPathOf(site.Screens()) + "\\NEW.ANS"));
  EXPECT_EQ(CountOf(site.Log(), "   COPIED "), 1);
}

TEST(RealSite, UnderCronEveryFailureReachesStandardErrorAndTheLog) {
  struct Case {
    std::string node;
    bool database;
    int exitCode;
    std::string line;  // on standard error and in the node's log
  };
  const std::vector<Case> cases = {
      {"1", false, 90, "!  KALIVEN.DAT was not found. Please run MORVDATA."},
      {"251", true, 20, "!  Invalid NodeId Number 251.  Node number out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineSite site;
    if (c.database) {
      ASSERT_TRUE(site.WriteDatabase({}));
    }
    ProcessOptions options;
    options.workingDirectory = site.path();
    options.setEnv = EngineSite::Environment(0);
    options.setEnv["MORVNODE"] = c.node;
    options.separateErrors = true;
    options.timeoutSeconds = 30;
    ProcessResult run = RunProcess(ProgramPath("kaliven"), {}, options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
    EXPECT_THAT(run.errors, HasSubstr(c.line + "\n"));
    EXPECT_THAT(LinesOf(site.Log(std::stoi(c.node))), Contains(c.line));
  }
}

// ---- Damaged headers -------------------------------------------------------------------

TEST(RealSite, DatabaseWhoseLayoutIsNotOursIsRefusedAndRebuildMendsIt) {
  // One flipped byte: the record length (offset 12 of KALIVEN.DAT, 1525 =
  // F5 05) or key 1's duplicates flag (offset 20 of KALIVEN.IX). Reading
  // records of the damaged length into the 1525-byte record overran it.
  struct Case {
    const char* file;
    long offset;
    char value;
  };
  for (const Case& c : {Case{"KALIVEN.DAT", 13, 0x65}, Case{"KALIVEN.IX", 20, 1}}) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.offset));
    EngineSite site;
    site.WriteScreen("NEW.ANS", "new\r\n");
    ASSERT_TRUE(site.WriteDatabase({site.Set(1, "LOGON.ANS", {"NEW.ANS"}), site.Set(2, "NEWS.ANS", {"NEW.ANS"})}));
    std::string bytes = ReadFile(site / c.file);
    ASSERT_GT(bytes.size(), static_cast<size_t>(c.offset));
    bytes[static_cast<size_t>(c.offset)] = c.value;
    WriteFile(site / c.file, bytes);

    ProcessResult run = site.Run();
    EXPECT_EQ(run.exitCode, 30) << run.output;
    EXPECT_THAT(LinesOf(site.Log()), Contains("@  Run PRUNDEX to rebuild the database.")) << site.Log();
    EXPECT_FALSE(FileExists(site.Display() + "/LOGON.ANS"));

    ProcessOptions options;
    options.workingDirectory = site.path();
    ProcessResult pack = RunProcess(ProgramPath("prundex"), {}, options);
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    run = site.Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(site.Display() + "/LOGON.ANS"), "new\r\n");
  }
}

}  // namespace
}  // namespace kaliven::test

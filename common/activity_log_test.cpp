/*
 * Checks the log writer and its purge on real files in a temporary folder, with a fake clock by
 * default and the console output caught in a string. The fixture sets StartDirectory and
 * NodeNumber so that WriteLog and PurgeLog work on MORVLOG.001 there, and the tests read that file
 * back as a list of lines. Failures are produced in two ways: a forwarding file layer that refuses
 * one step of the purge, and child processes killed after a chosen write. PurgeLog appends lines
 * of its own before it cuts the log, so the expected counts allow for them.
 */
#include "common/activity_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <vector>

#include "common/forwarding_files_testing.h"
#include "common/site_config.h"
#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using platform::Handle;

// Text after the last CR LF comes back with a marker added, so an unfinished line cannot equal an
// expected one. A closing CR LF adds no empty entry: "a\r\n\r\n" gives "a" and "", and an empty
// file gives no lines.
std::vector<std::string> SplitCrLf(const std::string& contents) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(contents.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(contents.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string NumberedLines(int count) {
  std::string contents;
  for (int i = 1; i <= count; ++i) contents += "line " + std::to_string(i) + "\r\n";
  return contents;
}

class ActivityLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // LogFileName joins folder and name without a separator, so the closing backslash is needed.
    // Node 1 gives the 001 that LogPath expects.
    StartDirectory = test::DosPathOf(dir.path()) + "\\";
    NodeNumber = 1;
    Settings = SiteSettings{};
    platform::SetClock(&clock);
    platform::SetHeadlessForTesting(true);
    platform::SetPlainOutputForTesting([this](std::string_view text) { console += text; });
  }
  // The output callback and the clock point into this fixture, so they are unhooked before its
  // members are destroyed.
  void TearDown() override {
    platform::SetPlainOutputForTesting({});
    platform::SetClock(nullptr);
    platform::SetFiles(nullptr);
  }
  std::string LogPath() const { return dir / "MORVLOG.001"; }
  std::vector<std::string> LogLines() const { return SplitCrLf(test::ReadFile(LogPath())); }

  test::TempDir dir;
  platform::FakeClock clock{{1995, 3, 5, 13, 5, 9, 0}};
  std::string console;
};

TEST_F(ActivityLog, NamesDatesAndTimes) {
  // 1234 does not fit three digits and keeps the low three: 1234 % 1000 = 234.
  const std::pair<uint16_t, std::string> nodes[] = {{1, "001"}, {7, "007"}, {0, "000"}, {250, "250"}, {1234, "234"}};
  for (const auto& [node, digits] : nodes) {
    NodeNumber = node;
    EXPECT_EQ(LogFileName(), StartDirectory + "MORVLOG." + digits);
    EXPECT_EQ(PurgeWorkFileName(), StartDirectory + "MORVTEMP" + digits);
  }
  struct Case {
    platform::LocalDateTime when;
    std::string date, time;
  };
  // Hours 0 and 12 both leave 0 when divided by 12 and print as 12; am or pm depends only on the
  // hour being below 12.
  const Case cases[] = {
      {{1995, 3, 5, 13, 5, 9, 0}, "03/05/95", "01:05:09 pm"}, {{2000, 12, 31, 0, 30, 0, 0}, "12/31/00", "12:30:00 am"},
      {{2026, 1, 1, 12, 0, 0, 0}, "01/01/26", "12:00:00 pm"}, {{2026, 1, 1, 0, 0, 1, 0}, "01/01/26", "12:00:01 am"},
      {{2026, 1, 1, 11, 59, 59, 0}, "01/01/26", "11:59:59 am"}, {{2026, 1, 1, 23, 0, 0, 0}, "01/01/26", "11:00:00 pm"},
  };
  for (const Case& c : cases) {
    clock.Set(c.when);
    EXPECT_EQ(LogDate(), c.date);
    EXPECT_EQ(LogTime(), c.time);
  }
}

TEST_F(ActivityLog, CreatesThenAppendsLinesOfAtMost80) {
  EXPECT_FALSE(test::FileExists(LogPath()));
  // The first call finds no file and creates it, the later ones append. An empty text still writes
  // its CR LF.
  WriteLog("first");
  WriteLog(std::string(100, 'x'));
  WriteLog("");
  EXPECT_EQ(test::ReadFile(LogPath()), "first\r\n" + std::string(80, 'x') + "\r\n\r\n");
}

TEST_F(ActivityLog, LostLineDoesNotStopTheCaller) {
  StartDirectory = test::DosPathOf(dir / "missing") + "\\";
  // WriteLog returns no status, so the test can only see that it comes back and creates nothing.
  WriteLog("nowhere to go");  // the folder does not exist: the line is lost
  EXPECT_FALSE(test::FileExists(dir / "missing"));
}

// Each row: lines in the log before the purge, and the lines it holds after.
TEST_F(ActivityLog, PurgeKeepsTheNewestLines) {
  const std::string check = "   Inital log size check for PURGE.";
  // WriteLog cuts at 80 characters, so comparing this line whole needs a StartDirectory of at most
  // 34.
  const std::string purging = "   Purging " + StartDirectory + "MORVLOG.001 down to desired length.";
  struct Case {
    int before;
    std::size_t after;
    bool purged;
  };
  // PurgeLog counts one more than the lines it reads, which allows for the second line it is about
  // to add. With 1997 old lines and the check line it gets 1999, below 2000, and stops at 1998
  // lines. With 1998 it gets 2000 and goes on, though there is nothing to skip.
  const Case cases[] = {{1997, 1998, false}, {1998, 2000, true}, {2499, 2000, true}, {0, 1, false}};
  Settings.PurgeEnabled = true;
  Settings.PurgeLineCount = 2000;
  for (const Case& c : cases) {
    test::WriteFile(LogPath(), NumberedLines(c.before));
    console.clear();
    PurgeLog();
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), c.after) << c.before;
    EXPECT_FALSE(test::FileExists(dir / "MORVTEMP001"));
    EXPECT_NE(console.find("Counting lines in " + StartDirectory + "MORVLOG.001 before PURGE"), std::string::npos);
    // The search is case-sensitive, so the "before PURGE" message of the counting step does not
    // match.
    EXPECT_EQ(console.find("Purging ") != std::string::npos, c.purged) << c.before;
    if (!c.purged) {
      EXPECT_EQ(lines.back(), check);
      continue;
    }
    EXPECT_NE(console.find("Purging " + StartDirectory + "MORVLOG.001 to 2000 lines."), std::string::npos);
    EXPECT_EQ(lines.back(), purging);
    EXPECT_EQ(lines[lines.size() - 2], check);
    // The oldest line kept is the one that makes exactly 2000.
    int firstKept = c.before + 2 - 2000 + 1;
    EXPECT_EQ(lines.front(), "line " + std::to_string(firstKept)) << c.before;
  }
}

TEST_F(ActivityLog, PurgeCutsLongLinesAndReadsOtherLineEnds) {
  // Five old lines and two purge lines make seven, one more than wanted.
  Settings.PurgeLineCount = 6;
  // A 100-character line, and lines ended by CR alone and by LF alone.
  test::WriteFile(LogPath(), "old\r\n" + std::string(100, 'L') + "\r\nmac\runix\nlast\r\n");
  PurgeLog();
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 6u);  // "old" is dropped
  EXPECT_EQ(lines[0], std::string(80, 'L'));
  EXPECT_EQ(lines[1], "mac");
  EXPECT_EQ(lines[2], "unix");
  EXPECT_EQ(lines[3], "last");

  // A count below 1 cannot be met: one line, the newest, is kept.
  Settings.PurgeLineCount = 0;
  // The six lines left grow to eight, and seven are skipped.
  PurgeLog();
  lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "   Purging " + StartDirectory + "MORVLOG.001 down to desired length.");
}

// The real files, failing one chosen step of the purge.
class FailingFiles : public test::ForwardingFiles {
 public:
  // In the order the purge reaches them.
  enum class Step { CreateWork, WriteWork, CommitWork, ReplaceLog };
  explicit FailingFiles(Step step) : step_(step) {}

  uint16_t Create(std::string_view path, Handle& out) override {
    if (step_ == Step::CreateWork && IsWork(path)) return platform::dos::kAccessDenied;
    uint16_t result = Real().Create(path, out);
    // Remembers the work file's handle, because Write and Commit receive no path to tell it from
    // the log.
    if (result == 0 && IsWork(path)) work_ = out;
    return result;
  }
  uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) override {
    if (step_ == Step::WriteWork && handle == work_) {
      // A disk that fills up part-way: half the bytes, then the error.
      Real().Write(handle, buffer, count / 2, written);
      return platform::dos::kDiskFull;
    }
    return Real().Write(handle, buffer, count, written);
  }
  // The failure message is logged after the work file is closed. If the log then got the same
  // handle number, a stale work_ would make that write fail too.
  uint16_t Close(Handle handle) override {
    if (handle == work_) work_ = platform::kNoHandle;  // the number may be reused
    return Real().Close(handle);
  }
  uint16_t Commit(Handle handle) override {
    if (step_ == Step::CommitWork && handle == work_) return platform::dos::kGeneralFailure;
    return Real().Commit(handle);
  }
  uint16_t Replace(std::string_view from, std::string_view to) override {
    // No path check is needed: the purge's rename is the only Replace in the log code.
    if (step_ == Step::ReplaceLog) return platform::dos::kAccessDenied;
    return Real().Replace(from, to);
  }

 private:
  static bool IsWork(std::string_view path) { return path.find("MORVTEMP") != std::string_view::npos; }
  Step step_;
  Handle work_ = platform::kNoHandle;
};

TEST_F(ActivityLog, FailedPurgeLeavesTheLogWhole) {
  // 50 old lines and two purge lines exceed 10, so the purge always gets as far as the work file.
  Settings.PurgeLineCount = 10;
  for (auto step : {FailingFiles::Step::CreateWork, FailingFiles::Step::WriteWork, FailingFiles::Step::CommitWork,
                    FailingFiles::Step::ReplaceLog}) {
    test::WriteFile(LogPath(), NumberedLines(50));
    FailingFiles failing(step);
    {
      test::ScopedFiles installed(failing);
      PurgeLog();
    }
    std::vector<std::string> lines = LogLines();
    // All 50 old lines, the two purge lines and the line that reports the failure.
    ASSERT_EQ(lines.size(), 53u) << static_cast<int>(step);
    EXPECT_EQ(lines[0], "line 1");
    EXPECT_EQ(lines[49], "line 50");
    EXPECT_EQ(lines[52], "!  PURGE of MORVLOG.001 failed; the log is kept whole.");
    EXPECT_FALSE(test::FileExists(dir / "MORVTEMP001")) << static_cast<int>(step);
  }
}

// A purge killed while it writes the work file, or after the work file is
// complete: the log is whole, and the next purge does its work.
TEST_F(ActivityLog, KilledPurgeLeavesTheLogWhole) {
  Settings.PurgeLineCount = 4000;  // the work file takes two writes
  for (int crashAfter : {3, 4}) {  // writes 1 and 2 are the two purge lines of the log
    test::WriteFile(LogPath(), NumberedLines(5000));
    // The crash ends the whole process, so the purge runs in a child and the parent inspects what
    // is left on disk.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      platform::FaultInjectingFiles faults(platform::RealFiles());
      platform::SetFiles(&faults);
      faults.CrashAfterWrite(crashAfter);
      PurgeLog();
      // _exit keeps the child from returning into the test framework and from flushing output
      // buffers copied from the parent.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that exits normally means the crash never fired, and the checks below would prove
    // nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << crashAfter;
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 5002u) << crashAfter;
    EXPECT_EQ(lines[4999], "line 5000");
    // Runs with the killed purge's work file still in place, which must be overwritten and not
    // added to.
    PurgeLog();
    EXPECT_EQ(LogLines().size(), 4000u);
    EXPECT_FALSE(test::FileExists(dir / "MORVTEMP001"));
  }
}

// Several processes append to one log at once: every line arrives once and whole.
TEST_F(ActivityLog, ProcessesAppendingAtOnceLoseAndTearNoLine) {
  platform::SetClock(nullptr);  // the children wait for the lock on the real clock
  constexpr int kProcesses = 6;
  constexpr int kLinesEach = 150;
  // Creates the log before the forks, so the children all open an existing file.
  WriteLog("start");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kLinesEach; ++i) {
        // At most 59 characters, so the cut at 80 never hides a damaged line. Process, number and
        // letter make each line unique.
        WriteLog("process " + std::to_string(p) + " line " + std::to_string(i) + " " + std::string(40, 'a' + p));
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::map<std::string, int> seen;
  for (const std::string& line : LogLines()) ++seen[line];
  // 6 * 150 lines and "start" make 901. A torn or merged line would show up as an extra key.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kLinesEach + 1));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kLinesEach; ++i) {
      std::string line = "process " + std::to_string(p) + " line " + std::to_string(i) + " " + std::string(40, 'a' + p);
      // Looking up a missing line inserts it with 0, so a lost line fails here just as a doubled
      // one does.
      ASSERT_EQ(seen[line], 1) << line;
    }
  }
}

}  // namespace
}  // namespace kaliven

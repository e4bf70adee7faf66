// The resolution of DOS paths: the fast path, the folders a run remembers
// and the paths a unit of work resolves once must all give the answers of
// the rule as written, whatever the folders hold and however they change.
#include "platform/host_resolution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

// The answer as the tests compare it.
std::string Answer(const HostResolution& resolution) {
  if (resolution.error != 0) return "error " + std::to_string(resolution.error);
  return resolution.hostPath + (resolution.exists ? "" : " (missing)");
}

// A site folder on drive D: (so that no folder outside the test, /tmp
// above all, takes part), and the working directory inside it.
class HostResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = HostWorkingDirectory();
    DriveTable table;
    table.Map('D', dir_.path());
    SetDriveTable(table);
    for (const char* folder : {"site", "site/Display", "site/display", "site/Display/sub", "site/screens",
                               "site/UPPER", "site/other"}) {
      Mkdir(folder);
    }
    for (const char* file : {"site/Display/Menu.Ans", "site/Display/abc.ans", "site/Display/ABC.ANS",
                             "site/Display/Abc.ans", "site/display/menu.ans", "site/Display/sub/Deep.ANS",
                             "site/screens/LOGON.ANS", "site/UPPER/lower.txt", "site/other/LOGON.ANS",
                             "site/file.txt"}) {
      test::WriteFile(dir_ / file, file);
    }
    ASSERT_EQ(symlink("Display", (dir_ / "site/link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir_ / "site/dangling").c_str()), 0);
    ASSERT_EQ(chdir((dir_ / "site").c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    SetDriveTable(DriveTable());
  }
  void Mkdir(const std::string& relative) { ASSERT_EQ(mkdir((dir_ / relative).c_str(), 0755), 0) << relative; }

  // Every folder's last change an hour back: listings are kept and
  // remembered folders trusted, which is the state of a site in service.
  void Settle() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (entry.is_directory() && !entry.is_symlink()) SetOld(entry.path().string());
    }
    SetOld(dir_.path());
  }
  static void SetOld(const std::string& folder) {
    timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << folder;
  }

  // Resolves path every way there is and demands the rule's answer.
  void ExpectTheRule(const std::string& path, const std::string& context) {
    const std::string rule = Answer(ResolveDosPathByFullRule(path));
    EXPECT_EQ(Answer(ResolveDosPath(path)), rule) << context << " " << path;
    {
      PathMemoryForRun run;
      EXPECT_EQ(Answer(ResolveDosPath(path)), rule) << context << " first in a run: " << path;
      EXPECT_EQ(Answer(ResolveDosPath(path)), rule) << context << " again in a run: " << path;
      ResolveEachPathOnce once;
      EXPECT_EQ(Answer(ResolveDosPath(path)), rule) << context << " once: " << path;
      EXPECT_EQ(Answer(ResolveDosPath(path)), rule) << context << " once, asked again: " << path;
    }
  }

  std::string saved_;
  test::TempDir dir_;
};

TEST_F(HostResolutionTest, EveryWayGivesTheAnswersOfTheRule) {
  struct Case {
    std::string path;
    std::string expected;  // the rule's answer, relative to the test folder
  };
  const std::string d = dir_.path() + "/";
  const Case cases[] = {
      {"D:\\SITE\\DISPLAY\\MENU.ANS", d + "site/Display/Menu.Ans"},   // folders differing in case: first in byte order
      {"D:\\SITE\\display\\MENU.ANS", d + "site/display/menu.ans"},   // the exact folder first
      {"D:\\site\\Display\\sub\\deep.ans", d + "site/Display/sub/Deep.ANS"},  // only the last component differs
      {"D:\\site\\Display\\SUB\\Deep.ANS", d + "site/Display/sub/Deep.ANS"},  // only a later folder differs
      {"D:\\SITE\\DISPLAY\\aBC.ANS", d + "site/Display/ABC.ANS"},     // a case clash of files
      {"D:\\SITE\\DISPLAY\\abc.ans", d + "site/Display/abc.ans"},
      {"D:\\SITE\\DISPLAY\\New.Ans", d + "site/Display/New.Ans (missing)"},  // a new name keeps its case
      {"D:\\SITE\\DISPLAY", d + "site/Display"},
      {"D:\\SITE\\DISPLAY\\SUB", d + "site/Display/sub"},
      {"D:\\SITE\\LINK\\MENU.ANS", d + "site/link/Menu.Ans"},         // a linked folder is followed
      {"D:\\SITE\\DANGLING", d + "site/dangling (missing)"},          // a dangling link is a name only
      {"D:\\SITE\\dangling", d + "site/dangling (missing)"},
      {"D:\\SITE\\upper\\LOWER.TXT", d + "site/UPPER/lower.txt"},
      {"D:\\SITE\\SCREENS\\LOGON.ANS", d + "site/screens/LOGON.ANS"},
      {"DISPLAY\\MENU.ANS", d + "site/Display/Menu.Ans"},             // relative to the working directory
      {"..\\SITE\\UPPER\\LOWER.TXT", d + "site/UPPER/lower.txt"},
      {"\\SITE\\FILE.TXT", d + "site/file.txt"},
      {"D:\\", dir_.path()},
      {"D:\\SITE\\NOWHERE\\MENU.ANS", "error 3"},
      {"D:\\SITE\\FILE.TXT\\X", "error 3"},                           // a file used as a folder
      {"D:\\SITE\\DANGLING\\X", "error 3"},
      {"Q:\\X", "error 15"},
  };
  for (bool settled : {false, true}) {
    if (settled) Settle();
    for (const Case& c : cases) {
      EXPECT_EQ(Answer(ResolveDosPathByFullRule(c.path)), c.expected) << c.path;
      ExpectTheRule(c.path, settled ? "settled:" : "just made:");
    }
    // The same within one run, where every case has left its folders
    // behind for the others.
    PathMemoryForRun run;
    for (int round = 0; round < 2; ++round) {
      for (const Case& c : cases) EXPECT_EQ(Answer(ResolveDosPath(c.path)), c.expected) << round << " " << c.path;
    }
  }
}

TEST_F(HostResolutionTest, FoldersThatChangeAreSeenAtOnce) {
  // Each change is made while a run remembers the folders it resolved; the
  // next resolution must see it, as the rule does.
  const std::string logon = "D:\\SITE\\SCREENS\\LOGON.ANS";
  const std::string deep = "D:\\SITE\\DISPLAY\\SUB\\DEEP.ANS";
  const std::string folder = "D:\\SITE\\SCREENS";
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::string site = dir_ / "site";
  const Change changes[] = {
      {"folder renamed, another made with another case",
       [&] {
         ASSERT_EQ(rename((site + "/screens").c_str(), (site + "/screens.old").c_str()), 0);
         Mkdir("site/Screens");
         test::WriteFile(site + "/Screens/LOGON.ANS", "new");
       }},
      {"a folder of the exact name appears", [&] { Mkdir("site/SCREENS"); }},
      {"the exact folder goes again", [&] { ASSERT_EQ(rmdir((site + "/SCREENS").c_str()), 0); }},
      {"folder replaced by a link to another",
       [&] {
         std::filesystem::remove_all(site + "/Screens");
         ASSERT_EQ(symlink("other", (site + "/Screens").c_str()), 0);
       }},
      {"a sibling earlier in byte order", [&] { Mkdir("site/DISPlay"); }},
      {"a deeper folder renamed", [&] {
         ASSERT_EQ(rename((site + "/Display/sub").c_str(), (site + "/Display/Sub2").c_str()), 0);
       }},
      {"it comes back under another case", [&] {
         ASSERT_EQ(rename((site + "/Display/Sub2").c_str(), (site + "/Display/SUB").c_str()), 0);
       }},
      {"the file becomes a folder", [&] {
         ASSERT_EQ(unlink((site + "/other/LOGON.ANS").c_str()), 0);
         Mkdir("site/other/LOGON.ANS");
       }},
  };
  Settle();
  PathMemoryForRun run;
  for (const std::string& path : {logon, deep, folder}) ExpectTheRule(path, "before");
  for (const Change& change : changes) {
    change.make();
    for (const std::string& path : {logon, deep, folder}) {
      EXPECT_EQ(Answer(ResolveDosPath(path)), Answer(ResolveDosPathByFullRule(path))) << change.what << ": " << path;
    }
    Settle();  // and once the folders have settled again
    for (const std::string& path : {logon, deep, folder}) ExpectTheRule(path, change.what);
  }
}

TEST_F(HostResolutionTest, AFolderRenamedBetweenTwoRunsIsFoundUnderItsNewName) {
  const std::string path = "D:\\SITE\\SCREENS\\LOGON.ANS";
  Settle();
  {
    PathMemoryForRun run;
    EXPECT_EQ(Answer(ResolveDosPath(path)), dir_.path() + "/site/screens/LOGON.ANS");
  }
  ASSERT_EQ(rename((dir_ / "site/screens").c_str(), (dir_ / "site/Old").c_str()), 0);
  ASSERT_EQ(rename((dir_ / "site/other").c_str(), (dir_ / "site/Screens").c_str()), 0);
  Settle();
  PathMemoryForRun run;
  EXPECT_EQ(Answer(ResolveDosPath(path)), dir_.path() + "/site/Screens/LOGON.ANS");
  ExpectTheRule(path, "second run");
}

TEST_F(HostResolutionTest, AFolderWhoseTimeWasSetBackIsReadAgain) {
  // rsync -t and tar put a folder's modification time back after filling
  // it; a listing kept under the old time must not hide the new screen.
  const std::string screens = dir_ / "site/screens";
  Settle();
  struct stat settled{};
  ASSERT_EQ(stat(screens.c_str(), &settled), 0);
  PathMemoryForRun run;
  EXPECT_EQ(Answer(ResolveDosPath("D:\\SITE\\SCREENS\\MENU.ANS")), screens + "/MENU.ANS (missing)");
  test::WriteFile(screens + "/menu.ans", "new screen");
  timespec times[2] = {{0, UTIME_OMIT}, settled.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, screens.c_str(), times, 0), 0);
  EXPECT_EQ(Answer(ResolveDosPath("D:\\SITE\\SCREENS\\MENU.ANS")), screens + "/menu.ans");
}

TEST_F(HostResolutionTest, WithinOneUnitThisProcessesOwnChangesAreSeen) {
  // A file this process creates, renames or deletes while a unit of work
  // keeps its answers must not be reported as it was before.
  const std::string path = "D:\\SITE\\SCREENS\\NEW.ANS";
  ResolveEachPathOnce once;
  EXPECT_FALSE(ResolveDosPath(path).exists);
  Handle handle = kNoHandle;
  ASSERT_EQ(Files().Create(path, handle), dos::kOk);
  Files().Close(handle);
  EXPECT_TRUE(ResolveDosPath(path).exists);
  ASSERT_EQ(Files().Rename(path, "D:\\SITE\\SCREENS\\MOVED.ANS"), dos::kOk);
  EXPECT_FALSE(ResolveDosPath(path).exists);
  EXPECT_TRUE(ResolveDosPath("D:\\SITE\\SCREENS\\MOVED.ANS").exists);
  ASSERT_EQ(Files().Delete("D:\\SITE\\SCREENS\\MOVED.ANS"), dos::kOk);
  EXPECT_FALSE(ResolveDosPath("D:\\SITE\\SCREENS\\MOVED.ANS").exists);
}

}  // namespace
}  // namespace kaliven::platform

// The drive table, the current directory in DOS form and the resolution of
// DOS paths to host paths, on real folders.
#include "platform/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/host_resolution.h"
#include "platform/posix_files.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

// Restores the working directory and the default drive table.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = HostWorkingDirectory(); }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    SetDriveTable(DriveTable());
  }
  std::string Mkdir(const std::string& relative) {
    std::string path = dir_ / relative;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    return path;
  }
  std::string saved_;
  test::TempDir dir_;
};

TEST_F(DrivesTest, DriveLinesOfTheConfiguration) {
  DriveTable table = DriveTableFromConfig(
      "LOG ON\r\n"
      "DRIVE D: /home/bbs/dosd\r\n"
      "  drive e: /srv/bbs/ \r\n"
      "DRIVE F /nowhere\r\n"          // no colon
      "DRIVE G: relative/path\r\n"    // not absolute
      "DRIVEH: /x\r\n"                // no separator after the keyword
      "DRIVE C: /srv\n"               // C: moved
      "PASSES 3\r\n");
  struct Case {
    char letter;
    const char* root;  // nullptr: not a drive
  };
  const Case cases[] = {{'D', "/home/bbs/dosd"}, {'e', "/srv/bbs"}, {'F', nullptr},
                        {'G', nullptr},          {'H', nullptr},    {'C', "/srv"}};
  for (const Case& c : cases) {
    std::optional<std::string> root = table.HostRoot(c.letter);
    if (c.root) {
      EXPECT_EQ(root.value_or("?"), c.root) << c.letter;
    } else {
      EXPECT_FALSE(root.has_value()) << c.letter;
    }
  }
  // Longest prefix wins: /srv/bbs/x is on E:, /srv/other on C:.
  SetDriveTable(table);
  EXPECT_EQ(DosPathOfHost("/srv/bbs/display/menu.ans").value_or("?"), "E:\\DISPLAY\\MENU.ANS");
  EXPECT_EQ(DosPathOfHost("/srv/other").value_or("?"), "C:\\OTHER");
  EXPECT_EQ(DosPathOfHost("/srv").value_or("?"), "C:\\");
  EXPECT_FALSE(DosPathOfHost("/etc/passwd").has_value());  // C: is no longer /
  EXPECT_FALSE(DosPathOfHost("/srv/my files").has_value());
}

TEST_F(DrivesTest, ConfigurationInTheWorkingDirectoryMapsALetterAndTheCurrentDirectory) {
  std::string dosd = Mkdir("dosd");
  Mkdir("dosd/Bbs");
  test::WriteFile(dir_ / "dosd/Bbs/kaliven.cfg", "DRIVE D: " + dosd + "\r\nPASSES 2\r\n");
  ASSERT_EQ(chdir((dosd + "/Bbs").c_str()), 0);
  LoadDriveTableFromWorkingDirectory();
  EXPECT_TRUE(IsDrive('D'));
  EXPECT_TRUE(IsDrive('c'));
  EXPECT_FALSE(IsDrive('E'));
  EXPECT_EQ(CurrentDosDirectory(), "D:\\BBS");
  EXPECT_TRUE(CurrentDosDirectoryFits());
  // Relative names are found in the working directory, in any case.
  EXPECT_TRUE(FileExists("KALIVEN.CFG"));
  EXPECT_TRUE(FileExists("D:\\BBS\\KALIVEN.CFG"));
  EXPECT_TRUE(DirectoryExists("D:\\"));
  EXPECT_TRUE(DirectoryExists(".."));
  EXPECT_FALSE(FileExists("D:\\BBS"));          // a directory is no file
  EXPECT_FALSE(DirectoryExists("KALIVEN.CFG"));
  // ".." never climbs out of the drive's folder.
  EXPECT_EQ(HostPathOf("D:\\..\\..\\..\\BBS\\KALIVEN.CFG").value_or("?"), dosd + "/Bbs/kaliven.cfg");
  ASSERT_EQ(chdir(dosd.c_str()), 0);
  EXPECT_EQ(CurrentDosDirectory(), "D:\\");
}

TEST_F(DrivesTest, StartDirectoryTooLongForDosIsDetectedAndADriveLineHelps) {
  std::string deep = dir_.path();
  while (test::DosPathOf(deep).size() <= kMaxDosPathLength) {
    deep += "/averylongdirectoryname";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  SetDriveTable(DriveTable());
  EXPECT_GT(CurrentDosDirectory().size(), kMaxDosPathLength);
  EXPECT_FALSE(CurrentDosDirectoryFits());
  DriveTable table;
  table.Map('E', deep);
  SetDriveTable(table);
  EXPECT_EQ(CurrentDosDirectory(), "E:\\");
  EXPECT_TRUE(CurrentDosDirectoryFits());
  // A folder with a blank has no DOS form at all.
  std::string blank = Mkdir("with blank");
  ASSERT_EQ(chdir(blank.c_str()), 0);
  EXPECT_EQ(CurrentDosDirectory(), "");
  EXPECT_FALSE(CurrentDosDirectoryFits());
  EXPECT_EQ(ResolveDosPath("RELATIVE.TXT").error, dos::kPathNotFound);
}

TEST_F(DrivesTest, CaseInsensitiveResolutionBothWaysAndTheCaseClash) {
  Mkdir("Display");
  Mkdir("mysticbbs.data");
  test::WriteFile(dir_ / "Display/Menu.Ans", "menu");
  test::WriteFile(dir_ / "Display/abc.ans", "lower");
  test::WriteFile(dir_ / "Display/ABC.ANS", "upper");
  test::WriteFile(dir_ / "Display/Abc.ans", "mixed");
  test::WriteFile(dir_ / "mysticbbs.data/LOGON.ANS", "long folder");
  const std::string base = test::DosPathOf(dir_.path());
  struct Case {
    std::string dos;
    std::string host;  // relative to the folder; "" when it cannot resolve
  };
  const Case cases[] = {
      {base + "\\DISPLAY\\MENU.ANS", "Display/Menu.Ans"},
      {base + "/display/menu.ans", "Display/Menu.Ans"},
      {base + "\\DISPLAY\\aBC.ANS", "Display/ABC.ANS"},  // several match: first in byte order
      {base + "\\DISPLAY\\abc.ans", "Display/abc.ans"},  // the exact name first
      {base + "\\DISPLAY\\New.Ans", "Display/New.Ans"},  // a new file keeps the name as given
      {base + "\\MYSTICBBS.DATA\\LOGON.ANS", "mysticbbs.data/LOGON.ANS"},
      {base + "\\NOWHERE\\MENU.ANS", ""},
      {base + "\\DISPLAY\\MENU.ANS\\X", ""},  // a file used as a directory
  };
  for (const Case& c : cases) {
    std::optional<std::string> host = HostPathOf(c.dos);
    if (c.host.empty()) {
      EXPECT_FALSE(host.has_value()) << c.dos;
      EXPECT_EQ(ResolveDosPath(c.dos).error, dos::kPathNotFound) << c.dos;
    } else {
      EXPECT_EQ(host.value_or("?"), dir_ / c.host) << c.dos;
    }
  }
  EXPECT_EQ(DosPathOfHost(dir_ / "Display/Menu.Ans").value_or("?"), base + "\\DISPLAY\\MENU.ANS");
  EXPECT_EQ(DosPathOfHost(dir_ / "Display/../mysticbbs.data").value_or("?"), base + "\\MYSTICBBS.DATA");
  // The file services see the same: the long folder is usable in a path.
  Handle h = kNoHandle;
  ASSERT_EQ(RealFiles().Open(base + "\\MYSTICBBS.DATA\\logon.ans", Access::Read, Sharing::DenyNone, h), dos::kOk);
  char buffer[32];
  uint32_t got = 0;
  RealFiles().Read(h, buffer, sizeof buffer, got);
  EXPECT_EQ(std::string(buffer, got), "long folder");
  RealFiles().Close(h);
}

TEST_F(DrivesTest, KeptFolderListingsFollowChangesToTheFolder) {
  // Listings of settled folders are kept between lookups; an entry added or
  // removed afterwards must still decide the next lookup.
  Mkdir("screens");
  const std::string base = test::DosPathOf(dir_.path());
  auto settle = [&] {  // the folder's last change lies well in the past
    timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.path().c_str(), old, 0), 0);
  };
  settle();
  EXPECT_EQ(HostPathOf(base + "\\SCREENS").value_or("?"), dir_ / "screens");
  Mkdir("Screens");  // first in byte order from now on
  EXPECT_EQ(HostPathOf(base + "\\SCREENS").value_or("?"), dir_ / "Screens");
  settle();
  EXPECT_EQ(HostPathOf(base + "\\SCREENS").value_or("?"), dir_ / "Screens");
  ASSERT_EQ(rmdir((dir_ / "Screens").c_str()), 0);
  EXPECT_EQ(HostPathOf(base + "\\SCREENS").value_or("?"), dir_ / "screens");
}

}  // namespace
}  // namespace kaliven::platform

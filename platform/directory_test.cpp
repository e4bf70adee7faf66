/*
 * Checks folder listing, drive readiness, kernel-folder marking and DOS wildcards against real
 * files. The listing tests build a temporary folder with set names and modes, turn its host path
 * into a DOS path and compare what ListDirectory puts into entries. The same vector is handed to
 * call after call, so the expectations also require that each successful listing replaces the
 * previous one.
 */
#include "platform/directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

// Files must have the 8.3 shape to be listed: longername.ans has ten characters before its dot,
// screen.ansi four after it, a.b.c two dots, and .hidden nothing before its dot. Folders only need
// a usable component, so mysticbbs.data and .git stay while "with blank" goes.
TEST(Directory, ListsWhatARecordCanHoldAndEveryUsableFolder) {
  test::TempDir dir;
  for (const char* name : {"WELCOME.ANS", "menu.ans", "MENU.ANS", "Logoff.Bbs", "README", "longername.ans",
                           "screen.ansi", "my file.ans", "a.b.c", ".hidden"}) {
    test::WriteFile(dir / name, "x");
  }
  for (const char* name : {"mysticbbs.data", "Display", "with blank", ".git"}) mkdir((dir / name).c_str(), 0755);
  chmod((dir / "README").c_str(), 0444);

  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(test::DosPathOf(dir.path()), entries), dos::kOk);
  std::vector<std::string> listed;
  // Name, host spelling and attribute sum are joined into one string, so a single comparison also
  // checks the order. The sums add DOS bits: 18 is 16 for a directory plus 2 for hidden, 33 is 32
  // for archive plus 1 for read-only.
  for (const DirectoryEntry& e : entries) listed.push_back(e.dosName + "=" + e.hostName + "/" + std::to_string(e.attributes));
  const std::vector<std::string> expected = {
      ".GIT=.git/18",                 // directory, hidden
      "DISPLAY=Display/16",
      "LOGOFF.BBS=Logoff.Bbs/32",
      "MENU.ANS=MENU.ANS/32",         // of the case clash, the one DOS paths reach
      "MYSTICBBS.DATA=mysticbbs.data/16",
      "README=README/33",             // read-only
      "WELCOME.ANS=WELCOME.ANS/32",
  };
  EXPECT_EQ(listed, expected);

  ASSERT_EQ(ListDirectory(test::DosPathOf(dir.path()), entries, "*.ANS"), dos::kOk);
  listed.clear();
  for (const DirectoryEntry& e : entries) listed.push_back(e.dosName);
  // The pattern filters files only. LOGOFF.BBS and README drop out, while the three folders stay
  // although none of them ends in .ANS.
  EXPECT_EQ(listed, (std::vector<std::string>{".GIT", "DISPLAY", "MENU.ANS", "MYSTICBBS.DATA", "WELCOME.ANS"}));
  EXPECT_EQ(ListDirectory(test::DosPathOf(dir / "nowhere"), entries), dos::kPathNotFound);
  EXPECT_TRUE(DriveReady('C'));
  EXPECT_FALSE(DriveReady('Q'));
}

TEST(Directory, MarksTheKernelFoldersAndLinksIntoThem) {
  const struct {
    const char* hostPath;
    bool kernel;
  } cases[] = {
      {"/proc", true},   {"/proc/1/fd", true}, {"/sys", true},      {"/sys/class", true}, {"/dev", true},
      {"/dev/shm", true}, {"/process", false}, {"/devices", false}, {"/srv/bbs", false},  {"/", false},
  };
  // The match is by whole components: /proc/1/fd lies below /proc, but /process merely starts with
  // the same letters.
  for (const auto& c : cases) EXPECT_EQ(IsKernelFolder(c.hostPath), c.kernel) << c.hostPath;

  test::TempDir dir;
  mkdir((dir / "DISPLAY").c_str(), 0755);
  ASSERT_EQ(symlink("/proc", (dir / "PROCLINK").c_str()), 0);
  // BACK leads to the temporary folder itself, so a link as such must not be marked; PROCLINK is
  // marked for where it leads.
  ASSERT_EQ(symlink(dir.path().c_str(), (dir / "BACK").c_str()), 0);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(test::DosPathOf(dir.path()), entries), dos::kOk);
  std::vector<std::string> kernel;
  for (const DirectoryEntry& e : entries) {
    if (e.kernelFolder) kernel.push_back(e.dosName);
  }
  EXPECT_EQ(kernel, std::vector<std::string>{"PROCLINK"});

  // The host's own: C: is "/" by default.
  ASSERT_EQ(ListDirectory("C:\\", entries), dos::kOk);
  // Only entries that are present are judged, so a host without one of the three folders still
  // passes.
  for (const DirectoryEntry& e : entries) {
    const bool expected = e.dosName == "PROC" || e.dosName == "SYS" || e.dosName == "DEV";
    EXPECT_EQ(e.kernelFolder, expected) << e.dosName;
  }
}

TEST(Directory, UnreadableFilesAreSystemFilesAndAnUnreadableFolderIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop root's reads";
  test::TempDir dir;
  test::WriteFile(dir / "SECRET.ANS", "x");
  test::WriteFile(dir / "OPEN.ANS", "x");
  // Mode 0200 allows writing but no reading, which must show as the system attribute on top of
  // archive.
  chmod((dir / "SECRET.ANS").c_str(), 0200);
  mkdir((dir / "LOCKED").c_str(), 0000);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(test::DosPathOf(dir.path()), entries), dos::kOk);
  for (const DirectoryEntry& e : entries) {
    if (e.dosName == "SECRET.ANS") {
      EXPECT_EQ(e.attributes, kAttrArchive | kAttrSystem);
    } else if (e.dosName == "OPEN.ANS") {
      EXPECT_EQ(e.attributes, kAttrArchive);
    }
  }
  EXPECT_EQ(ListDirectory(test::DosPathOf(dir / "LOCKED"), entries), dos::kAccessDenied);
  // A recursive removal has to open the folder, which mode 0000 would refuse.
  chmod((dir / "LOCKED").c_str(), 0755);
}

TEST(Directory, DosWildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"WELCOME.ANS", "*.*", true},   {"README", "*.*", true},      {"WELCOME.ANS", "*.ans", true},
      {"WELCOME.BBS", "*.ANS", false}, {"MENU.ANS", "????.ANS", true}, {"MEN.ANS", "????.ANS", true},
      {"MENUS.ANS", "????.ANS", false}, {"WELCOME.ANS", "WEL*.A?S", true}, {"README", "*", true},
      {"README.TXT", "*", false},     {"README", "*.", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

}  // namespace
}  // namespace kaliven::platform

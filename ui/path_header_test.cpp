/*
 * Checks the shortened paths and the folder notices against exact texts, with lengths chosen on
 * both sides of each limit: 23 and 24 characters for a path that just fits or just does not, and 6
 * and 5 for the smallest room that still takes the drive and the dots.
 */
#include "ui/path_header.h"

#include <gtest/gtest.h>

namespace kaliven::ui {
namespace {

TEST(PathHeader, ShortensToDriveEllipsisAndTail) {
  struct Case {
    const char* path;
    int length;
    const char* shown;
  } cases[] = {
      {"C:\\", 23, "C:\\"},
      {"C:\\SRV\\BBS\\SCREENS", 23, "C:\\SRV\\BBS\\SCREENS"},
      {"C:\\SRV\\BBS\\SCREENS\\ABCD", 23, "C:\\SRV\\BBS\\SCREENS\\ABCD"},  // exactly 23
      {"C:\\SRV\\BBS\\SCREENS\\ABCDE", 23, "C:...\\BBS\\SCREENS\\ABCDE"},  // 24: drive, "...", last 18
      {"D:\\MYSTICBBS.DATA\\THEMES\\DEFAULT\\TEXT", 23, "D:...HEMES\\DEFAULT\\TEXT"},
      {"C:\\A\\B", 6, "C:\\A\\B"},
      {"C:\\AB\\CD", 6, "C:...D"},
      {"C:\\AB\\CD", 5, "AB\\CD"},  // no room for the drive and "...": the end of the path
      {"C:\\AB\\CD", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = ShortenPath(c.path, c.length);
    EXPECT_EQ(shown, c.shown) << c.path << " in " << c.length;
    // Checked apart from the expected text, so a table entry that is itself too long fails as
    // well.
    EXPECT_LE(static_cast<int>(shown.size()), c.length);
  }
  EXPECT_EQ(ShortenPath("D:\\MYSTICBBS.DATA\\THEMES\\DEFAULT\\TEXT", 23).size(), 23u);
}

TEST(PathHeader, FolderNoticeNamesFolderAndReasonWithinItsRoom) {
  EXPECT_EQ(FolderErrorText("C:\\SRV\\BBS\\GONE", 3), "Cannot read C:\\SRV\\BBS\\GONE: path not found");
  EXPECT_EQ(FolderErrorText("C:\\SRV\\SECRET", 5), "Cannot read C:\\SRV\\SECRET: access denied");
  EXPECT_EQ(FolderErrorText("Q:\\", 15), "Cannot read Q:\\: invalid drive");
  EXPECT_EQ(FolderErrorText("C:\\NET", 21), "Cannot read C:\\NET: drive not ready");
  // 31 has no text of its own in ReasonText, so this covers the default branch.
  EXPECT_EQ(FolderErrorText("C:\\X", 31), "Cannot read C:\\X: DOS error 31");
  // The folder has 3 + 70 + 8 = 81 characters and gets 33: "C:...", then its last 28, which are 20
  // of the A's and "\SCREENS".
  const std::string longFolder = "C:\\" + std::string(70, 'A') + "\\SCREENS";
  const std::string text = FolderErrorText(longFolder, 5);
  EXPECT_EQ(text.size(), 60u);
  EXPECT_EQ(text, "Cannot read C:..." + std::string(20, 'A') + "\\SCREENS: access denied");
}

}  // namespace
}  // namespace kaliven::ui

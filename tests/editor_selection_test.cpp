// Screen selection in the editor, in a real terminal: the drive prompt over
// the drive table, marks in the directory list (more than 100 of them), the
// folder of the last selection, previews of a colour-code screen and of a
// real ANSI screen on the cells, and removal with compaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/editor_session.h"

namespace kaliven::test {
namespace {

constexpr int ScreenRow(int interiorRow) { return interiorRow + 5; }

// From Destination Screen Name to Screens To Rotate, then F2 and a drive.
void OpenDirectoryList(EditorSession& editor, const char* drive, const std::string& header) {
  editor.Keys({"F2"});
  ASSERT_TRUE(editor.ShowsAnywhere(" Enter drive to read files from : "));
  editor.Type(drive);
  ASSERT_TRUE(editor.ShowsAnywhere(header)) << editor.Screen().Dump();
}

TEST(EditorSelection, MarksTheLastFolderAndRemoval) {
  EditorSite site;
  for (const char* name : {"A1.ANS", "B2.ANS", "C3.ANS", "D4.ANS", "E5.ANS"}) site.WriteScreen(name, "screen\r\n");
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  editor.Keys({"Tab", "Tab"});

  // A key that names no drive is passed over: Q is not in the drive table.
  editor.Keys({"F2"});
  ASSERT_TRUE(editor.ShowsAnywhere(" Enter drive to read files from : "));
  editor.Type("q");
  EXPECT_TRUE(editor.ShowsAnywhere(" Enter drive to read files from : ")) << "asked again";
  editor.Type("d");  // from the DRIVE line of KALIVEN.CFG
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\ ")) << "a first selection starts at the drive's root";
  EXPECT_TRUE(editor.Shows(25, 1, "F10-Preview SPACE-Mark File ENTER-Done/Select Directory PgUp/PgDn-More ESC-EXIT"));
  editor.Type("s");
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS "));
  // Three of the five, marked out of order; they are stored in list order.
  for (const char* letter : {"e", "a", "c"}) {
    editor.Type(letter);
    editor.Keys({"Space"});
  }
  EXPECT_TRUE(editor.ShowsAnywhere("* A1.ANS"));
  EXPECT_TRUE(editor.ShowsAnywhere("  B2.ANS")) << "unmarked";
  EXPECT_TRUE(editor.ShowsAnywhere("* C3.ANS"));
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.Ready());
  EXPECT_EQ(editor.Field(5, 25, 12), "3 SELECTED  ");

  // The same drive again opens the folder of the last selection; Enter on
  // a file without a mark, and Esc, keep the list as it was.
  OpenDirectoryList(editor, "d", " D:\\SCREENS ");
  editor.Keys({"End", "Enter"});
  ASSERT_TRUE(editor.Ready());
  EXPECT_EQ(editor.Field(5, 25, 12), "3 SELECTED  ");
  // Another drive starts at its root.
  OpenDirectoryList(editor, "c", " C:\\ ");
  editor.Keys({"Escape"});
  ASSERT_TRUE(editor.Ready());
  EXPECT_EQ(editor.Field(5, 25, 12), "3 SELECTED  ");

  // F4: remove the 2nd of the three (C3.ANS); the list closes up.
  editor.Keys({"F4"});
  ASSERT_TRUE(editor.ShowsAnywhere(" SCREENS "));
  EXPECT_TRUE(editor.Shows(25, 1, "<SPACE> - Select Files To Remove  <ENTER> - Remove Files  <ESC> EXIT"));
  editor.Keys({"Right", "Space", "Enter"});
  ASSERT_TRUE(editor.Gone(" <ESC> - Exit "));
  EXPECT_TRUE(editor.Shows(ScreenRow(5), 29, "2 SELECTED"));
  // Store it, and look at the list the database holds.
  editor.Keys({"BTab", "BTab"});
  editor.Type("LOGON.ANS");
  editor.Keys({"Tab"});
  editor.Type("D:\\DISPLAY");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("LOGON.ANS was added to the Database."));
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 2"));
  std::vector<RotationSet> sets = LiveSets(site);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].ScreenCount, 2);
  EXPECT_EQ(sets[0].Screens[0].Text(), "A1.ANS");
  EXPECT_EQ(sets[0].Screens[1].Text(), "E5.ANS");
  EXPECT_EQ(sets[0].ScreenSummary.Text(), "2 SELECTED");
  EXPECT_EQ(sets[0].SourceDir.Text(), "D:\\SCREENS");

  // F4 with no screens on the fresh set.
  editor.Keys({"F4"});
  EXPECT_TRUE(editor.ShowsAnywhere("You have no screens selected to remove."));
  EXPECT_TRUE(editor.Gone(" NO SCREENS SELECTED ")) << "a timed notice";
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorSelection, MoreThanOneHundredMarksKeepTheFirstHundred) {
  EditorSite site;
  std::filesystem::create_directories(site / "many");
  for (int i = 1; i <= 120; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d.ANS", i);
    WriteFile(site / "many" + "/" + name, "screen\r\n");
  }
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  editor.Keys({"Tab", "Tab"});
  OpenDirectoryList(editor, "d", " D:\\ ");
  editor.Type("m");
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\MANY "));
  editor.Keys({"Down"});  // past ".."
  std::vector<std::string> keys;
  for (int i = 0; i < 120; ++i) {
    keys.push_back("Space");
    keys.push_back("Down");
  }
  editor.tmux().KeysAtOnce(keys);
  ASSERT_TRUE(editor.ShowsAnywhere("* S120.ANS")) << editor.Screen().Dump();
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.Ready());
  EXPECT_TRUE(editor.Shows(ScreenRow(5), 29, "100 SELECTED"));
  // F4 shows the hundred names in columns of 14.
  editor.Keys({"F4"});
  ASSERT_TRUE(editor.ShowsAnywhere("S001.ANS      S002.ANS      S003.ANS"));
  editor.Keys({"Escape"});
  ASSERT_TRUE(editor.Gone(" <ESC> - Exit "));
  EXPECT_TRUE(editor.Shows(ScreenRow(5), 29, "100 SELECTED")) << "nothing marked, nothing removed";
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorSelection, PreviewOfAColourCodeScreenAndOfARealAnsiScreen) {
  EditorSite site;
  site.WriteScreen("NEWS.BBS", "@0E@HELLO@1F@ WORLD @USER@\r\n@9C@BLINK\r\n");
  if (std::string(KALIVEN_ANSI_SCREENS).empty()) GTEST_SKIP() << "the real ANSI screens are not on this machine";
  // A real screen from a public art collection, copied into the site only.
  std::filesystem::copy_file(std::string(KALIVEN_ANSI_SCREENS) + "/MSDOS.ANS", site.Screens() + "/MSDOS.ANS");
  // A screen that cannot be opened: a named pipe where a screen should be
  // (an unreadable file would do for an ordinary user, not for root).
  ASSERT_EQ(mkfifo((site.Screens() + "/PIPE.ANS").c_str(), 0644), 0);
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  editor.Keys({"Tab", "Tab"});
  OpenDirectoryList(editor, "d", " D:\\ ");
  editor.Type("s");
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS "));

  editor.Type("n");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere(" PRESS ANY KEY TO CONTINUE "));
  PaneScreen screen = editor.Screen();
  EXPECT_EQ(screen.Text(1, 1, 18), "HELLO WORLD @USER@");
  EXPECT_EQ(screen.At(1, 1).attr, 0x0E) << "yellow on black";
  EXPECT_EQ(screen.At(1, 6).attr, 0x1F) << "white on blue";
  EXPECT_EQ(screen.Text(2, 1, 5), "BLINK");
  EXPECT_EQ(screen.At(2, 1).attr, 0x9C) << "blinking light red on blue";
  editor.Keys({"Space"});
  // Background and banner come back before the list does.
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS "));
  EXPECT_EQ(editor.Screen().Text(2, 36, 9), "MORV DATA");

  editor.Type("m");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere(" PRESS ANY KEY TO CONTINUE "));
  screen = editor.Screen();
  EXPECT_EQ(screen.Text(2, 1, 32), platform::Cp437ToUtf8("\xBA   AMIBIOS System Configuration")) << screen.Dump();
  EXPECT_EQ(screen.Text(11, 1, 19), "128 KB CACHE MEMORY");
  EXPECT_EQ(screen.At(11, 1).attr, 0x07);
  editor.Keys({"Space"});
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS "));

  // A screen that cannot be opened: a notice through the error hook, and
  // back to the list.
  editor.Type("p");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("Cannot open PIPE.ANS")) << editor.Screen().Dump();
  EXPECT_TRUE(editor.ShowsAnywhere(" ERROR #"));
  ASSERT_TRUE(editor.Dismiss(" ERROR #"));
  EXPECT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS "));
  editor.Keys({"Escape"});
  ASSERT_TRUE(editor.Ready());
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

}  // namespace
}  // namespace kaliven::test

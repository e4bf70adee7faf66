// The editor in a real terminal: its screen at the cells, the key hint
// lines, typing and refused values, and the way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/editor_session.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;

// "x" of the entry window's interior row and column on the screen.
constexpr int ScreenRow(int interiorRow) { return interiorRow + 5; }
constexpr int ScreenColumn(int interiorColumn) { return interiorColumn + 4; }

TEST(EditorScreen, BannerBackgroundEntryWindowAndTheWayOut) {
  ASSERT_TRUE(TmuxAvailable()) << "tmux is needed: scripts/setup.sh installs it";
  EditorSite site;
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready()) << editor.Screen().Dump();
  PaneScreen screen = editor.Screen();

  // Banner on rows 1..3, the pattern below it.
  EXPECT_EQ(screen.Text(1, 1, 3), " \u250C\u2500");
  EXPECT_EQ(screen.Text(3, 79, 2), "\u2518 ");
  EXPECT_EQ(screen.Text(2, 36, 9), "MORV DATA");
  EXPECT_EQ(screen.At(1, 2).attr, 0x1B);
  EXPECT_EQ(screen.At(2, 36).attr, 0x1F);
  EXPECT_EQ(screen.Text(4, 1, 3), "\u2592\u2592\u2592");
  EXPECT_EQ(screen.At(4, 1).attr, 0x09);
  EXPECT_EQ(screen.Text(22, 78, 3), "\u2592\u2592\u2592");

  // The frame around the interior (columns 5..76, rows 6..20).
  EXPECT_EQ(screen.Text(5, 4, 1), "\u250C");
  EXPECT_EQ(screen.Text(5, 77, 1), "\u2510");
  EXPECT_EQ(screen.Text(21, 4, 13), "\u2514 <ESC> EXIT ");
  EXPECT_EQ(screen.Text(21, 66, 12), " <F10> ADD \u2518");
  EXPECT_EQ(screen.At(21, 6).attr, 0x4F);
  EXPECT_EQ(screen.At(21, 67).attr, 0x3F);

  // Prompts and fields at their cells; a new set carries number 1 and
  // starts today.
  struct Cell {
    int row, column;  // of the interior
    const char* text;
  } cells[] = {
      {2, 3, "Destination Screen Name :"}, {2, 56, "Set Number : 1"},       {3, 3, "Destination Path  :"},
      {5, 3, "Screens To Rotate   : NONE"}, {5, 49, "Active           : Y"}, {6, 49, "Theme Rotation   : N"},
      {7, 3, "Start Rotation Date : 01/07/26"}, {7, 49, "Rotation Type    : 1"},
      {8, 3, "End Rotation Date   : 12/31/78"}, {8, 49, "Priority         : 1"},
      {9, 3, "Start Rotation Time : 00:00:00"}, {9, 49, "Rotate Yearly    : Y"},
      {10, 3, "End Rotation Time   : 23:59:59"}, {12, 6, "Days To Rotate"},
      {13, 6, "ALL[Y]  MON[Y]  TUE[Y]  WED[Y]  THU[Y]  FRI[Y]  SAT[Y]  SUN[Y]"},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(screen.Text(ScreenRow(cell.row), ScreenColumn(cell.column), static_cast<int>(std::string(cell.text).size())),
              cell.text)
        << cell.text << "\n" << screen.Dump();
  }
  EXPECT_EQ(screen.Text(ScreenRow(4), ScreenColumn(47), 1), "\u250C") << "the box of the right-hand fields";
  EXPECT_EQ(screen.At(ScreenRow(4), ScreenColumn(47)).attr, 0x1B);
  EXPECT_EQ(screen.Text(ScreenRow(14), ScreenColumn(70), 1), "\u2518") << "the box of the days";

  // The cursor in Destination Screen Name, and the first key hint line.
  EXPECT_EQ(screen.cursorRow, ScreenRow(2));
  EXPECT_EQ(screen.cursorColumn, ScreenColumn(29));
  const std::string firstHints = "F1-HELP  F2-PICK  F4-EDIT LIST  F5/F6-LAST/NEXT  ALT-D-DELETE  F8-UPDATE  F9-NEW";
  EXPECT_EQ(screen.Text(25, 1, static_cast<int>(firstHints.size())), firstHints);
  EXPECT_EQ(screen.At(25, 1).attr, 0x74);
  EXPECT_EQ(screen.At(25, 3).attr, 0x70);

  // Letters are shown and kept in upper case.
  editor.Type("logon.ans");
  EXPECT_TRUE(editor.Shows(ScreenRow(2), ScreenColumn(29), "LOGON.ANS"));

  // The hint line changes between Screens To Rotate and Active, and back.
  const std::string secondHints = "F1-HELP  F4-EDIT LIST  F5/F6-LAST/NEXT  ALT-D-DELETE  F8-UPDATE  F9-NEW  F10-ADD";
  editor.Keys({"Tab", "Tab"});
  EXPECT_TRUE(editor.Shows(25, 1, firstHints)) << "still in Screens To Rotate";
  editor.Keys({"Tab"});
  EXPECT_TRUE(editor.Shows(25, 1, secondHints)) << editor.Screen().Dump();
  editor.Keys({"BTab"});
  EXPECT_TRUE(editor.Shows(25, 1, firstHints));

  // Esc ends at once, with unsaved changes, and gives the terminal back.
  editor.Keys({"Escape"});
  bool restored = false;
  EXPECT_EQ(editor.ExitCode(&restored), 0);
  EXPECT_TRUE(restored);
  EXPECT_EQ(editor.tmux().PaneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(site.ReadDatabase().size(), 0u) << "nothing was stored";
}

TEST(EditorScreen, RefusedValuesShowTheirNumberAndTheFieldStays) {
  EditorSite site;
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  // Tab order from Destination Screen Name: path, screens, active, theme,
  // start date, rotation type, end date, priority, start time, yearly, end time.
  editor.Keys({"Tab", "Tab", "Tab", "Tab", "Tab"});  // Start Rotation Date
  struct Case {
    const char* typed;         // into the current field
    const char* leaveWith;     // "" when typing fills and leaves the field
    const char* error;         // the notice's title, "" when accepted
    const char* message;
  } startDate[] = {
      {"023095", "", " ERROR #27001 ", "Invalid date"},
      {"010179", "", " ERROR #27002 ", "Value not in valid range"},
      {"123192", "", " ERROR #27002 ", "Value not in valid range"},
      {"010100", "", "", ""},  // 1 January 2000: this century is allowed
  };
  for (const Case& c : startDate) {
    editor.Keys({"Home"});
    editor.Type(c.typed);
    if (*c.error != '\0') {
      ASSERT_TRUE(editor.ShowsAnywhere(c.error)) << c.typed << "\n" << editor.Screen().Dump();
      EXPECT_TRUE(editor.ShowsAnywhere(c.message));
      ASSERT_TRUE(editor.Dismiss(c.error));
      EXPECT_TRUE(editor.CursorAt(ScreenRow(7))) << c.typed << ": the field stays current";
    }
  }
  // Accepted: the cursor went on to Rotation Type.
  EXPECT_TRUE(editor.CursorAt(ScreenRow(7), ScreenColumn(68)));
  EXPECT_EQ(editor.Field(7, 25, 8), "01/01/00");

  editor.Type("3");  // Rotation Type 1..2
  ASSERT_TRUE(editor.ShowsAnywhere(" ERROR #27002 "));
  ASSERT_TRUE(editor.Dismiss(" ERROR #27002 "));
  editor.Type("2");
  editor.Keys({"Tab"});     // End Rotation Date, accepted as it is
  editor.Keys({"Delete", "Tab"});  // Priority left blank: zero, outside 1..9
  ASSERT_TRUE(editor.ShowsAnywhere(" ERROR #27002 ")) << editor.Screen().Dump();
  ASSERT_TRUE(editor.Dismiss(" ERROR #27002 "));
  editor.Type("5");         // fills Priority: on to Start Rotation Time
  editor.Type("235600");    // the last digit keeps the cursor in the field
  EXPECT_TRUE(editor.CursorAt(ScreenRow(9)));
  editor.Keys({"Tab"});
  ASSERT_TRUE(editor.ShowsAnywhere(" ERROR #27002 ")) << "a start time after 23:55:59";
  ASSERT_TRUE(editor.Dismiss(" ERROR #27002 "));
  editor.Keys({"Home"});
  editor.Type("235559");
  editor.Keys({"Tab", "Tab"});  // Rotate Yearly, End Rotation Time
  editor.Type("235959");
  editor.Keys({"Tab"});
  EXPECT_TRUE(editor.CursorAt(ScreenRow(13)))
      << "23:59:59 accepted: on to ALL";
  EXPECT_EQ(editor.Field(7, 68, 1), "2");
  EXPECT_EQ(editor.Field(8, 68, 1), "5");
  EXPECT_EQ(editor.Field(9, 25, 8), "23:55:59");
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorScreen, PickKeysAndFieldJumpsByTheFieldTheCursorIsIn) {
  EditorSite site;
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  editor.Keys({"F2"});  // in Destination Screen Name
  ASSERT_TRUE(editor.ShowsAnywhere(" REQUIRED FIELD "));
  EXPECT_TRUE(editor.ShowsAnywhere("Sorry, Pick option not enabled at this time."));
  // Two seconds (on the clock) later it is gone by itself.
  EXPECT_TRUE(editor.Shows(ScreenRow(5), ScreenColumn(3), "Screens To Rotate"));

  editor.Keys({"Tab", "Tab", "Tab", "F2"});  // F2 in Active does nothing
  editor.Keys({"C-PPage", "C-NPage"});         // and these do not move the cursor:
  editor.Type("n");                            // the N lands in Active
  ASSERT_TRUE(editor.Shows(ScreenRow(5), ScreenColumn(68), "N")) << editor.Screen().Dump();
  EXPECT_TRUE(editor.CursorAt(ScreenRow(6), ScreenColumn(68))) << "on to Theme Rotation";
  EXPECT_EQ(editor.Field(2, 29, 1), " ") << "nothing typed into Destination Screen Name";
  EXPECT_EQ(editor.Screen().Dump().find("READING"), std::string::npos);

  editor.Keys({"F9"});  // a new set: the cursor back in Destination Screen Name
  EXPECT_TRUE(editor.CursorAt(ScreenRow(2)));
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

}  // namespace
}  // namespace kaliven::test

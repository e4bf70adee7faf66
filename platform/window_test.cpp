/*
 * Tests windows by their effect on the shared screen. The fixture fills the screen with a pattern
 * and keeps a copy; the tests open windows or save an area, write, check single cells and
 * attributes, then close or restore and compare the whole screen with the copy. Expected positions
 * are worked out from the interior: the frame lies one cell outside it, and headers start between
 * the corners.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>

namespace kaliven::platform {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plain output goes to a callback that discards it, and TearDown takes the callback away
    // again.
    SetPlainOutputForTesting([](std::string_view) {});
    ResetScreenForTesting();
    // A patterned screen, so that restoring shows every cell.
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        // Neighbours in a row or column differ in character and attribute, so cells put back one
        // row or column off are noticed. The sum stays within a byte.
        Screen().Put(row, column, static_cast<uint8_t>('A' + (row + column) % 26), static_cast<uint8_t>(row + column));
      }
    }
    before_ = Screen();
  }
  void TearDown() override {
    // Windows local to a test body are already destroyed here, so none closes onto the reset
    // screen.
    ResetScreenForTesting();
    SetPlainOutputForTesting({});
  }

  void ExpectScreenAsBefore() {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        // The assertion leaves this helper at the first differing cell, which avoids a message for
        // each cell; the calling test goes on.
        ASSERT_EQ(Screen().At(row, column), before_.At(row, column)) << row << "," << column;
      }
    }
  }

  TextScreen before_;
};

TEST_F(WindowTest, ConsoleWritesScrollsAndWrapsInsideTheWindow) {
  WindowStyle style;
  Window window({5, 10, 7, 14}, style);  // 3 rows of 5 columns
  ASSERT_TRUE(window.Open());
  ConsoleWriteLine("one");
  ConsoleWriteLine("two");
  // Filling the last column moves to the next line, and a line end on the
  // last row scrolls the interior: "one" and "two" leave it.
  ConsoleWrite("threeXY\r\n");
  // Two scrolls happened. Filling the last column with "three" pushed "one" out and left "XY" to
  // the last row; the line end then pushed "two" out, so the last row is blank.
  EXPECT_EQ(Screen().RowText(5, 10, 5), "three");
  EXPECT_EQ(Screen().RowText(6, 10, 5), "XY   ");
  EXPECT_EQ(Screen().RowText(7, 10, 5), "     ");
  EXPECT_EQ(Screen().At(7, 11).attr, style.textAttr);
  EXPECT_EQ(Screen().At(7, 15).ch, 0xB3) << "frame untouched";
  EXPECT_EQ(Screen().RowText(4, 9, 7), "\xD5\xCD\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(Screen().cursorRow, 7);
  EXPECT_EQ(Screen().cursorColumn, 10);
  // The backspace puts "c" over "b", and the carriage return puts "d" over "a", which leaves "dc".
  ConsoleWrite("ab\bc\rd");
  EXPECT_EQ(Screen().RowText(7, 10, 5), "dc   ");
  ClearConsole();
  EXPECT_EQ(Screen().RowText(5, 10, 5), "     ");
  EXPECT_EQ(Screen().cursorRow, 5);
  window.Close();
  ExpectScreenAsBefore();
}

TEST_F(WindowTest, FrameHeadersAndShadowAndRestore) {
  WindowStyle style;
  style.frame = kDoubleAcrossFrame;
  // The frame runs from row 10 to 14 and from column 9 to 71.
  Window window({11, 10, 13, 70}, style,
                {{" LEFT ", HeaderPlace::kTopLeft}, {" MID ", HeaderPlace::kTopCentre},
                 {" END ", HeaderPlace::kBottomRight}});
  ASSERT_TRUE(window.Open());
  const TextScreen& s = Screen();
  EXPECT_EQ(s.At(10, 9).ch, 0xD5);
  EXPECT_EQ(s.At(10, 71).ch, 0xB8);
  EXPECT_EQ(s.At(14, 9).ch, 0xD4);
  EXPECT_EQ(s.At(14, 71).ch, 0xBE);
  EXPECT_EQ(s.At(10, 30).ch, 0xCD);
  EXPECT_EQ(s.At(12, 9).ch, 0xB3);
  EXPECT_EQ(s.At(12, 71).ch, 0xB3);
  EXPECT_EQ(s.At(12, 9).attr, style.frameAttr);
  EXPECT_EQ(s.RowText(10, 10, 6), " LEFT ");
  // The centred header starts at 10 + (61 - 5) / 2 = 38, and the right one at 10 + 61 - 5 = 66.
  EXPECT_EQ(s.RowText(10, 38, 5), " MID ");  // 61 columns between the corners
  EXPECT_EQ(s.RowText(14, 66, 5), " END ");
  EXPECT_EQ(s.At(10, 38).attr, style.headerAttr);
  // Shadow: two columns right of the frame from the row below its top, one
  // row below it from two columns right of its left edge; characters kept.
  for (int row = 11; row <= 15; ++row) {
    for (int column : {72, 73}) {
      EXPECT_EQ(s.At(row, column), (Cell{before_.At(row, column).ch, style.shadowAttr})) << row << "," << column;
    }
  }
  EXPECT_EQ(s.At(15, 11), (Cell{before_.At(15, 11).ch, style.shadowAttr}));
  // These three cells lie just outside the shadow: left of its lower strip, beside the frame's top
  // row and below the last shadow row.
  EXPECT_EQ(s.At(15, 10), before_.At(15, 10));
  EXPECT_EQ(s.At(10, 72), before_.At(10, 72));
  EXPECT_EQ(s.At(16, 72), before_.At(16, 72));
  window.Close();
  ExpectScreenAsBefore();
}

TEST_F(WindowTest, HeadersWithAttributesOfTheirOwn) {
  WindowStyle style;
  style.frame = kSingleFrame;
  // Frame columns 4 to 77 leave 72 between the corners, so the 11 characters at the right start at
  // 5 + 72 - 11 = 66.
  Window window({6, 5, 20, 76}, style,
                {{" TITLE ", HeaderPlace::kTopCentre},
                 {" <ESC> EXIT ", HeaderPlace::kBottomLeft, 0x4F},
                 {" <F10> ADD ", HeaderPlace::kBottomRight, 0x3F}});
  ASSERT_TRUE(window.Open());
  const TextScreen& s = Screen();
  EXPECT_EQ(s.RowText(21, 5, 12), " <ESC> EXIT ");
  EXPECT_EQ(s.RowText(21, 66, 11), " <F10> ADD ");
  for (int column = 5; column <= 16; ++column) EXPECT_EQ(s.At(21, column).attr, 0x4F) << column;
  for (int column = 66; column <= 76; ++column) EXPECT_EQ(s.At(21, column).attr, 0x3F) << column;
  EXPECT_EQ(s.At(21, 17).attr, style.frameAttr);
  EXPECT_EQ(s.At(5, 40).attr, style.headerAttr) << "a header without an attribute keeps the style's";
  // DrawFrame draws the plain border across the headers first, so this also shows that the headers
  // are written again after it.
  window.DrawFrame();
  EXPECT_EQ(s.At(21, 5).attr, 0x4F) << "redrawing keeps them";
  window.Close();
  ExpectScreenAsBefore();
}

TEST_F(WindowTest, ShadowClippedAtTheScreenEdges) {
  // The shadow would take columns 81 and 82 and row 26, so none of it is visible; saving and
  // restoring must cope with the clipped area.
  Window window({13, 2, 24, 79}, WindowStyle{});  // frame on columns 1 and 80, rows 12 and 25
  ASSERT_TRUE(window.Open());
  EXPECT_EQ(Screen().At(25, 80).ch, 0xBE);
  window.Close();
  ExpectScreenAsBefore();
  // The interior fits, but the frame would need row 0 and column 0.
  Window outside({1, 1, 3, 3}, WindowStyle{});  // its frame would leave the screen
  EXPECT_FALSE(outside.Open());
}

TEST_F(WindowTest, StackedWindowsGiveTheConsoleBack) {
  Window status({13, 2, 22, 79}, WindowStyle{});
  ASSERT_TRUE(status.Open());
  ConsoleWriteLine("Building list of files to copy.");
  const int row = Screen().cursorRow;
  {
    // This box covers the upper frame line of the status window and its first rows, so closing it
    // must bring back another window's cells as well as the pattern.
    Window box({11, 10, 13, 70}, WindowStyle{});
    ASSERT_TRUE(box.Open());
    EXPECT_EQ(CurrentWindow(), &box);
    ConsoleWriteLine("inside the box");
    EXPECT_EQ(Screen().RowText(11, 10, 14), "inside the box");
  }  // closed by its destructor
  EXPECT_EQ(CurrentWindow(), &status);
  EXPECT_EQ(ConsoleArea(), (ScreenArea{13, 2, 22, 79}));
  EXPECT_EQ(Screen().cursorRow, row);
  ConsoleWriteLine("next");
  // The text lands on the row remembered before the box opened, so the console goes on where it
  // stopped.
  EXPECT_EQ(Screen().RowText(row, 2, 4), "next");
  status.Close();
  EXPECT_EQ(CurrentWindow(), nullptr);
  EXPECT_EQ(ConsoleArea(), TextScreen::kWholeScreen);
  ExpectScreenAsBefore();
}

TEST_F(WindowTest, SavedAreaPutsBackAnIndicator) {
  std::optional<SavedScreenArea> saved = SavedScreenArea::Save({1, 65, 1, 80});
  ASSERT_TRUE(saved.has_value());
  Screen().PutText(1, 65, "Lock retry #0", 0x1F);
  saved->Restore();
  ExpectScreenAsBefore();
  // Rows 30 and 31 lie below the screen, so there is nothing to save.
  EXPECT_FALSE(SavedScreenArea::Save({30, 1, 31, 5}).has_value());
}

}  // namespace
}  // namespace kaliven::platform

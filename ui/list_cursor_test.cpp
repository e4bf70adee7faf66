/*
 * Checks ListCursor's movements and view against small lists whose results can be counted by hand,
 * and the letter search of list_view.h against a list of names. The movement cases are a table,
 * each run on a cursor of its own so that no view position carries over.
 */
#include "ui/list_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/commands.h"
#include "ui/list_view.h"

namespace kaliven::ui {
namespace {

// Ten items in three columns, a view of two rows (Down from 7 or 8, above
// the short last row, goes to 9):
//   0 1 2
//   3 4 5
//   6 7 8
//   9
TEST(ListCursor, MovesAcrossColumnsDownRowsAndByPages) {
  struct Case {
    int from;
    int command;
    int to;
    int topRow;
  } cases[] = {
      {0, kCmdRight, 1, 0},     {2, kCmdRight, 3, 0},      {9, kCmdRight, 9, 2},     {3, kCmdLeft, 2, 0},
      {0, kCmdLeft, 0, 0},      {1, kCmdDown, 4, 0},       {4, kCmdDown, 7, 1},      {7, kCmdDown, 9, 2},
      {5, kCmdDown, 8, 1},      {8, kCmdDown, 9, 2},       {9, kCmdDown, 9, 2},      {4, kCmdUp, 1, 0},
      {1, kCmdUp, 1, 0},        {1, kCmdPageDown, 7, 2},   {7, kCmdPageDown, 9, 2},  {8, kCmdPageUp, 2, 0},
      {2, kCmdPageUp, 0, 0},    {5, kCmdHome, 0, 0},       {5, kCmdEnd, 9, 2},       {5, kCmdFirstField, 0, 0},
      {5, kCmdLastField, 9, 2},
  };
  for (const Case& c : cases) {
    ListCursor cursor(2, 3);
    cursor.SetCount(10);
    // MoveTo also sets the starting view: from 0 it scrolls just far enough, so item 7 in row 2
    // starts with top row 1 and item 9 with top row 2. PageDown from 7 would then make the top row
    // 3, and the limit keeps it at 2.
    cursor.MoveTo(c.from);
    ASSERT_TRUE(cursor.Move(c.command));
    EXPECT_EQ(cursor.current(), c.to) << "from " << c.from << " command " << c.command;
    EXPECT_EQ(cursor.topRow(), c.topRow) << "from " << c.from << " command " << c.command;
  }
}

TEST(ListCursor, ViewSlotsEmptyListsAndCentring) {
  ListCursor cursor(2, 3);
  EXPECT_EQ(cursor.current(), -1);
  EXPECT_TRUE(cursor.Move(kCmdDown)) << "a movement, though nothing moves";
  EXPECT_FALSE(cursor.Move(kCmdMark));
  EXPECT_EQ(cursor.ItemAt(0, 0), -1);

  cursor.SetCount(10);
  cursor.MoveTo(9);
  EXPECT_EQ(cursor.ItemAt(0, 0), 6);
  EXPECT_EQ(cursor.ItemAt(1, 0), 9);
  EXPECT_EQ(cursor.ItemAt(1, 1), -1) << "past the last item";
  EXPECT_EQ(cursor.ItemAt(2, 0), -1) << "below the view";
  // Item 9 becomes 3, the last of four. Those fill two rows, which the view holds whole, so the
  // top row falls from 2 to 0.
  cursor.SetCount(4);
  EXPECT_EQ(cursor.current(), 3) << "kept inside a shorter list";
  EXPECT_EQ(cursor.topRow(), 0);

  ListCursor tall(5, 1);
  tall.SetCount(100);
  tall.CentreOn(50);
  EXPECT_EQ(tall.topRow(), 48);
  // Centring would give 99 - 2 = 97, but the last five rows start at 95.
  tall.CentreOn(99);
  EXPECT_EQ(tall.topRow(), 95) << "never past the last page";
  tall.CentreOn(1);
  EXPECT_EQ(tall.topRow(), 0);
}

TEST(ListView, LetterSearchGoesRoundWithoutCase) {
  const std::vector<std::string> names = {"apple", "Banana", "avocado", "cherry", "", "Apricot"};
  auto nameOf = [&](int i) { return std::string_view(names[static_cast<size_t>(i)]); };
  const int count = static_cast<int>(names.size());
  struct Case {
    int from;
    char letter;
    int found;
  } cases[] = {
      {0, 'a', 2}, {2, 'A', 5}, {5, 'a', 0}, {0, 'b', 1}, {1, 'B', 1},   // only itself: stays
      {3, 'z', -1}, {-1, 'a', 0}, {-1, 'c', 3},
  };
  // The search begins after from and tries from itself last, which is why 'B' from 1 finds 1
  // again. From -1 it begins at item 0. The search from 2 to 5 passes the empty name at 4, which
  // must match no letter.
  for (const Case& c : cases) EXPECT_EQ(NextStartingWith(count, c.from, c.letter, nameOf), c.found) << c.from << c.letter;
  EXPECT_EQ(NextStartingWith(0, -1, 'a', nameOf), -1);
}

}  // namespace
}  // namespace kaliven::ui

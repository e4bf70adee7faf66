#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/key_codes.h"
#include "ui/list_testing.h"

namespace kaliven::ui {
namespace {

namespace keys = platform::keys;
using testing::KeyScript;

constexpr int kPreview = 250;

// The editor's removal list: interior columns 10..70, rows 6..21, names
// padded to 14 in cells of 14, "*" for a mark.
PickListOptions RemovalListOptions() {
  PickListOptions options;
  options.interior = {6, 10, 21, 70};
  options.colours = {0x1F, 0x2F};
  options.headers = {{" SCREENS ", platform::HeaderPlace::kTopCentre},
                     {" <ESC> - Exit ", platform::HeaderPlace::kBottomCentre}};
  options.itemWidth = 14;
  options.markPrefix = "*";
  options.helpTopic = 4;
  return options;
}

std::vector<std::string> Padded(const std::vector<std::string>& names) {
  std::vector<std::string> items;
  for (std::string name : names) {
    name.resize(14, ' ');
    items.push_back(name);
  }
  return items;
}

// Screen column of the cell in column c (0-based) of the removal list.
int CellColumn(int c) { return 10 + 14 * c; }

class PickListTest : public testing::ListScreenTest {};

TEST_F(PickListTest, ColumnsMarksLetterSearchAndHowItEnds) {
  PickList list(Padded({"ALPHA.ANS", "BRAVO.ANS", "CHARLIE.ANS", "DELTA.ANS", "ECHO.ANS", "ALTO.ANS", "GOLF.ANS",
                        "HOTEL.ANS", "INDIA.ANS", "ANSI.BBS"}),
                RemovalListOptions());
  KeyScript keys;
  keys.Install(list.commands());
  int helpTopic = 0;
  list.commands().SetHelpHook([&](int topic) { helpTopic = topic; });
  list.commands().Bind(keys::kF10, kPreview);
  ASSERT_EQ(list.Open(), 0);

  // Four cells of 14 across the 61 columns, read across and then down.
  EXPECT_EQ(Row(6, CellColumn(0), 14), " ALPHA.ANS    ");
  EXPECT_EQ(Row(6, CellColumn(3), 14), " DELTA.ANS    ");
  EXPECT_EQ(Row(7, CellColumn(0), 14), " ECHO.ANS     ");
  EXPECT_EQ(Row(8, CellColumn(1), 14), " ANSI.BBS     ");
  EXPECT_EQ(Row(8, CellColumn(2), 14), std::string(14, ' '));
  EXPECT_EQ(Row(6, 66, 5), "     ") << "the strip right of the last column";
  EXPECT_EQ(AttrAt(6, CellColumn(0)), 0x2F) << "the highlight on item 1";
  EXPECT_EQ(AttrAt(6, CellColumn(1)), 0x1F);
  EXPECT_NE(Row(5, 9, 63).find(" SCREENS "), std::string::npos);
  EXPECT_NE(Row(22, 9, 63).find(" <ESC> - Exit "), std::string::npos);

  // Right to BRAVO, mark; Down to ALTO, mark; "a" on to ANSI.BBS (the next
  // that begins with A), mark; "A" round to ALPHA; F1; Enter.
  keys.Keys({keys::kRight, keys::kSpace, keys::kDown, keys::kSpace}).Text("a").Keys({keys::kSpace});
  keys.Text("A").Keys({keys::kF1, keys::kEnter});
  ListResult result = list.Process();
  EXPECT_EQ(result.end, ListEnd::kDone);
  EXPECT_EQ(list.HighlightedItem(), 1);
  EXPECT_EQ(list.MarkedItems(), (std::vector<int>{2, 6, 10}));
  EXPECT_EQ(helpTopic, 4);
  EXPECT_EQ(Row(6, CellColumn(1), 14), "*BRAVO.ANS    ");
  EXPECT_EQ(Row(7, CellColumn(1), 14), "*ALTO.ANS     ");
  EXPECT_EQ(Row(8, CellColumn(1), 14), "*ANSI.BBS     ");
  EXPECT_EQ(Row(6, CellColumn(0), 14), " ALPHA.ANS    ");

  // Space twice gives no mark; the marks hold after Esc as after Enter.
  keys.Keys({keys::kSpace, keys::kSpace, keys::kEsc});
  EXPECT_EQ(list.Process().end, ListEnd::kEscape);
  EXPECT_EQ(list.MarkedItems(), (std::vector<int>{2, 6, 10}));

  // A program command comes back; the list goes on afterwards.
  keys.Keys({keys::kF10});
  result = list.Process();
  EXPECT_EQ(result.end, ListEnd::kCommand);
  EXPECT_EQ(result.command, kPreview);
  keys.Keys({keys::kEnd, keys::kSpace});
  EXPECT_EQ(list.Process().end, ListEnd::kEscape) << "no key left reads as Esc";
  EXPECT_EQ(list.MarkedItems(), (std::vector<int>{2, 6}));

  list.Close();
  ExpectScreenAsBefore();
}

TEST_F(PickListTest, PagesThroughALongList) {
  std::vector<std::string> names;
  for (int i = 1; i <= 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d.ANS", i);
    names.push_back(name);
  }
  PickList list(Padded(names), RemovalListOptions());
  KeyScript keys;
  keys.Install(list.commands());
  ASSERT_EQ(list.Open(), 0);
  EXPECT_EQ(Row(21, CellColumn(3), 9), " S064.ANS") << "16 rows of 4 on the first page";

  // One page on: 64 items further, the view 16 rows further (as far as the
  // 25 rows allow: rows 10..25 of the list show).
  keys.Keys({keys::kPgDn});
  list.Process();
  EXPECT_EQ(list.HighlightedItem(), 65);
  EXPECT_EQ(Row(6, CellColumn(0), 9), " S037.ANS");
  EXPECT_EQ(AttrAt(13, CellColumn(0)), 0x2F) << "S065 on list row 17, view row 8";

  keys.Keys({keys::kEnd});
  list.Process();
  EXPECT_EQ(list.HighlightedItem(), 100);
  EXPECT_EQ(Row(21, CellColumn(3), 9), " S100.ANS");
  EXPECT_EQ(AttrAt(21, CellColumn(3)), 0x2F);

  keys.Keys({keys::kPgUp, keys::kUp, keys::kLeft});
  list.Process();
  EXPECT_EQ(list.HighlightedItem(), 31);

  keys.Keys({keys::kHome, keys::kLeft, keys::kUp});
  list.Process();
  EXPECT_EQ(list.HighlightedItem(), 1);
  EXPECT_EQ(Row(6, CellColumn(0), 9), " S001.ANS");
  list.Close();
}

TEST_F(PickListTest, OpenFailsOutsideTheScreenAndHidingPutsBackWhatLiesBeneath) {
  PickListOptions outside = RemovalListOptions();
  outside.interior = {6, 10, 24, 70};  // the bottom frame line would be row 25, the shadow below it
  outside.interior.bottom = 25;
  PickList tooLow({"A"}, outside);
  EXPECT_EQ(tooLow.Open(), kErrorWindowOutsideScreen);
  EXPECT_EQ(tooLow.Process().end, ListEnd::kEscape) << "a list that never opened";
  ExpectScreenAsBefore();

  PickList list(Padded({"ONE.ANS", "TWO.ANS"}), RemovalListOptions());
  KeyScript keys;
  keys.Install(list.commands());
  ASSERT_EQ(list.Open(), 0);
  EXPECT_FALSE(platform::Screen().cursorVisible);
  keys.Keys({keys::kRight, keys::kSpace, keys::kEnter});
  list.Process();
  list.Hide();
  ExpectScreenAsBefore();
  ASSERT_TRUE(list.Show());
  EXPECT_EQ(Row(6, CellColumn(1), 9), "*TWO.ANS ");
  EXPECT_EQ(AttrAt(6, CellColumn(1)), 0x2F);
  list.Close();
  ExpectScreenAsBefore();
}

}  // namespace
}  // namespace kaliven::ui

/*
 * Builds rotation sets in memory, runs the list functions on them and compares the outcome.
 * SetWith writes the names and the count; NamesOf reads back just the names that ScreenCount
 * covers, so a wrong count shows up as well as a wrong name.
 */
#include "editor/screen_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaliven {
namespace {

// ScreenCount takes in the empty names too: {"A", "", "C"} gives 3, the state in which
// CompactScreenList finds a list after names were emptied.
RotationSet SetWith(const std::vector<std::string>& names) {
  RotationSet set;
  NewRotationSet(set, 1, 0);
  set.ScreenCount = static_cast<int16_t>(names.size());
  for (size_t i = 0; i < names.size(); ++i) set.Screens[i].Set(names[i]);
  return set;
}

std::vector<std::string> NamesOf(const RotationSet& set) {
  std::vector<std::string> names;
  for (int i = 0; i < set.ScreenCount; ++i) names.push_back(set.Screens[i].Text());
  return names;
}

TEST(ScreenListTest, CompactingKeepsTheOrderAndDropsEveryGap) {
  struct Case {
    std::vector<std::string> before;  // "" is a removed name
    std::vector<std::string> after;
  } cases[] = {
      {{"A", "", "C", "", "E"}, {"A", "C", "E"}},
      {{"", "", "C"}, {"C"}},
      {{"A", "", "", "D", "", ""}, {"A", "D"}},
      {{"", "", ""}, {}},
      {{"A", "B"}, {"A", "B"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    RotationSet set = SetWith(c.before);
    CompactScreenList(set);
    EXPECT_EQ(NamesOf(set), c.after) << c.before.size();
  }
}

TEST(ScreenListTest, MarkedScreensReplaceTheListUpToOneHundred) {
  RotationSet set = SetWith({"OLD.ANS"});
  std::vector<std::string> marked;
  // Twenty more than the list holds, so S101.ANS to S120.ANS have to be dropped.
  for (int i = 1; i <= 120; ++i) marked.push_back("S" + std::to_string(i) + ".ANS");
  StoreMarkedScreens(set, "C:\\BBS\\SCREENS", marked);
  EXPECT_EQ(set.ScreenCount, 100);
  EXPECT_EQ(set.Screens[0].Text(), "S1.ANS");
  EXPECT_EQ(set.Screens[99].Text(), "S100.ANS");
  EXPECT_EQ(set.SourceDir.Text(), "C:\\BBS\\SCREENS");
  EXPECT_EQ(set.ScreenSummary.Text(), "100 SELECTED");

  StoreMarkedScreens(set, "C:\\X", {"A.BBS", "B.BBS", "C.BBS"});
  EXPECT_EQ(NamesOf(set), (std::vector<std::string>{"A.BBS", "B.BBS", "C.BBS"}));
  EXPECT_EQ(set.ScreenSummary.Text(), "3 SELECTED");
  // Changing the count leaves the summary text alone; it has to be renewed explicitly.
  set.ScreenCount = 0;
  RenewScreenSummary(set);
  EXPECT_EQ(set.ScreenSummary.Text(), "NONE");
}

}  // namespace
}  // namespace kaliven

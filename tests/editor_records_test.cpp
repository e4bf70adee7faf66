// The editor's record commands end to end, in a real terminal, checked in
// the database afterwards through the store; engines of other nodes run
// while the editor does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/day_number.h"
#include "common/set_keys.h"
#include "tests/editor_session.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int ScreenRow(int interiorRow) { return interiorRow + 5; }

// Marks the screens whose names begin with these letters in D:\SCREENS
// (one each) and takes them with Enter; the cursor must be in Screens To
// Rotate.
void PickScreens(EditorSession& editor, const std::string& letters) {
  editor.Keys({"F2"});
  ASSERT_TRUE(editor.ShowsAnywhere(" Enter drive to read files from : "));
  editor.Type("d");
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\ ")) << editor.Screen().Dump();
  editor.Type("s");
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS ")) << editor.Screen().Dump();
  for (char letter : letters) {
    editor.Type(std::string(1, letter));
    editor.Keys({"Space"});
  }
  editor.Keys({"Enter"});
  ASSERT_TRUE(editor.Ready());
}

// An engine run on another node while the editor runs: it must finish at
// once, without meeting the editor's lock.
void EngineRunsBeside(EngineSite& site, int node) {
  const auto start = std::chrono::steady_clock::now();
  ProcessResult run = site.Run(node);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("Lock retry"))) << "node " << node;
  EXPECT_THAT(site.Log(node), Not(HasSubstr("Unable to lock file")));
  EXPECT_LT(seconds.count(), 20) << "node " << node;
}

TEST(EditorRecords, AddUpdateDeleteAndNewWithEveryNotice) {
  EditorSite site;
  site.WriteScreen("A1.ANS", "first\r\n");
  site.WriteScreen("B2.ANS", "second\r\n");
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());

  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("No destination name in DESTINATION NAME field."));
  ASSERT_TRUE(editor.Dismiss(" CANNOT ADD RECORD "));
  editor.Type("menu.*");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("DESTINATION PATH is invalid, cannot add record."));
  ASSERT_TRUE(editor.Dismiss(" CANNOT ADD RECORD "));
  editor.Keys({"Tab"});
  editor.Type("D:\\NOWHERE");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("DESTINATION PATH is invalid, cannot add record.")) << "a folder that is not there";
  ASSERT_TRUE(editor.Dismiss(" CANNOT ADD RECORD "));
  // After F10 the cursor is back in Destination Screen Name.
  editor.Keys({"Tab", "Home"});
  editor.Type("D:\\DISPLAY");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("You must use the PICK option on SCREEN TO ROTATE.")) << "before the .* check";
  ASSERT_TRUE(editor.Dismiss(" CANNOT ADD RECORD "));
  editor.Keys({"Tab", "Tab"});
  PickScreens(editor, "ab");
  EXPECT_EQ(editor.Field(5, 25, 12), "2 SELECTED  ");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("Destination Name Extension cannot be .*"));
  ASSERT_TRUE(editor.Dismiss(" CANNOT ADD RECORD "));
  EXPECT_EQ(LiveSets(site).size(), 0u) << "nothing stored so far";
  EngineRunsBeside(site, 2);

  editor.Keys({"Home"});
  editor.Type("logon.ans");
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("LOGON.ANS was added to the Database."));
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 2")) << "a blank new set with the lowest free number";
  EXPECT_EQ(editor.Field(2, 29, 12), "            ");
  EXPECT_TRUE(editor.CursorAt(ScreenRow(2))) << "the cursor in Destination Screen Name";
  std::vector<RotationSet> sets = LiveSets(site);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].SetNumber, 1);
  EXPECT_EQ(sets[0].DestName.Text(), "LOGON.ANS");
  EXPECT_EQ(sets[0].DestPath.Text(), "D:\\DISPLAY");
  EXPECT_EQ(sets[0].SourceDir.Text(), "D:\\SCREENS");
  EXPECT_EQ(sets[0].ScreenCount, 2);
  EXPECT_EQ(sets[0].Screens[0].Text(), "A1.ANS");
  EXPECT_EQ(sets[0].Screens[1].Text(), "B2.ANS");
  EXPECT_EQ(sets[0].StartDate, DayNumberOf(2026, 1, 7)) << "a new set starts today";
  EXPECT_NE(FindSetByKey(site.path(), SetKey, "1"), 0);
  EXPECT_NE(FindSetByKey(site.path(), NameKey, PackNameKey("LOGON.ANS")), 0);
  EngineRunsBeside(site, 3);

  // F5 shows the stored set; F10 on it is a duplicate.
  editor.Keys({"F5"});
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 1"));
  editor.Keys({"F10"});
  ASSERT_TRUE(editor.ShowsAnywhere("You can olny UPDATE an already existing record."));
  EngineRunsBeside(site, 4);  // while the notice waits
  ASSERT_TRUE(editor.Dismiss(" DUPLICATE SET "));

  // F8 writes what the screen holds: priority 7.
  for (int i = 0; i < 8; ++i) editor.Keys({"Tab"});  // Priority
  editor.Type("7");
  editor.Keys({"F8"});
  ASSERT_TRUE(editor.ShowsAnywhere("Finished with record update."));
  ASSERT_TRUE(editor.Gone("Finished with record update."));
  sets = LiveSets(site);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].Priority, 7);
  EXPECT_NE(FindSetByKey(site.path(), SetKey, "1"), 0);

  // F9 on a stored set, then F8 on the unsaved new one.
  editor.Keys({"F9"});
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 2"));
  editor.Keys({"F8"});
  ASSERT_TRUE(editor.ShowsAnywhere("You must create a record before updating it."));
  ASSERT_TRUE(editor.Gone(" UPDATE ERROR ")) << "a timed notice";
  editor.Keys({"M-d"});
  ASSERT_TRUE(editor.ShowsAnywhere("This record does not exsist in database."));
  ASSERT_TRUE(editor.Gone(" ERROR "));

  // Alt-D on the stored set, its name changed on screen and not updated:
  // the stored set goes, both keys with it.
  editor.Keys({"F5"});
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 1"));
  editor.Keys({"Home"});
  editor.Type("OTHER.ANS");
  editor.Keys({"M-d"});
  ASSERT_TRUE(editor.ShowsAnywhere("Record deleted from database."));
  ASSERT_TRUE(editor.Gone(" DELETED "));
  EXPECT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 1")) << "a fresh set with the number just freed";
  EXPECT_EQ(LiveSets(site).size(), 0u);
  EXPECT_EQ(FindSetByKey(site.path(), SetKey, "1"), 0);
  EXPECT_EQ(FindSetByKey(site.path(), NameKey, PackNameKey("LOGON.ANS")), 0);
  EngineRunsBeside(site, 2);  // the lock is free after the delete

  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorRecords, BrowsingWalksSetNumbersUpToOneHundred) {
  EditorSite site;
  std::vector<SetDefinition> sets;
  for (int32_t number : {1, 7, 99, 100}) sets.push_back(site.Set(number, "S" + std::to_string(number) + ".ANS", {"X.ANS"}));
  ASSERT_TRUE(site.WriteDatabase(sets));
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 2")) << "the lowest free number";
  struct Step {
    const char* key;
    const char* number;  // shown afterwards
    const char* notice;  // "" for none
  } steps[] = {
      {"F6", "7", ""},   {"F5", "1", ""},  {"F5", "1", "You are at the first record, previous not available."},
      {"F6", "7", ""},   {"F6", "99", ""}, {"F6", "100", ""},
      {"F6", "100", "You are at the last record, next not available."},
      {"F5", "99", ""},  {"F5", "7", ""},
  };
  for (const Step& step : steps) {
    editor.Keys({step.key});
    if (*step.notice != '\0') {
      ASSERT_TRUE(editor.ShowsAnywhere(step.notice)) << step.key << " " << step.number;
      ASSERT_TRUE(editor.Gone(step.notice));
    }
    const std::string shown = "Set Number : " + std::string(step.number);
    ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, shown)) << step.key << " " << step.number << "\n" << editor.Screen().Dump();
    EXPECT_EQ(editor.Field(2, 29, static_cast<int>(std::string(step.number).size()) + 5),
              "S" + std::string(step.number) + ".ANS");
  }
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

}  // namespace
}  // namespace kaliven::test

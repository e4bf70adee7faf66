// The editor as a sysop meets it over a whole session: the help window,
// the inactivity blanker, the endings, and a first session whose sets the
// engine then rotates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor_session.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;

constexpr int ScreenRow(int interiorRow) { return interiorRow + 5; }

TEST(EditorSession, HelpOpensAtTheTopicOfTheField) {
  EditorSite site;
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());
  for (int i = 0; i < 8; ++i) editor.Keys({"Tab"});  // Priority
  editor.Keys({"F1"});
  ASSERT_TRUE(editor.ShowsAnywhere(" KALIVEN HELP INDEX "));
  EXPECT_TRUE(editor.ShowsAnywhere(" Priority ")) << "topic 10 in the bottom frame line\n" << editor.Screen().Dump();
  EXPECT_TRUE(editor.ShowsAnywhere("1 to 9.  When several due sets name the same destination"));
  editor.Keys({"F1"});  // the index of topics
  EXPECT_TRUE(editor.ShowsAnywhere("15  Days To Rotate"));
  editor.Keys({"Escape", "Escape"});
  ASSERT_TRUE(editor.Gone(" KALIVEN HELP INDEX "));
  EXPECT_TRUE(editor.CursorAt(ScreenRow(8))) << "editing goes on in the same field";

  for (int i = 0; i < 5; ++i) editor.Keys({"Tab"});  // Start time, yearly, end time, ALL, MON
  editor.Keys({"F1"});
  EXPECT_TRUE(editor.ShowsAnywhere("The days of the week on which the set rotates")) << "topic 15";
  editor.Keys({"Escape"});
  ASSERT_TRUE(editor.Gone(" KALIVEN HELP INDEX "));
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorSession, WithoutItsHelpFileF1ShowsANoticeAndEditingGoesOn) {
  EditorSite site;
  // The program alone in a folder: no help file beside it either.
  TempDir programFolder;
  const std::string program = programFolder / "morvdata";
  std::filesystem::copy_file(ProgramPath("morvdata"), program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EditorSession editor(site.path(), {}, program);
  ASSERT_TRUE(editor.Ready());
  editor.Type("keep.ans");
  editor.Keys({"F1"});
  ASSERT_TRUE(editor.ShowsAnywhere("Error initializing help window: 2")) << editor.Screen().Dump();
  ASSERT_TRUE(editor.Dismiss(" HELP "));
  EXPECT_EQ(editor.Field(2, 29, 8), "KEEP.ANS") << "the set on screen is kept";
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorSession, AfterInactivityTheScreenScrollsAwayAndComesBackUnchanged) {
  EditorSite site;
  // 45 seconds on a fake clock that sleeps a tenth of each wait.
  EditorSession editor(site.path(), {{"KALIVEN_TEST_INACTIVITY_SECONDS", "45"}});
  ASSERT_TRUE(editor.Ready());
  editor.Type("abc");
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 33, "ABC"));
  const PaneScreen before = editor.Screen();
  // Scrolled away: the pattern on every row.
  std::string patternRow;
  for (int column = 0; column < 80; ++column) patternRow += "\u2592";
  auto allPattern = [&patternRow](const PaneScreen& s) {
    for (int row = 1; row <= 25; ++row) {
      if (s.Text(row) != patternRow) return false;
    }
    return true;
  };
  const PaneScreen blanked = editor.tmux().WaitUntil(allPattern, 30000);
  ASSERT_TRUE(allPattern(blanked)) << blanked.Dump();
  EXPECT_FALSE(blanked.cursorVisible);
  editor.Keys({"Escape"});  // wakes the screen only
  ASSERT_TRUE(editor.Shows(2, 36, "MORV DATA"));
  const PaneScreen after = editor.Screen();
  EXPECT_EQ(after.Dump(), before.Dump());
  EXPECT_EQ(editor.Field(2, 29, 3), "ABC") << "the waking key did nothing";
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

TEST(EditorSession, EndingsAndTheirCodes) {
  {  // No KALIVEN.CFG: the fatal notice, a key, exit code 10.
    EditorSite site;
    std::filesystem::remove(site / "KALIVEN.CFG");
    EditorSession editor(site.path());
    ASSERT_TRUE(editor.ShowsAnywhere("KALIVEN.CFG was not found."));
    editor.Keys({"Space"});
    EXPECT_EQ(editor.ExitCode(), 10);
    EXPECT_THAT(site.Log(kEditorNode), HasSubstr("!                   KALIVEN.CFG was not found."));
  }
  {  // A node number the database refuses.
    EditorSite site;
    EditorSession editor(site.path(), {{"MORVNODE", "251"}});
    EXPECT_EQ(editor.ExitCode(), 20);
    EXPECT_TRUE(editor.ShowsAnywhere("Invalid NodeId Number.  Node number out of range"));
  }
  {  // A database that cannot be opened.
    EditorSite site;
    WriteFile(site / "KALIVEN.DAT", "this is not a data file");
    EditorSession editor(site.path());
    ASSERT_TRUE(editor.ShowsAnywhere("View MORVLOG.009 for details.")) << editor.Screen().Dump();
    editor.Keys({"Space"});
    EXPECT_EQ(editor.ExitCode(), 30);
  }
}

// A first session: three sets added, one updated, one deleted; the engine
// then rotates exactly the two that remain.
TEST(EditorSession, TheEngineRotatesWhatTheSessionLeft) {
  EditorSite site;
  site.WriteScreen("WELCOME.ANS", "welcome\r\n");
  site.WriteScreen("NEWS.BBS", "@0E@news\r\n");
  site.WriteScreen("BYE.ASC", "bye\r\n");
  EditorSession editor(site.path());
  ASSERT_TRUE(editor.Ready());

  struct NewSet {
    const char* destName;
    const char* screenLetter;
  } sets[] = {{"LOGON.ANS", "w"}, {"NEWS.BBS", "n"}, {"LOGOFF.ASC", "b"}};
  for (const NewSet& set : sets) {
    editor.Type(set.destName);
    if (std::string(set.destName).size() < 12) editor.Keys({"Tab"});
    editor.Type("D:\\DISPLAY");
    editor.Keys({"Tab"});
    editor.Keys({"F2"});
    ASSERT_TRUE(editor.ShowsAnywhere(" Enter drive to read files from : "));
    editor.Type("d");
    ASSERT_TRUE(editor.ShowsAnywhere(" D:\\"));
    if (editor.Screen().Dump().find(" D:\\SCREENS ") == std::string::npos) {
      editor.Type("s");
      editor.Keys({"Enter"});
      ASSERT_TRUE(editor.ShowsAnywhere(" D:\\SCREENS "));
    }
    editor.Type(set.screenLetter);
    editor.Keys({"Space", "Enter"});
    ASSERT_TRUE(editor.Ready());
    editor.Keys({"F10"});
    ASSERT_TRUE(editor.ShowsAnywhere(std::string(set.destName) + " was added to the Database.")) << editor.Screen().Dump();
    ASSERT_TRUE(editor.Gone(" ADDED RECORD "));
  }
  ASSERT_EQ(LiveSets(site).size(), 3u);

  // Set 2 (NEWS.BBS) becomes inactive on Wednesdays only... rather: its
  // destination becomes BULLETIN.BBS.
  editor.Keys({"F5"});  // from the new set 4 to set 3
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 3"));
  editor.Keys({"F5"});
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 2"));
  editor.Keys({"Home"});
  editor.Type("BULLETIN.BBS");
  editor.Keys({"F8"});
  ASSERT_TRUE(editor.ShowsAnywhere("Finished with record update."));
  ASSERT_TRUE(editor.Gone(" UPDATE "));
  // Set 3 (LOGOFF.ASC) goes.
  editor.Keys({"F6"});
  ASSERT_TRUE(editor.Shows(ScreenRow(2), 60, "Set Number : 3"));
  editor.Keys({"M-d"});
  ASSERT_TRUE(editor.ShowsAnywhere("Record deleted from database."));
  ASSERT_TRUE(editor.Gone(" DELETED "));
  editor.Keys({"Escape"});
  ASSERT_EQ(editor.ExitCode(), 0);

  ProcessResult run = site.Run(1);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(site.Display() + "/LOGON.ANS"), "welcome\r\n");
  EXPECT_EQ(ReadFile(site.Display() + "/BULLETIN.BBS"), "@0E@news\r\n");
  EXPECT_FALSE(FileExists(site.Display() + "/NEWS.BBS")) << "renamed before the run";
  EXPECT_FALSE(FileExists(site.Display() + "/LOGOFF.ASC")) << "deleted before the run";
  std::vector<std::string> shown;
  for (const auto& entry : std::filesystem::directory_iterator(site.Display())) shown.push_back(entry.path().filename());
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace kaliven::test

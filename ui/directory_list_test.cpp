/*
 * Drives the directory list with scripted keys over a temporary folder mapped as drive D: and
 * checks what stands on the screen as well as what the accessors return. The fixture supplies
 * files, folders, options and an error recorder; a test queues keys in keys_, calls Process and
 * then looks at the result. Many scripts close with F10, bound to the preview command, because it
 * hands control back without changing the list.
 */
#include "ui/directory_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/drives.h"
#include "platform/error_tone.h"
#include "platform/key_codes.h"
#include "tests/support/test_support.h"
#include "ui/list_testing.h"

namespace kaliven::ui {
namespace {

namespace keys = platform::keys;
using testing::KeyScript;
using testing::ReportedError;

// Not below kFirstProgramCommand (200), so the list hands it back instead of acting on it.
constexpr int kPreview = 250;
constexpr int kTop = 6;  // the editor's interior: rows 6..19, columns 25..55
constexpr int kLeft = 25;
constexpr int kWidth = 31;

// One line as the list draws it: mark column, name in 19, info in 10.
std::string Line(std::string_view mark, std::string name, std::string info) {
  // Pads to 19 and would also cut there. With the two mark characters and the info column the line
  // has 2 + 19 + 10 = 31 characters, which is kWidth.
  name.resize(19, ' ');
  return std::string(mark) + name + std::string(10 - info.size(), ' ') + info;
}

class DirectoryListTest : public testing::ListScreenTest {
 protected:
  void SetUp() override {
    ListScreenTest::SetUp();
    // D: is the one drive mapped here; the fallback test relies on Q: being absent.
    platform::DriveTable table;
    table.Map('D', dir_.path());
    platform::SetDriveTable(table);
  }
  void TearDown() override {
    // Puts a default table back before the base class tears down, so the mapping does not outlast
    // the temporary folder.
    platform::SetDriveTable(platform::DriveTable());
    ListScreenTest::TearDown();
  }

  DirectoryListOptions Options(std::string mask) {
    DirectoryListOptions options;
    options.mask = std::move(mask);
    options.interior = {kTop, kLeft, 19, 55};
    // Plain lines get 1Fh and the highlight 2Fh, which the attribute checks look for.
    options.colours = {0x1F, 0x2F};
    options.headerPathLength = 23;
    options.helpTopic = 4;
    return options;
  }
  // Keys from the script, errors into errors_, F10 as the preview command.
  void Prepare(DirectoryList& list) {
    keys_.Install(list.commands());
    list.commands().Bind(keys::kF10, kPreview);
    // With the hook set, notices land in errors_ instead of the toolkit's message box. It refers
    // to the fixture, which outlives the lists in the tests.
    list.SetErrorHook([this](int error, std::string_view message) {
      errors_.push_back({error, std::string(message)});
    });
  }
  void File(const std::string& name, std::size_t size = 1) { test::WriteFile(dir_ / name, std::string(size, 'x')); }
  void Folder(const std::string& name) { std::filesystem::create_directories(dir_ / name); }
  static std::string ListRow(int line) { return Row(kTop + line, kLeft, kWidth); }
  // One row above the interior and one column wider on each side, so 33 characters with the
  // corners.
  static std::string TopFrame() { return Row(kTop - 1, kLeft - 1, kWidth + 2); }

  test::TempDir dir_;
  KeyScript keys_;
  std::vector<ReportedError> errors_;
};

TEST_F(DirectoryListTest, FoldersFirstMarksOnFilesAndEnteringFoldersAndParent) {
  File("b.ans", 3);
  File("A.ANS", 12345);
  Folder("zeta");
  Folder("ALPHA/DEEP");
  Folder(".git");
  File("ALPHA/X.ANS", 2);
  DirectoryList list(Options("D:\\*.*"));
  Prepare(list);
  ASSERT_EQ(list.Open(), 0);

  EXPECT_EQ(list.CurrentDirectory(), "D:\\");
  // The blanks belong to the header and make the match exact: the header of D:\ALPHA does not
  // contain this text.
  EXPECT_NE(TopFrame().find(" D:\\ "), std::string::npos);
  EXPECT_EQ(ListRow(0), Line("  ", ".GIT", "<DIR>")) << "no \"..\" at a drive's root";
  EXPECT_EQ(ListRow(1), Line("  ", "ALPHA", "<DIR>"));
  EXPECT_EQ(ListRow(2), Line("  ", "ZETA", "<DIR>"));
  EXPECT_EQ(ListRow(3), Line("  ", "A.ANS", "12345"));
  EXPECT_EQ(ListRow(4), Line("  ", "B.ANS", "3"));
  EXPECT_EQ(ListRow(5), std::string(kWidth, ' '));
  EXPECT_EQ(AttrAt(kTop, kLeft), 0x2F);
  EXPECT_EQ(AttrAt(kTop + 1, kLeft + 30), 0x1F);

  // Space on a folder marks nothing and sounds the tone; files are marked.
  const int tones = platform::ErrorTonesSoundedForTesting();
  // From .GIT, Down reaches ALPHA, where Space only sounds the tone; End reaches B.ANS and Space
  // marks it, Up reaches A.ANS and Space marks that.
  keys_.Keys({keys::kDown, keys::kSpace, keys::kEnd, keys::kSpace, keys::kUp, keys::kSpace});
  keys_.Text("z").Text("a").Text("a").Keys({keys::kF10});
  ListResult result = list.Process();
  EXPECT_EQ(result.end, ListEnd::kCommand);
  EXPECT_EQ(result.command, kPreview);
  EXPECT_EQ(platform::ErrorTonesSoundedForTesting(), tones + 1);
  EXPECT_EQ(list.MarkedNames(), (std::vector<std::string>{"A.ANS", "B.ANS"}));
  EXPECT_EQ(list.HighlightedName(), "ALPHA") << "z to ZETA, a to A.ANS, a round to ALPHA";
  EXPECT_TRUE(list.HighlightedIsFolder());
  EXPECT_EQ(ListRow(3), Line("* ", "A.ANS", "12345"));
  EXPECT_EQ(ListRow(4), Line("* ", "B.ANS", "3"));

  // Entering a folder drops the marks and shows it in the header.
  keys_.Keys({keys::kEnter, keys::kF10});
  list.Process();
  EXPECT_EQ(list.CurrentDirectory(), "D:\\ALPHA");
  EXPECT_EQ(list.MarkCount(), 0);
  EXPECT_NE(TopFrame().find(" D:\\ALPHA "), std::string::npos);
  // The old header is gone and not merely joined by the new one.
  EXPECT_EQ(TopFrame().find(" D:\\ "), std::string::npos);
  EXPECT_EQ(ListRow(0), Line("  ", "..", "<DIR>"));
  EXPECT_EQ(ListRow(1), Line("  ", "DEEP", "<DIR>"));
  EXPECT_EQ(ListRow(2), Line("  ", "X.ANS", "2"));
  EXPECT_EQ(list.HighlightedName(), "..");

  // ".." goes up with the highlight on the folder it came from; Enter on a
  // file ends the list.
  keys_.Keys({keys::kEnter, keys::kF10});
  list.Process();
  EXPECT_EQ(list.CurrentDirectory(), "D:\\");
  EXPECT_EQ(list.HighlightedName(), "ALPHA");
  // From ALPHA two steps down pass ZETA and reach A.ANS. The earlier marks were dropped when the
  // folder was entered, so A.ANS ends as the one marked file.
  keys_.Keys({keys::kF1, keys::kDown, keys::kDown, keys::kSpace, keys::kEnter});
  int helpTopic = 0;
  list.commands().SetHelpHook([&](int topic) { helpTopic = topic; });
  EXPECT_EQ(list.Process().end, ListEnd::kDone);
  EXPECT_EQ(helpTopic, 4);
  EXPECT_EQ(list.HighlightedName(), "A.ANS");
  EXPECT_EQ(list.MarkedNames(), std::vector<std::string>{"A.ANS"});
  keys_.Keys({keys::kEsc});
  EXPECT_EQ(list.Process().end, ListEnd::kEscape);
  EXPECT_TRUE(errors_.empty());
  list.Close();
  ExpectScreenAsBefore();
}

TEST_F(DirectoryListTest, TheSelectionDecidesWhichEntriesShow) {
  Folder("SUB/.HIDE");
  Folder("SUB/SHOWN");
  File("SUB/A.ANS");
  ASSERT_EQ(mkfifo((dir_ / "SUB/PIPE.ANS").c_str(), 0644), 0);  // not a plain file: a system file
  const struct {
    uint8_t selection;
    std::vector<std::string> names;
  } cases[] = {
      {kSelectEverything, {"..", ".HIDE", "SHOWN", "A.ANS", "PIPE.ANS"}},
      {platform::kAttrDirectory, {"..", "SHOWN", "A.ANS"}},
      {platform::kAttrDirectory | platform::kAttrHidden, {"..", ".HIDE", "SHOWN", "A.ANS"}},
      {platform::kAttrSystem, {"A.ANS", "PIPE.ANS"}},
      {0, {"A.ANS"}},
  };
  // Without kAttrDirectory even .. goes. A hidden folder needs both bits, so .HIDE is absent with
  // kAttrDirectory alone.
  for (const auto& c : cases) {
    DirectoryListOptions options = Options("D:\\SUB\\*.*");
    options.selection = c.selection;
    DirectoryList list(options);
    ASSERT_EQ(list.Open(), 0);
    std::vector<std::string> names;
    for (int i = 0; i < list.EntryCount(); ++i) {
      // Takes the name back off the screen: 19 characters after the two of the mark column, then
      // without the padding.
      std::string name = ListRow(i).substr(2, 19);
      names.push_back(name.erase(name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(names, c.names) << "selection " << int(c.selection);
    list.Close();
  }
}

TEST_F(DirectoryListTest, TheMaskFiltersFilesAndALongFolderIsShortenedInTheHeader) {
  Folder("longfoldername1/longfoldername2/screens/OLD");
  // LOGOFF.BBS is the one the wildcard has to leave out; the count of 4 below is .., OLD and the
  // two .ANS files.
  for (const char* name : {"WELCOME.ANS", "LOGOFF.BBS", "MENU.ANS"}) {
    File(std::string("longfoldername1/longfoldername2/screens/") + name);
  }
  DirectoryList list(Options("D:\\longfoldername1\\longfoldername2\\screens\\*.ANS"));
  Prepare(list);
  ASSERT_EQ(list.Open(), 0);
  EXPECT_EQ(list.CurrentDirectory(), "D:\\LONGFOLDERNAME1\\LONGFOLDERNAME2\\SCREENS");
  const std::string header = " D:...OLDERNAME2\\SCREENS ";  // 23 characters and a blank on each side
  const std::string frame = TopFrame();
  const std::size_t at = frame.find(header);
  ASSERT_NE(at, std::string::npos) << frame;
  // The frame string has 33 characters: the 31 between the corners less the 25 of the header leave
  // 6, ideally 3 and 3. The tolerance of 1 would admit an odd remainder.
  const int leftGap = static_cast<int>(at) - 1;
  const int rightGap = static_cast<int>(frame.size()) - 2 - static_cast<int>(header.size()) - leftGap;
  EXPECT_LE(std::abs(leftGap - rightGap), 1) << "centred: " << frame;
  EXPECT_EQ(ListRow(0), Line("  ", "..", "<DIR>"));
  EXPECT_EQ(ListRow(1), Line("  ", "OLD", "<DIR>")) << "folders whatever the mask";
  EXPECT_EQ(ListRow(2), Line("  ", "MENU.ANS", "1"));
  EXPECT_EQ(ListRow(3), Line("  ", "WELCOME.ANS", "1"));
  EXPECT_EQ(list.EntryCount(), 4);

  // The wildcard holds in every folder entered.
  File("longfoldername1/longfoldername2/TOP.ANS");
  File("longfoldername1/longfoldername2/TOP.BBS");
  keys_.Keys({keys::kEnter, keys::kF10});
  list.Process();
  EXPECT_EQ(list.CurrentDirectory(), "D:\\LONGFOLDERNAME1\\LONGFOLDERNAME2");
  EXPECT_EQ(list.HighlightedName(), "SCREENS");
  EXPECT_EQ(list.EntryCount(), 3);
  EXPECT_NE(TopFrame().find(" D:...E1\\LONGFOLDERNAME2 "), std::string::npos) << TopFrame();
  list.Close();
}

TEST_F(DirectoryListTest, MoreThanAHundredMarksSurviveThePreviewCycle) {
  for (int i = 0; i < 120; ++i) {
    char name[16];
    // Zero padding makes name order the same as number order, so positions can be told from names.
    std::snprintf(name, sizeof name, "F%03d.ANS", i);
    File(name);
  }
  DirectoryList list(Options("D:\\*.*"));
  Prepare(list);
  ASSERT_EQ(list.Open(), 0);
  // Space leaves the highlight where it is, hence the Down after each. The last Down has no
  // further entry to reach, and Home follows it anyway.
  for (int i = 0; i < 120; ++i) keys_.Keys({keys::kSpace, keys::kDown});
  keys_.Keys({keys::kHome, keys::kDown, keys::kF10});
  ListResult result = list.Process();
  ASSERT_EQ(result.end, ListEnd::kCommand);
  EXPECT_EQ(list.MarkCount(), 120);

  // The editor's preview: hide the list, draw over the whole screen, show
  // the list again on what is there now, and go on.
  list.Hide();
  ExpectScreenAsBefore();
  platform::Screen().Fill('P', 0x07);
  ASSERT_TRUE(list.Show());
  EXPECT_EQ(ListRow(0), Line("* ", "F000.ANS", "1"));
  EXPECT_EQ(ListRow(1), Line("* ", "F001.ANS", "1"));
  EXPECT_EQ(AttrAt(kTop + 1, kLeft), 0x2F) << "the highlight where it was";
  EXPECT_EQ(list.HighlightedName(), "F001.ANS");
  // The highlight is on F001.ANS, so Space takes that mark away: 119 remain and F002.ANS moves up
  // to second place.
  keys_.Keys({keys::kSpace, keys::kEnter});
  EXPECT_EQ(list.Process().end, ListEnd::kDone);

  const std::vector<std::string> names = list.MarkedNames();
  ASSERT_EQ(names.size(), 119u);
  EXPECT_EQ(names.front(), "F000.ANS");
  EXPECT_EQ(names[1], "F002.ANS");
  EXPECT_EQ(names.back(), "F119.ANS");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "list order";
  list.Close();
  // Close must restore the P screen that Show found, not the contents from before Open.
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    ASSERT_EQ(Row(row, 1, 80), std::string(80, 'P')) << "the screen the list was shown on again";
  }
}

TEST_F(DirectoryListTest, AFolderOfFiveThousandFiles) {
  for (int i = 0; i < 5000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.ANS", i);
    File(name);
  }
  File("ZZ.ANS");
  DirectoryList list(Options("D:\\*.*"));
  Prepare(list);
  ASSERT_EQ(list.Open(), 0);
  EXPECT_EQ(list.EntryCount(), 5001);
  keys_.Keys({keys::kEnd, keys::kF10});
  list.Process();
  EXPECT_EQ(list.HighlightedName(), "ZZ.ANS");
  EXPECT_EQ(ListRow(13), Line("  ", "ZZ.ANS", "1"));
  keys_.Text("f").Keys({keys::kPgDn, keys::kPgDn, keys::kF10});
  list.Process();
  EXPECT_EQ(list.HighlightedName(), "F0028.ANS") << "f round to F0000, two pages of 14 on";
  keys_.Text("z").Keys({keys::kPgUp, keys::kF10});
  list.Process();
  // From ZZ.ANS at index 5000, one page of 14 back is 4986.
  EXPECT_EQ(list.HighlightedName(), "F4986.ANS");
  list.Close();
}

TEST_F(DirectoryListTest, AFolderThatVanishedGivesTheNoticeAndTheListStays) {
  Folder("GONE");
  Folder("KEEP");
  File("A.ANS");
  DirectoryList list(Options("D:\\*.*"));
  Prepare(list);
  ASSERT_EQ(list.Open(), 0);
  // Removed after Open, so the list still shows the entry and Enter meets the failure.
  std::filesystem::remove(dir_ / "GONE");
  keys_.Keys({keys::kEnter, keys::kF10});
  list.Process();
  EXPECT_EQ(errors_, (std::vector<ReportedError>{{kErrorPathNotFound, "Cannot read D:\\GONE: path not found"}}));
  EXPECT_EQ(list.CurrentDirectory(), "D:\\");
  // The list was not replaced, so the vanished folder is still listed and highlighted.
  EXPECT_EQ(list.HighlightedName(), "GONE");
  EXPECT_NE(TopFrame().find(" D:\\ "), std::string::npos);

  // Still usable: into KEEP and back, a file chosen.
  keys_.Keys({keys::kDown, keys::kEnter});
  // Inside KEEP the highlight is on .., so Enter goes back up to KEEP, and one step down is A.ANS.
  keys_.Keys({keys::kEnter, keys::kDown, keys::kEnter});
  EXPECT_EQ(list.Process().end, ListEnd::kDone);
  EXPECT_EQ(list.HighlightedName(), "A.ANS");
  EXPECT_EQ(errors_.size(), 1u);
  list.Close();
  ExpectScreenAsBefore();
}

TEST_F(DirectoryListTest, AFolderWithoutReadPermissionGivesTheNotice) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: chmod 000 does not stop root's reads";
  Folder("LOCKED");
  // The folder's own entry stays visible, since listing it takes read permission on its parent.
  chmod((dir_ / "LOCKED").c_str(), 0);
  DirectoryList list(Options("D:\\*.*"));
  Prepare(list);
  ASSERT_EQ(list.Open(), 0);
  keys_.Keys({keys::kEnter, keys::kF10});
  list.Process();
  EXPECT_EQ(errors_, (std::vector<ReportedError>{{kErrorAccessDenied, "Cannot read D:\\LOCKED: access denied"}}));
  EXPECT_EQ(list.CurrentDirectory(), "D:\\");
  // The mode is put back so that nothing later, such as clearing the temporary directory, meets an
  // unreadable folder.
  chmod((dir_ / "LOCKED").c_str(), 0755);
  list.Close();
}

TEST_F(DirectoryListTest, OpeningOnAFolderThatCannotBeReadFallsBackToTheRoot) {
  File("A.ANS");
  {
    DirectoryList list(Options("D:\\GONE\\*.*"));
    Prepare(list);
    ASSERT_EQ(list.Open(), 0);
    EXPECT_EQ(errors_, (std::vector<ReportedError>{{kErrorPathNotFound, "Cannot read D:\\GONE: path not found"}}));
    EXPECT_EQ(list.CurrentDirectory(), "D:\\");
    EXPECT_EQ(list.HighlightedName(), "A.ANS");
    EXPECT_EQ(ListRow(0), Line("  ", "A.ANS", "1")) << "the notice came after the list was drawn";
    list.Close();
  }
  errors_.clear();
  {
    DirectoryList list(Options("Q:\\*.*"));  // a drive that is not in the table
    Prepare(list);
    ASSERT_EQ(list.Open(), 0);
    // The mask's folder is already the root, so its failure is reported once and no second read
    // follows.
    EXPECT_EQ(errors_, (std::vector<ReportedError>{{15, "Cannot read Q:\\: invalid drive"}}));
    EXPECT_EQ(list.EntryCount(), 0);
    EXPECT_EQ(list.HighlightedName(), "");
    // Enter does nothing on an empty list and Space only sounds the tone; neither may index into
    // the empty entries.
    keys_.Keys({keys::kEnter, keys::kSpace, keys::kDown, keys::kEsc});
    EXPECT_EQ(list.Process().end, ListEnd::kEscape) << "an empty list only leaves";
    list.Close();
  }
  ExpectScreenAsBefore();
}

}  // namespace
}  // namespace kaliven::ui

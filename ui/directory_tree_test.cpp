/*
 * Runs the tree on real folders in temporary directories, reached through mapped DOS drives, and
 * reads the result back from the screen, the highlighted path, the count of shown lines and the
 * recorded notices. Each test opens a tree, queues keys and then calls Process, which hands
 * control back at Enter, Esc or the F10 bound here to a program command. The tree keeps its state
 * between such runs, so later steps in a test build on the earlier ones.
 */
#include "ui/directory_tree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/drives.h"
#include "platform/key_codes.h"
#include "tests/support/test_support.h"
#include "ui/list_testing.h"

namespace kaliven::ui {
namespace {

namespace keys = platform::keys;
using testing::KeyScript;
using testing::ReportedError;

constexpr int kStop = 250;  // a program command: hands the tree back mid-way
constexpr int kTop = 6;     // the editor's interior: rows 6..19, columns 25..49
constexpr int kLeft = 25;
constexpr int kWidth = 25;

// googletest makes a new fixture for each test, so small_ starts out empty every time and errors_
// holds only that test's notices.
class DirectoryTreeTest : public testing::ListScreenTest {
 protected:
  void SetUp() override {
    ListScreenTest::SetUp();
    table_.Map('U', small_.path());
    platform::SetDriveTable(table_);
  }
  void TearDown() override {
    // Replaces the table whose U: and T: point at temporary folders, so that the mapping does not
    // outlast the test.
    platform::SetDriveTable(platform::DriveTable());
    ListScreenTest::TearDown();
  }

  // Drive T: with 6,110 folders: A0..A9, each with B0..B9, each with
  // C0..C9, each with D0..D4 (the fourth level alone holds 5,000). Built
  // once per process, by the tests that use it.
  void UseBigTree() {
    static test::TempDir big;  // removed when the process ends
    // The initialiser of a static local runs only on the first call, so a second test reuses the
    // folders. create_directories also makes missing parents, so naming the deepest level is
    // enough: 10 + 100 + 1,000 + 5,000 folders.
    static const bool built = [] {
      for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
          for (int c = 0; c < 10; ++c) {
            for (int d = 0; d < 5; ++d) {
              std::filesystem::create_directories(big.path() + "/A" + std::to_string(a) + "/B" + std::to_string(b) +
                                                  "/C" + std::to_string(c) + "/D" + std::to_string(d));
            }
          }
        }
      }
      return true;
    }();
    ASSERT_TRUE(built);
    // Repeated in each test, because table_ belongs to the fixture and not to the process.
    table_.Map('T', big.path());
    platform::SetDriveTable(table_);
  }

  DirectoryTreeOptions Options(char drive, std::string highlight) {
    DirectoryTreeOptions options;
    options.drive = drive;
    options.highlight = std::move(highlight);
    options.interior = {kTop, kLeft, 19, 49};
    // HighlightedLine searches for 0x2F, so the two have to change together.
    options.colours = {0x1F, 0x2F};
    return options;
  }
  // Call it before Open, or notices found while opening would go to the message box instead of
  // errors_.
  void Prepare(DirectoryTree& tree) {
    keys_.Install(tree.commands());
    tree.commands().Bind(keys::kF10, kStop);
    tree.SetErrorHook([this](int error, std::string_view message) {
      errors_.push_back({error, std::string(message)});
    });
  }
  static std::string TreeRow(int line) { return Row(kTop + line, kLeft, kWidth); }
  // The line with the highlight bar, or -1.
  static int HighlightedLine() {
    // 14 is the number of interior rows, 6 to 19.
    for (int line = 0; line < 14; ++line) {
      if (AttrAt(kTop + line, kLeft) == 0x2F) return line;
    }
    return -1;
  }
  // For a text of blanks alone find_last_not_of returns npos, which wraps to 0 when 1 is added, so
  // the whole text is erased.
  static std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

  platform::DriveTable table_;
  test::TempDir small_;
  KeyScript keys_;
  std::vector<ReportedError> errors_;
};

TEST_F(DirectoryTreeTest, OpensWithTheFolderFourLevelsDownExpandedAndHighlighted) {
  UseBigTree();
  DirectoryTree tree(Options('T', "T:\\a3\\B7\\C2\\D4"));
  Prepare(tree);
  ASSERT_EQ(tree.Open(), 0);
  EXPECT_EQ(tree.HighlightedPath(), "T:\\A3\\B7\\C2\\D4");
  EXPECT_EQ(tree.ShownCount(), 1 + 10 + 10 + 10 + 5) << "only the folders on the way were opened";
  // Shown: the root, A0..A3, B0..B7, C0..C2, D0..D4 (the 21st), ...: the
  // view is centred on it.
  const int line = HighlightedLine();
  ASSERT_EQ(line, 6);
  // Four levels indent by 8. The sign is "+" although D4 has no subfolders, because it has not
  // been read yet.
  EXPECT_EQ(Trimmed(TreeRow(line)), "        +D4");
  EXPECT_EQ(Trimmed(TreeRow(line - 5)), "      -C2");
  EXPECT_EQ(Trimmed(TreeRow(line - 6)), "      +C1");
  EXPECT_EQ(Trimmed(TreeRow(line + 1)), "      +C3");
  keys_.Keys({keys::kEnter});
  EXPECT_EQ(tree.Process().end, ListEnd::kDone);
  EXPECT_EQ(tree.HighlightedPath(), "T:\\A3\\B7\\C2\\D4");
  EXPECT_TRUE(errors_.empty());
  tree.Close();
  ExpectScreenAsBefore();
}

TEST_F(DirectoryTreeTest, ReachesAFolderFourLevelsDownByKeysAndClosesAgain) {
  UseBigTree();
  DirectoryTree tree(Options('T', ""));
  Prepare(tree);
  ASSERT_EQ(tree.Open(), 0);
  EXPECT_EQ(tree.HighlightedPath(), "T:\\");
  EXPECT_EQ(Trimmed(TreeRow(0)), "-T:\\");
  EXPECT_EQ(Trimmed(TreeRow(1)), "  +A0");
  EXPECT_EQ(tree.ShownCount(), 11);

  keys_.Repeat(keys::kDown, 3).Text("a");                       // A2, then the letter on to A3
  keys_.Keys({keys::kRight, keys::kRight});                     // open A3, on to B0
  keys_.Repeat(keys::kDown, 7).Text("+").Keys({keys::kRight});  // B7 opened, on to C0
  // From C0 down to C2, which the first Right opens; the second goes on to D0, and four more lines
  // lead to D4.
  keys_.Keys({keys::kDown, keys::kDown, keys::kRight, keys::kRight}).Repeat(keys::kDown, 4);
  keys_.Keys({keys::kEnter});
  EXPECT_EQ(tree.Process().end, ListEnd::kDone);
  EXPECT_EQ(tree.HighlightedPath(), "T:\\A3\\B7\\C2\\D4");
  EXPECT_EQ(Trimmed(TreeRow(HighlightedLine())), "        +D4");

  // "-" on a closed folder goes to its parent, on an open one closes it;
  // Left does the same.
  keys_.Text("-").Keys({keys::kF10});
  tree.Process();
  EXPECT_EQ(tree.HighlightedPath(), "T:\\A3\\B7\\C2");
  const int shown = tree.ShownCount();
  // "-" closes C2 and hides its five subfolders with the highlight still on C2; Left then finds it
  // closed and goes up to B7.
  keys_.Text("-").Keys({keys::kLeft, keys::kEnter});
  EXPECT_EQ(tree.Process().end, ListEnd::kDone);
  EXPECT_EQ(tree.ShownCount(), shown - 5);
  EXPECT_EQ(tree.HighlightedPath(), "T:\\A3\\B7");

  // Folders read once stay read; the letter search goes round.
  keys_.Keys({keys::kHome}).Text("b").Keys({keys::kF10});
  tree.Process();
  EXPECT_EQ(tree.HighlightedPath(), "T:\\A3\\B0");
  keys_.Keys({keys::kEsc});
  EXPECT_EQ(tree.Process().end, ListEnd::kEscape);
  EXPECT_TRUE(errors_.empty());
  tree.Close();
}

TEST_F(DirectoryTreeTest, TheHostDriveLeavesOutTheKernelFoldersAndReachesAnyFolder) {
  std::filesystem::create_directories(small_ / "srv/bbs/display");
  ASSERT_EQ(symlink("/proc", (small_ / "srv/PROCLINK").c_str()), 0);
  const std::string wanted = test::DosPathOf(small_ / "srv/bbs/display");
  // A longer path would be left out of the tree, so a deep temporary directory fails here and not
  // in the checks below.
  ASSERT_LE(wanted.size(), platform::kMaxDosPathLength);

  DirectoryTree tree(Options('C', wanted));  // C: is "/"
  Prepare(tree);
  ASSERT_EQ(tree.Open(), 0);
  EXPECT_EQ(tree.HighlightedPath(), wanted);

  std::set<std::string> shown;
  keys_.Keys({keys::kHome, keys::kF10});
  tree.Process();
  // Each pass notes one path and moves a line down. As nothing is opened on the way, a set as
  // large as ShownCount shows that every line was visited and has its own path.
  for (int i = 0; i < tree.ShownCount(); ++i) {
    shown.insert(tree.HighlightedPath());
    keys_.Keys({keys::kDown, keys::kF10});
    tree.Process();
  }
  EXPECT_EQ(static_cast<int>(shown.size()), tree.ShownCount());
  for (const char* kernel : {"C:\\PROC", "C:\\SYS", "C:\\DEV"}) EXPECT_EQ(shown.count(kernel), 0u) << kernel;
  EXPECT_EQ(shown.count(test::DosPathOf(small_ / "srv/bbs")), 1u);
  // Its parent srv was read on the way to the wanted folder, so the link is missing because it was
  // left out, not because srv was never listed.
  EXPECT_EQ(shown.count(test::DosPathOf(small_ / "srv/PROCLINK")), 0u) << "a link into /proc";
  EXPECT_TRUE(errors_.empty());
  tree.Close();
}

TEST_F(DirectoryTreeTest, FoldersWhosePathWouldNotFitARecordAreLeftOut) {
  std::filesystem::create_directories(small_ / std::string(76, 'X'));  // "U:\" and 76: 79 characters
  std::filesystem::create_directories(small_ / std::string(77, 'Y'));
  std::filesystem::create_directories(small_ / "display");
  for (bool upperCase : {true, false}) {
    DirectoryTreeOptions options = Options('U', "U:\\DISPLAY");
    options.upperCase = upperCase;
    DirectoryTree tree(options);
    Prepare(tree);
    ASSERT_EQ(tree.Open(), 0);
    // The root, DISPLAY and the folder of 76 X; the one of 77 Y would need 80 characters.
    EXPECT_EQ(tree.ShownCount(), 3);
    EXPECT_EQ(Trimmed(TreeRow(1)), upperCase ? "  +DISPLAY" : "  +display");
    // The path is built from the DOS names, so it stays in upper case even when the host's
    // spelling is shown.
    EXPECT_EQ(tree.HighlightedPath(), "U:\\DISPLAY");
    // The name is longer than the row, so only indent and sign are compared.
    EXPECT_EQ(TreeRow(2).substr(0, 3), "  +");
    keys_.Keys({keys::kDown, keys::kEnter});
    tree.Process();
    EXPECT_EQ(tree.HighlightedPath(), "U:\\" + std::string(76, 'X'));
    tree.Close();
  }
}

TEST_F(DirectoryTreeTest, AFolderThatCannotBeReadGivesTheNoticeAndTheTreeGoesOn) {
  std::filesystem::create_directories(small_ / "GONE");
  std::filesystem::create_directories(small_ / "KEEP/INNER");
  DirectoryTree tree(Options('U', "U:\\KEEP\\MISSING"));
  Prepare(tree);
  ASSERT_EQ(tree.Open(), 0);
  EXPECT_EQ(tree.HighlightedPath(), "U:\\KEEP") << "as far as the path leads";
  // The root, GONE, KEEP and INNER: KEEP was opened because a further component followed it.
  EXPECT_EQ(tree.ShownCount(), 4);

  // GONE was listed with the root but not read itself, so its first read comes after the removal
  // and fails.
  std::filesystem::remove(small_ / "GONE");
  keys_.Keys({keys::kUp, keys::kRight, keys::kF10});
  tree.Process();
  EXPECT_EQ(errors_, (std::vector<ReportedError>{{kErrorPathNotFound, "Cannot read U:\\GONE: path not found"}}));
  EXPECT_EQ(Trimmed(TreeRow(1)), "   GONE") << "shown without subfolders";
  // Right on GONE changes nothing now. Two steps down reach INNER, the last line, and the third
  // stays there.
  keys_.Keys({keys::kRight, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
  EXPECT_EQ(tree.Process().end, ListEnd::kDone);
  EXPECT_EQ(tree.HighlightedPath(), "U:\\KEEP\\INNER");
  EXPECT_EQ(errors_.size(), 1u) << "a folder that failed is not read again";

  tree.Hide();
  ExpectScreenAsBefore();
  tree.Close();

  DirectoryTreeOptions outside = Options('U', "");
  outside.interior = {0, kLeft, 19, 49};
  DirectoryTree offScreen(outside);
  EXPECT_EQ(offScreen.Open(), kErrorWindowOutsideScreen);
  ExpectScreenAsBefore();
}

TEST_F(DirectoryTreeTest, ADriveThatCannotBeReadShowsItsRootAlone) {
  DirectoryTree tree(Options('Q', "Q:\\BBS"));
  Prepare(tree);
  ASSERT_EQ(tree.Open(), 0);
  // The notice is held while the tree is built, yet it has arrived by the time Open returns.
  EXPECT_EQ(errors_, (std::vector<ReportedError>{{15, "Cannot read Q:\\: invalid drive"}}));
  EXPECT_EQ(tree.ShownCount(), 1);
  EXPECT_EQ(Trimmed(TreeRow(0)), " Q:\\");
  // Right on the unreadable root tries no second read, so the count of notices stays at one.
  keys_.Keys({keys::kRight, keys::kEsc});
  EXPECT_EQ(tree.Process().end, ListEnd::kEscape);
  EXPECT_EQ(errors_.size(), 1u);
  tree.Close();
}

}  // namespace
}  // namespace kaliven::ui

/*
 * Drives a HelpViewer with scripted keys and compares what it draws with the expected text, cell
 * by cell where it matters. The two builder functions supply help files as text, which Parsed
 * turns into the HelpFile given to Create. RunWithKeys then feeds the keys through the get-key
 * hook and keeps a copy of the screen at every key request, so a test reads the effect of key i in
 * seen_[i + 1]. The fixture paints a pattern over the screen beforehand, and that pattern must
 * stand there again once the window has closed.
 */
#include "ui/help_viewer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "tests/support/test_support.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {
namespace {

namespace keys = platform::keys;
using platform::Screen;
using platform::TextScreen;

// The editor's window: interior rows 5..23, columns 2..79, frame on rows 4
// and 24 and columns 1 and 80.
constexpr int kTop = 5;
constexpr int kBottom = 23;
constexpr int kLeft = 2;

std::string Numbered(const std::string& prefix, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + (i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return text;
}

// Topic 15 stands before topic 3 on purpose: the index must sort by number, and a file already in
// order would not show that. Topic 1, with 40 lines, overflows the 19 rows of the window. The
// lines end in CR LF here and in a bare LF in PagedFile, so both endings go through the parser.
std::string ScrollFile() {
  return "; the editor's help\r\n"
         "#HELP SCROLL\r\n"
         "#TOPIC 1 Destination Screen Name\r\n" +
         Numbered("line ", 40) +
         "#TOPIC 2 Set Number\r\n"
         "The number of the set.\r\n"
         "#TOPIC 15 Days Of The Week\r\n"
         "Each day the set may run on.\r\n"
         "#TOPIC 3 Wrapping\r\n" +
         std::string(70, 'a') + " " + std::string(20, 'b') + "\r\n" + std::string(100, 'c') + "\r\n";
}

// The middle page has 25 lines, more than the 19 rows of the window, so that Down has something to
// scroll inside a page. The pages around it have one line each.
std::string PagedFile() {
  return "#HELP PAGED\n"
         "#TOPIC 1 Paged Topic\n"
         "page one\n"
         "#PAGE\n" +
         Numbered("two ", 25) +
         "#PAGE\n"
         "page three\n";
}

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPlainOutputForTesting([](std::string_view) {});
    platform::ResetScreenForTesting();
    // The character changes with row and column and the attribute with the row, so a window put
    // back one row or column off differs from before_. A blank screen would hide such a shift.
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        Screen().Put(row, column, static_cast<uint8_t>('A' + (row * 3 + column) % 26), static_cast<uint8_t>(row));
      }
    }
    // A copy taken after the fill and before any viewer runs; ExpectScreenAsBefore compares with
    // it.
    before_ = Screen();
  }
  void TearDown() override {
    platform::ResetScreenForTesting();
    platform::SetPlainOutputForTesting({});
  }

  // Runs viewer at topic with the keys; seen_[i] is the screen as it stood
  // when key i was asked for (the last one: when input had run out).
  int RunWithKeys(HelpViewer& viewer, int topic, std::vector<uint16_t> typed) {
    // The hook set below holds a reference to this local queue, so it is good only until this
    // function returns. A further run of the same viewer must come through here again, which
    // replaces the hook.
    std::deque<uint16_t> queue(typed.begin(), typed.end());
    seen_.clear();
    viewer.commands().SetGetKeyHook([&]() -> std::optional<uint16_t> {
      // The copy is taken before the queue is looked at, so a request that finds no key left is
      // recorded too. With no keys typed there is still one screen to examine; when the last key
      // closes the window, there are as many screens as keys.
      seen_.push_back(Screen());
      if (queue.empty()) return std::nullopt;
      const uint16_t key = queue.front();
      queue.pop_front();
      return key;
    });
    const int result = viewer.Run(topic);
    // Catches a viewer that closes too early, for example one that takes Esc in the index for the
    // end of the run although a topic is there to go back to.
    EXPECT_TRUE(queue.empty()) << "keys left unread";
    return result;
  }

  static HelpFile Parsed(const std::string& bytes) {
    HelpFile file;
    std::string message;
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can't stand in a function
    // that returns a value. After a failure the test goes on with whatever file holds.
    EXPECT_EQ(ParseHelpFile(bytes, "KALIVEN.HLP", file, message), 0) << message;
    return file;
  }

  void ExpectScreenAsBefore() {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        // ASSERT stops at the first differing cell, so a window left open gives one message and
        // not thousands. It leaves only this helper; the calling test goes on.
        ASSERT_EQ(Screen().At(row, column), before_.At(row, column)) << row << "," << column;
      }
    }
  }

  // row counts from 1 inside the window: row 1 is screen row 5 and row 19 is screen row 23. The 78
  // characters are columns 2 to 79.
  static std::string Interior(const TextScreen& screen, int row) { return screen.RowText(kTop + row - 1, kLeft, 78); }
  // Comparing with the padded text also proves that the rest of the row is blank, with nothing of
  // the background pattern showing through.
  static std::string Padded(std::string text) {
    text.resize(78, ' ');
    return text;
  }

  TextScreen before_;
  std::vector<TextScreen> seen_;
};

TEST_F(HelpViewerTest, ShowsTheTopicInItsWindowAndEscPutsBackTheScreen) {
  HelpViewerOptions options;
  options.style.textAttr = 0x1F;
  options.style.headerAttr = 0x2F;
  HelpViewer viewer(options);
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  EXPECT_EQ(viewer.variant(), HelpVariant::kScroll);

  EXPECT_EQ(RunWithKeys(viewer, 2, {keys::kEsc}), kCmdQuit);
  // Fatal, since the lines below index seen_; one key that closes the window means one key
  // request.
  ASSERT_EQ(seen_.size(), 1u);
  const TextScreen& shown = seen_[0];
  EXPECT_EQ(shown.RowText(4, 2, 14), " <ESC> - EXIT ");
  // The centred texts follow from the 80 columns: 20 characters leave 60, so 30 columns stand on
  // the left and the text starts in column 31. " Set Number " has 12 characters and starts in
  // column 35 in the same way.
  EXPECT_EQ(shown.RowText(4, 31, 20), " KALIVEN HELP INDEX ");
  EXPECT_EQ(shown.RowText(4, 66, 14), " <F1> - INDEX ");
  EXPECT_EQ(shown.At(4, 31).attr, 0x2F);
  EXPECT_EQ(shown.At(4, 1).ch, 0xD5);
  EXPECT_EQ(shown.At(24, 80).ch, 0xBE);
  EXPECT_EQ(Interior(shown, 1), Padded("The number of the set."));
  EXPECT_EQ(shown.At(kTop, kLeft).attr, 0x1F);
  EXPECT_EQ(Interior(shown, 2), Padded(""));
  EXPECT_EQ(shown.RowText(24, 35, 12), " Set Number ") << "the title centred in the bottom line";
  EXPECT_FALSE(shown.cursorVisible);
  ExpectScreenAsBefore();
  // Checked separately because ExpectScreenAsBefore compares cells and not the cursor.
  EXPECT_TRUE(Screen().cursorVisible);
}

TEST_F(HelpViewerTest, ScrollsALongTopic) {
  HelpViewer viewer;
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  RunWithKeys(viewer, 1,
              {keys::kUp, keys::kDown, keys::kPgDn, keys::kPgDn, keys::kDown, keys::kPgUp, keys::kHome, keys::kEnd,
               keys::kEsc});
  ASSERT_EQ(seen_.size(), 9u);
  struct Step {
    int firstLine;  // the line on the window's top row
    const char* where;
  } steps[] = {
      {1, " LINES 1-19 OF 40 "},   // at the start
      {1, " LINES 1-19 OF 40 "},   // Up at the top: nothing
      {2, " LINES 2-20 OF 40 "},   // Down
      {21, " LINES 21-39 OF 40 "}, // PgDn: one window on
      {22, " LINES 22-40 OF 40 "}, // PgDn: as far as the end shows
      {22, " LINES 22-40 OF 40 "}, // Down at the end: nothing
      {3, " LINES 3-21 OF 40 "},   // PgUp
      {1, " LINES 1-19 OF 40 "},   // Home
      {22, " LINES 22-40 OF 40 "}, // End
  };
  // Step i is the screen before key i is handled, so it shows the effect of keys 0 to i - 1. The
  // last top line is 40 - 19 + 1 = 22: PgDn from 21 stops there instead of going to 40, and PgUp
  // from 22 gives 22 - 19 = 3.
  for (size_t i = 0; i < std::size(steps); ++i) {
    const std::string first = std::string("line ") + (steps[i].firstLine < 10 ? "0" : "") +
                              std::to_string(steps[i].firstLine);
    EXPECT_EQ(Interior(seen_[i], 1), Padded(first)) << "step " << i;
    const std::string where = steps[i].where;
    EXPECT_EQ(seen_[i].RowText(24, 80 - static_cast<int>(where.size()), static_cast<int>(where.size())), where)
        << "step " << i;
  }
  EXPECT_EQ(Interior(seen_[8], 19), Padded("line 40"));
  ExpectScreenAsBefore();
}

TEST_F(HelpViewerTest, WrapsLinesWiderThanTheWindow) {
  HelpViewer viewer;
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  // The first source line has 70 + 1 + 20 = 91 characters, more than 78, so it breaks at its
  // blank, which is dropped. The 100 letters without a blank split into 78 and 22.
  RunWithKeys(viewer, 3, {});
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(Interior(seen_[0], 1), Padded(std::string(70, 'a')));
  EXPECT_EQ(Interior(seen_[0], 2), Padded(std::string(20, 'b')));
  EXPECT_EQ(Interior(seen_[0], 3), std::string(78, 'c')) << "a word wider than the window is cut";
  EXPECT_EQ(Interior(seen_[0], 4), Padded(std::string(22, 'c')));
}

TEST_F(HelpViewerTest, F1ShowsTheIndexAndEnterTheChosenTopic) {
  HelpViewerOptions options;
  options.highlightAttr = 0x70;
  HelpViewer viewer(options);
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  RunWithKeys(viewer, 2,
              {keys::kF1, keys::kDown, keys::kEnter,  // topic 3
               keys::kF1, keys::kEsc,                 // back to topic 3
               keys::kF1, keys::kEnd, keys::kEnter,   // topic 15
               keys::kEsc});
  ASSERT_EQ(seen_.size(), 9u);
  // seen_[0] is topic 2 as opened; seen_[1] is the first screen after F1.
  const TextScreen& index = seen_[1];
  EXPECT_EQ(Interior(index, 1), Padded("   1  Destination Screen Name"));
  EXPECT_EQ(Interior(index, 2), Padded("   2  Set Number"));
  EXPECT_EQ(Interior(index, 3), Padded("   3  Wrapping"));
  EXPECT_EQ(Interior(index, 4), Padded("  15  Days Of The Week"));
  EXPECT_EQ(Interior(index, 5), Padded(""));
  EXPECT_EQ(index.At(kTop + 1, kLeft).attr, 0x70) << "the highlight starts on the topic shown";
  EXPECT_EQ(index.At(kTop + 1, 79).attr, 0x70);
  EXPECT_EQ(index.At(kTop, kLeft).attr, options.style.textAttr);
  EXPECT_EQ(seen_[2].At(kTop + 2, kLeft).attr, 0x70) << "Down moves it";
  EXPECT_EQ(Interior(seen_[3], 1), Padded(std::string(70, 'a'))) << "Enter shows topic 3";
  EXPECT_EQ(Interior(seen_[5], 1), Padded(std::string(70, 'a'))) << "Esc in the index goes back to the topic";
  EXPECT_EQ(seen_[7].At(kTop + 3, kLeft).attr, 0x70) << "End: the last entry";
  EXPECT_EQ(Interior(seen_[8], 1), Padded("Each day the set may run on."));
  ExpectScreenAsBefore();
}

TEST_F(HelpViewerTest, ATopicTheFileLacksOpensTheIndex) {
  HelpViewer viewer;
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  // Esc in the index closes the window: there is no topic to go back to.
  EXPECT_EQ(RunWithKeys(viewer, 77, {keys::kEsc}), kCmdQuit);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(Interior(seen_[0], 1), Padded("   1  Destination Screen Name"));
  EXPECT_EQ(seen_[0].At(kTop, kLeft).attr, HelpViewerOptions{}.highlightAttr);
  ExpectScreenAsBefore();

  // Topic 0 is not in the file either, so the index opens on its first entry. Down and Enter then
  // choose topic 2, and this time Esc closes the window from a topic.
  RunWithKeys(viewer, 0, {keys::kDown, keys::kEnter, keys::kEsc});
  EXPECT_EQ(Interior(seen_[2], 1), Padded("The number of the set."));
}

TEST_F(HelpViewerTest, PagedFilesTurnPages) {
  HelpViewer viewer;
  ASSERT_EQ(viewer.Create(Parsed(PagedFile())), 0);
  EXPECT_EQ(viewer.variant(), HelpVariant::kPaged);
  RunWithKeys(viewer, 1,
              {keys::kPgUp, keys::kPgDn, keys::kDown, keys::kDown, keys::kPgDn, keys::kPgDn, keys::kHome,
               keys::kEnd, keys::kPgUp, keys::kEsc});
  ASSERT_EQ(seen_.size(), 10u);
  struct Step {
    const char* firstRow;
    const char* where;
  } steps[] = {
      {"page one", " PAGE 1 OF 3 "},    // at the start
      {"page one", " PAGE 1 OF 3 "},    // PgUp on the first page: nothing
      {"two 01", " PAGE 2 OF 3 "},      // PgDn
      {"two 02", " PAGE 2 OF 3 "},      // Down scrolls a page longer than the window
      {"two 03", " PAGE 2 OF 3 "},
      {"page three", " PAGE 3 OF 3 "},  // PgDn starts the next page at its top
      {"page three", " PAGE 3 OF 3 "},  // PgDn on the last page: nothing
      {"page one", " PAGE 1 OF 3 "},    // Home
      {"page three", " PAGE 3 OF 3 "},  // End
      {"two 01", " PAGE 2 OF 3 "},      // PgUp
  };
  // Two cases rest on the order of the keys: PgDn leaves page 2 while it stands at "two 03", and
  // the later PgUp comes back to it at "two 01", so the scroll position is not kept from one visit
  // to the next.
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(Interior(seen_[i], 1), Padded(steps[i].firstRow)) << "step " << i;
    EXPECT_EQ(seen_[i].RowText(24, 67, 13), steps[i].where) << "step " << i;
  }
  EXPECT_EQ(Interior(seen_[0], 2), Padded("")) << "only the page's own lines";
  EXPECT_EQ(seen_[0].RowText(24, 34, 13), " Paged Topic ");
  ExpectScreenAsBefore();
}

TEST_F(HelpViewerTest, AFileThatFailsGivesItsErrorAndNoWindow) {
  test::TempDir dir;
  const std::string dos = test::DosPathOf(dir.path());
  HelpViewer viewer;
  EXPECT_EQ(viewer.Create(dos + "\\KALIVEN.HLP"), kErrorFileNotFound);
  EXPECT_EQ(viewer.message(), dos + "\\KALIVEN.HLP not found");
  EXPECT_EQ(viewer.variant(), HelpVariant::kScroll);
  // Run after a failed Create must return at once, without asking for a key or touching the
  // screen.
  EXPECT_EQ(RunWithKeys(viewer, 1, {}), kCmdQuit);
  EXPECT_TRUE(seen_.empty()) << "no window, no key read";
  ExpectScreenAsBefore();

  test::WriteFile(dir / "KALIVEN.HLP", "#HELP PAGED\n#TOPIC 1 a\n#TOPIC 1 b\n");
  EXPECT_EQ(viewer.Create(dos + "\\KALIVEN.HLP"), kErrorBadHelpFile);
  EXPECT_EQ(viewer.message(), dos + "\\KALIVEN.HLP line 3: topic 1 is already on line 2");
  // The rejected text says PAGED, yet the variant stays SCROLL: nothing of a file that fails to
  // load is kept. The same viewer then accepts a good file below.
  EXPECT_EQ(viewer.variant(), HelpVariant::kScroll);

  test::WriteFile(dir / "KALIVEN.HLP", PagedFile());
  EXPECT_EQ(viewer.Create(dos + "\\KALIVEN.HLP"), 0);
  EXPECT_EQ(viewer.variant(), HelpVariant::kPaged);

  HelpViewerOptions offScreen;
  offScreen.interior = {1, 2, 23, 79};  // no room for the top frame line
  HelpViewer misplaced(offScreen);
  EXPECT_EQ(misplaced.Create(Parsed(ScrollFile())), kErrorWindowOutsideScreen);
}

TEST_F(HelpViewerTest, ProgramCommandsCloseTheWindowAndAreHandedBack) {
  HelpViewer viewer;
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  viewer.commands().Bind(keys::kF10, 250);
  // Down comes first to show that the viewer is running normally when F10 arrives; the result is
  // the bound number 250, not kCmdQuit.
  EXPECT_EQ(RunWithKeys(viewer, 1, {keys::kDown, keys::kF10}), 250);
  ExpectScreenAsBefore();
}

TEST_F(HelpViewerTest, ReadsTheKeyboardWithoutHooks) {
  HelpViewer viewer;
  ASSERT_EQ(viewer.Create(Parsed(ScrollFile())), 0);
  // No hook is set here, so the keys travel through the platform's own input queue. F1 opens the
  // index on topic 2, Enter shows that topic again and Esc closes the window.
  platform::SetTestInputExpected(true);
  platform::PushTestKey(keys::kF1);
  platform::PushTestKey(keys::kEnter);
  platform::PushTestKey(keys::kEsc);
  EXPECT_EQ(viewer.Run(2), kCmdQuit);
  EXPECT_FALSE(platform::KeyPressed()) << "all three keys read";
  // The input state belongs to the platform layer and outlives the viewer, so it is put back for
  // the tests that follow.
  platform::SetTestInputExpected(false);
  platform::ClearInputForTesting();
  ExpectScreenAsBefore();
}

}  // namespace
}  // namespace kaliven::ui

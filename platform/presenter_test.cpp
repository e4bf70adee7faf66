#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/cp437.h"
#include "platform/virtual_terminal_testing.h"

namespace kaliven::platform {
namespace {

using testing::VirtualTerminal;

// Changes a few cells and the cursor at random (fixed seed).
void Scribble(TextScreen& screen, std::mt19937& random, int cells) {
  std::uniform_int_distribution<int> row(1, TextScreen::kRows);
  std::uniform_int_distribution<int> column(1, TextScreen::kColumns);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < cells; ++i) {
    screen.Put(row(random), column(random), static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)));
  }
  screen.cursorRow = row(random);
  screen.cursorColumn = column(random);
  screen.cursorVisible = byte(random) % 2 == 0;
}

struct PresenterCase {
  const char* name;
  PresenterOptions options;
};

class PresenterReplay : public ::testing::TestWithParam<PresenterCase> {};

// Updates after a full redraw must leave the terminal exactly as a fresh
// full redraw of the same screen does, and that must show the screen's
// glyphs at its top left.
TEST_P(PresenterReplay, UpdatesGiveTheSameTerminalAsAFullRedraw) {
  const PresenterOptions options = GetParam().options;
  std::mt19937 random(1234);
  TextScreen screen;
  Presenter presenter(options);
  VirtualTerminal incremental(options.terminalRows, options.terminalColumns, options.utf8);
  for (int step = 0; step < 40; ++step) {
    Scribble(screen, random, step == 0 ? 2000 : step % 7 + 1);
    incremental.Feed(presenter.Update(screen));

    Presenter fresh(options);
    VirtualTerminal redrawn(options.terminalRows, options.terminalColumns, options.utf8);
    redrawn.Feed(fresh.Update(screen));
    ASSERT_TRUE(incremental.SameAs(redrawn)) << "step " << step;
  }
  const int rows = std::min(options.terminalRows, TextScreen::kRows);
  const int columns = std::min(options.terminalColumns, TextScreen::kColumns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      uint8_t ch = screen.At(row, column).ch;
      char32_t expected = Cp437ToUnicode(ch);
      if (!options.utf8 && (ch < 0x20 || ch == 0x7F)) expected = U' ';
      ASSERT_EQ(incremental.At(row, column).glyph, expected) << row << "," << column;
    }
  }
  // Beyond the 80 by 25 screen a larger terminal stays blank.
  if (options.terminalColumns > TextScreen::kColumns) {
    EXPECT_EQ(incremental.At(1, 81).glyph, U' ');
  }
  if (options.terminalRows > TextScreen::kRows) {
    EXPECT_EQ(incremental.At(26, 1).glyph, U' ');
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PresenterReplay,
    ::testing::Values(PresenterCase{"Utf8Colour", {true, false, 25, 80}},
                      PresenterCase{"RawMonochrome", {false, true, 25, 80}},
                      PresenterCase{"Larger", {true, false, 30, 100}}),
    [](const ::testing::TestParamInfo<PresenterCase>& param) { return param.param.name; });

TEST(Presenter, SendsOnlyWhatChanged) {
  TextScreen screen;
  Presenter presenter;
  presenter.Update(screen);
  EXPECT_EQ(presenter.Update(screen), "") << "nothing changed, nothing sent";

  screen.Put(5, 10, 0xD5, 0x1F);
  const std::string update = presenter.Update(screen);
  // One cursor move to the cell, its colours, the UTF-8 glyph U+2552, and
  // the cursor put back.
  EXPECT_NE(update.find("\x1b[5;10H\x1b[0;97;44m\xE2\x95\x92"), std::string::npos) << update;
  EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
  EXPECT_LT(update.size(), 40u);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A terminal smaller than the screen shows one message, nothing of the
// screen, until it is made large enough; then the whole screen is there.
TEST(Presenter, SmallerTerminalShowsOneMessageUntilLargeEnough) {
  struct Size {
    int columns;
    int rows;
  };
  const Size sizes[] = {{70, 20}, {79, 25}, {80, 24}, {40, 10}, {20, 3}, {10, 1}};
  std::mt19937 random(99);
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    TextScreen screen;
    Scribble(screen, random, 2000);
    Presenter presenter(PresenterOptions{true, false, size.rows, size.columns});
    VirtualTerminal small(size.rows, size.columns, true);
    small.Feed(presenter.Update(screen));
    EXPECT_TRUE(presenter.TerminalTooSmall());

    const std::string message = "KALIVEN needs a terminal of at least 80 x 25; this one is " +
                                std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".";
    std::string shown;
    int lastRow = 0;
    for (int row = 1; row <= size.rows; ++row) {
      const std::string line = Trimmed(small.RowUtf8(row));
      if (line.empty()) continue;
      EXPECT_EQ(lastRow, row - 1) << "the message's lines follow one another from the top";
      lastRow = row;
      if (!shown.empty()) shown += ' ';
      shown += line;
    }
    EXPECT_EQ(presenter.LowestRowInUse(), lastRow);
    if (size.columns * size.rows > static_cast<int>(message.size()) * 2) {
      EXPECT_EQ(shown, message);
    } else {
      EXPECT_EQ(message.rfind(shown, 0), 0u) << "as much of the message as fits: " << shown;
    }
    EXPECT_FALSE(small.cursorVisible());

    // The program goes on drawing meanwhile: nothing more is sent.
    Scribble(screen, random, 20);
    EXPECT_EQ(presenter.Update(screen), "");

    // Made large enough: the whole screen, as a fresh full redraw shows it.
    presenter.SetTerminalSize(25, 80);
    VirtualTerminal large(25, 80, true);
    large.Feed(presenter.Update(screen));
    Presenter fresh;
    VirtualTerminal redrawn(25, 80, true);
    redrawn.Feed(fresh.Update(screen));
    EXPECT_TRUE(large.SameAs(redrawn));
    EXPECT_FALSE(presenter.TerminalTooSmall());
  }
}

TEST(Presenter, KeypadModeSentOnlyWhenAskedAndChanged) {
  TextScreen screen;
  Presenter presenter;
  VirtualTerminal terminal(25, 80, true);
  const std::string first = presenter.Update(screen);
  EXPECT_EQ(first.find("\x1b="), std::string::npos);
  EXPECT_EQ(first.find("\x1b>"), std::string::npos);
  EXPECT_FALSE(presenter.KeypadModeSent());
  terminal.Feed(first);

  presenter.SetNumericKeypad(false);  // NumLock off: application mode
  const std::string off = presenter.Update(screen);
  EXPECT_EQ(off, "\x1b=");
  terminal.Feed(off);
  EXPECT_TRUE(terminal.applicationKeypad());
  presenter.SetNumericKeypad(false);
  EXPECT_EQ(presenter.Update(screen), "") << "already in that mode";

  presenter.SetNumericKeypad(true);
  screen.Put(1, 1, 'x', 0x07);
  const std::string on = presenter.Update(screen);
  EXPECT_EQ(on.rfind("\x1b>", 0), 0u) << "with the screen's changes";
  terminal.Feed(on);
  EXPECT_FALSE(terminal.applicationKeypad());
  EXPECT_TRUE(presenter.KeypadModeSent());
}

// Typing into an entry field: each character costs its glyph, the cursor
// hidden and shown around it and the attribute where it changed, never a
// cursor move, because the terminal's cursor already stands there.
TEST(Presenter, TypedCharacterCostsFewBytes) {
  TextScreen screen;
  screen.FillArea({8, 25, 8, 36}, ' ', 0x1F);
  screen.cursorRow = 8;
  screen.cursorColumn = 25;
  Presenter presenter;
  VirtualTerminal terminal(25, 80, true);
  terminal.Feed(presenter.Update(screen));
  size_t most = 0;
  for (int i = 0; i < 12; ++i) {
    screen.Put(8, 25 + i, static_cast<uint8_t>('A' + i), 0x70);
    screen.cursorColumn = std::min(25 + i + 1, 36);
    const std::string update = presenter.Update(screen);
    terminal.Feed(update);
    most = std::max(most, update.size());
    if (i > 0 && i < 11) {
      EXPECT_EQ(update, "\x1b[?25l" + std::string(1, static_cast<char>('A' + i)) + "\x1b[?25h");
    }
  }
  EXPECT_LE(most, 64u);
  Presenter fresh;
  VirtualTerminal redrawn(25, 80, true);
  redrawn.Feed(fresh.Update(screen));
  EXPECT_TRUE(terminal.SameAs(redrawn));
}

TEST(Presenter, LowestRowInUse) {
  TextScreen screen;
  Presenter presenter;
  presenter.Update(screen);
  EXPECT_EQ(presenter.LowestRowInUse(), 0);
  screen.Put(10, 5, 'x', 0x07);
  screen.FillArea({24, 1, 24, 80}, ' ', 0x08);  // a shadow row on black shows nothing
  presenter.Update(screen);
  EXPECT_EQ(presenter.LowestRowInUse(), 10);
  screen.Put(25, 80, ' ', 0x17);  // a blue background does
  presenter.Update(screen);
  EXPECT_EQ(presenter.LowestRowInUse(), 25);
}

TEST(Presenter, AttributesAsAnsiSequences) {
  struct Case {
    uint8_t attr;
    bool monochrome;
    const char* sgr;
  };
  const Case cases[] = {
      {0x1F, false, "\x1b[0;97;44m"},    // bright white on blue
      {0x2F, false, "\x1b[0;97;42m"},    // bright white on green
      {0x01, false, "\x1b[0;34;40m"},    // blue on black
      {0x4E, false, "\x1b[0;93;41m"},    // yellow on red
      {0x9E, false, "\x1b[0;93;44;5m"},  // blinking
      {0x0F, true, "\x1b[0;1m"},         // bright
      {0x70, true, "\x1b[0;7m"},         // reverse
      {0x08, true, "\x1b[0;2m"},         // dark
      {0x01, true, "\x1b[0;4m"},         // underline
      {0x07, true, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    Presenter presenter(PresenterOptions{true, c.monochrome, 25, 80});
    EXPECT_EQ(presenter.AttributeSequence(c.attr), c.sgr) << std::hex << int{c.attr};
  }
}

}  // namespace
}  // namespace kaliven::platform

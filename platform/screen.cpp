/*
 * Keeps the text screen as an array of cells in memory and runs a console that writes into a
 * rectangle of it. Console text passes through a small control-character interpreter that moves
 * the screen's cursor, wraps and scrolls; when headless, a copy also leaves as plain text through
 * a test sink or standard output. The console area, attributes, recent lines and test overrides
 * are process-wide variables shared by these functions. ConsoleWrite only changes cells, while
 * ConsoleWriteLine also presents them.
 */
#include "platform/screen.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace kaliven::platform {

// --- The cell array -------------------------------------------------------

Cell& TextScreen::At(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    // Reset on each outside access, so a value written through an earlier outside reference is not
    // read back here.
    scratch_ = Cell{};
    return scratch_;
  }
  return cells_[row - 1][column - 1];
}

const Cell& TextScreen::At(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return scratch_;
  return cells_[row - 1][column - 1];
}

void TextScreen::Put(int row, int column, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  cells_[row - 1][column - 1] = Cell{ch, attr};
}

void TextScreen::PutText(int row, int column, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    int target = column + static_cast<int>(i);
    // Columns past the right edge end the loop, but those left of column 1 are merely skipped by
    // Put. "ABCD" at column -1 therefore shows C in column 1 and D in column 2.
    if (target > kColumns) break;
    Put(row, target, static_cast<uint8_t>(text[i]), attr);
  }
}

void TextScreen::Fill(uint8_t ch, uint8_t attr) { FillArea(kWholeScreen, ch, attr); }

void TextScreen::FillArea(const ScreenArea& area, uint8_t ch, uint8_t attr) {
  for (int row = std::max(area.top, 1); row <= std::min(area.bottom, kRows); ++row) {
    for (int column = std::max(area.left, 1); column <= std::min(area.right, kColumns); ++column) {
      cells_[row - 1][column - 1] = Cell{ch, attr};
    }
  }
}

void TextScreen::ScrollUp(const ScreenArea& area, int lines, uint8_t ch, uint8_t attr) {
  ScreenArea clipped{std::max(area.top, 1), std::max(area.left, 1), std::min(area.bottom, kRows),
                     std::min(area.right, kColumns)};
  if (clipped.top > clipped.bottom || clipped.left > clipped.right || lines <= 0) return;
  // Handled apart because no row survives, and the fill below would start above the area: rows 5
  // to 7 scrolled by 5 would give a start row of 3.
  if (lines >= clipped.Height()) {
    FillArea(clipped, ch, attr);
    return;
  }
  // Copies from the top down, so each source row is read before it is overwritten. With rows 5 to
  // 10 and 2 lines, rows 7 to 10 move to 5 to 8, then 9 and 10 are filled.
  for (int row = clipped.top; row <= clipped.bottom - lines; ++row) {
    for (int column = clipped.left; column <= clipped.right; ++column) {
      cells_[row - 1][column - 1] = cells_[row - 1 + lines][column - 1];
    }
  }
  FillArea({clipped.bottom - lines + 1, clipped.left, clipped.bottom, clipped.right}, ch, attr);
}

std::string TextScreen::RowText(int row, int column, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(At(row, column + i).ch));
  return text;
}

TextScreen& Screen() {
  static TextScreen screen;
  return screen;
}

// --- Headless, monochrome and plain output ----------------------------------

namespace {

std::optional<bool> headlessOverride;
std::optional<bool> monochromeOverride;
std::function<void(std::string_view)> plainSink;
bool plainEchoOn = true;

void WriteAllToStandardOutput(std::string_view bytes) {
  // write may accept only part of the bytes, so the loop drops what was taken and sends the rest.
  // An interrupted call is simply repeated.
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe loses the text; the program goes on
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void EmitPlain(std::string_view text) {
  // A sink receives the code page 437 bytes unconverted, whatever the locale.
  if (plainSink) {
    plainSink(text);
    return;
  }
  if (Utf8Output()) {
    WriteAllToStandardOutput(Cp437ToUtf8(text));
  } else {
    WriteAllToStandardOutput(text);
  }
}

}  // namespace

bool Headless() {
  if (headlessOverride) return *headlessOverride;
  return !TerminalCanShowScreen();
}

bool Monochrome() {
  if (monochromeOverride) return *monochromeOverride;
  // NO_COLOR is read once, on the first call without an override, and later changes to the
  // environment have no effect. An empty value counts as not set.
  static const bool monochrome = [] {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
  }();
  return monochrome;
}

void WritePlainLine(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  EmitPlain(line);
}

// Remembers the earlier setting instead of assuming it was on, so the end of an inner scope leaves
// the echo off for the outer one.
ScopedPlainEchoOff::ScopedPlainEchoOff() : previous_(plainEchoOn) { plainEchoOn = false; }
ScopedPlainEchoOff::~ScopedPlainEchoOff() { plainEchoOn = previous_; }

void SetHeadlessForTesting(std::optional<bool> headless) { headlessOverride = headless; }
void SetMonochromeForTesting(bool monochrome) { monochromeOverride = monochrome; }
void SetPlainOutputForTesting(std::function<void(std::string_view)> sink) { plainSink = std::move(sink); }

// --- The console stream -----------------------------------------------------

namespace {

struct ConsoleState {
  ScreenArea area = TextScreen::kWholeScreen;
  uint8_t textAttr = 0x07;
  uint8_t fill = ' ';
};
ConsoleState console;

// Keeps the cursor inside the console area (a window may have been moved
// under it, or a caller set the cursor directly).
void ClampCursor() {
  TextScreen& screen = Screen();
  // std::clamp requires a lower bound no greater than the upper one; SetConsoleArea guarantees
  // this for the area.
  screen.cursorRow = std::clamp(screen.cursorRow, console.area.top, console.area.bottom);
  screen.cursorColumn = std::clamp(screen.cursorColumn, console.area.left, console.area.right);
}

void NewLine() {
  TextScreen& screen = Screen();
  screen.cursorColumn = console.area.left;
  if (screen.cursorRow >= console.area.bottom) {
    screen.ScrollUp(console.area, 1, console.fill, console.textAttr);
    screen.cursorRow = console.area.bottom;
  } else {
    ++screen.cursorRow;
  }
}

void WriteToArea(std::string_view text) {
  TextScreen& screen = Screen();
  ClampCursor();
  bool pendingReturn = false;  // "\r" alone returns; "\r\n" is one line end
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    // A return is held back until the next character shows whether it belongs to a "\r\n" pair. In
    // "ab\rX" the X goes over the a.
    if (pendingReturn && ch != '\n') screen.cursorColumn = console.area.left;
    pendingReturn = false;
    switch (ch) {
      case '\n':
        NewLine();
        break;
      case '\r':
        pendingReturn = true;
        break;
      case '\b':
        if (screen.cursorColumn > console.area.left) --screen.cursorColumn;
        break;
      case '\a':
        break;
      default:
        screen.Put(screen.cursorRow, screen.cursorColumn, ch, console.textAttr);
        // Wrapping happens as soon as the last column is written, not at the next character. In an
        // 80-column area, 80 characters and "\n" from the start of row 1 leave the cursor on row
        // 3, and filling the bottom right cell scrolls.
        if (screen.cursorColumn < console.area.right) {
          ++screen.cursorColumn;
        } else {
          NewLine();
        }
        break;
    }
  }
  // The pending flag does not outlive the call, so a return at the end of the text is carried out
  // here. A "\n" in the next call still ends the line once.
  if (pendingReturn) screen.cursorColumn = console.area.left;
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  WriteToArea(text);
  if (plainEchoOn && Headless()) {
    std::string plain;
    for (char c : text) {
      if (c != '\r' && c != '\a') plain.push_back(c);
    }
    // Text made up only of returns and bells sends nothing, not even an empty piece.
    if (!plain.empty()) EmitPlain(plain);
  }
}

namespace {

// The last lines written to the console while it was the whole screen (not
// a window's interior): the messages a program ends with. A program on the
// terminal's alternate screen repeats them on the normal screen after it.
constexpr size_t kRecentLinesKept = 8;
std::deque<std::string> recentScreenLines;

void NoteScreenLine(std::string_view text) {
  if (!(console.area == TextScreen::kWholeScreen)) return;
  // Dropping the oldest line before adding one keeps the queue at eight lines at most.
  if (recentScreenLines.size() == kRecentLinesKept) recentScreenLines.pop_front();
  recentScreenLines.emplace_back(text);
}

}  // namespace

void ConsoleWriteLine(std::string_view text) {
  NoteScreenLine(text);
  std::string line(text);
  // The line end is joined to the text first, so the plain copy goes out as one piece.
  line.push_back('\n');
  ConsoleWrite(line);
  Present();
}

std::vector<std::string> RecentScreenConsoleLines() {
  return std::vector<std::string>(recentScreenLines.begin(), recentScreenLines.end());
}

void ClearConsole() {
  Screen().FillArea(console.area, console.fill, console.textAttr);
  Screen().cursorRow = console.area.top;
  Screen().cursorColumn = console.area.left;
}

uint8_t TextAttribute() { return console.textAttr; }
void SetTextAttribute(uint8_t attr) { console.textAttr = attr; }
uint8_t FillCharacter() { return console.fill; }
void SetFillCharacter(uint8_t ch) { console.fill = ch; }

ScreenArea ConsoleArea() { return console.area; }

void SetConsoleArea(const ScreenArea& area) {
  ScreenArea clipped{std::clamp(area.top, 1, TextScreen::kRows), std::clamp(area.left, 1, TextScreen::kColumns),
                     std::clamp(area.bottom, 1, TextScreen::kRows), std::clamp(area.right, 1, TextScreen::kColumns)};
  // Edges in the wrong order collapse to a single row or column, so the area has at least one
  // cell. Top 30 and bottom 10 clamp to 25 and 10, and bottom then becomes 25.
  if (clipped.bottom < clipped.top) clipped.bottom = clipped.top;
  if (clipped.right < clipped.left) clipped.right = clipped.left;
  console.area = clipped;
}

void ConsoleGoTo(int row, int column) {
  // Position 1,1 is the area's own top left cell: with top 5 and left 10, row 2 and column 3 give
  // screen row 6 and column 12.
  Screen().cursorRow = console.area.top + row - 1;
  Screen().cursorColumn = console.area.left + column - 1;
  ClampCursor();
}

void ResetScreenForTesting() {
  // The test overrides, the plain output sink and the echo flag are not touched here, so a test
  // that sets them must restore them itself.
  console = ConsoleState{};
  recentScreenLines.clear();
  TextScreen& screen = Screen();
  screen.Fill(' ', 0x07);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.cursorVisible = true;
}

}  // namespace kaliven::platform

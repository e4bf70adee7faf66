// The 80 by 25 PC text screen and the console stream.
//
// All drawing of the three programs goes into this cell array (one code page
// 437 character and one attribute per cell, as colour text video memory);
// the presenter (presenter.h) shows it on a terminal, and tests read it.
// Rows and columns are counted from 1, as on the PC screen.
//
// The console is the programs' standard text output. It writes at the cursor
// into the current window's interior (the whole screen until a window takes
// it, window.h), scrolling there. Headless (standard output not a terminal)
// every console line also goes to standard output as plain text.
//
// Cells are always drawn, headless or not, so tests read them the same way;
// headless only means that nothing is sent to a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaliven::platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// A rectangle of the screen, 1-based and inclusive.
struct ScreenArea {
  int top = 1;
  int left = 1;
  int bottom = 25;
  int right = 80;
  bool operator==(const ScreenArea&) const = default;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool Contains(int row, int column) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr ScreenArea kWholeScreen{1, 1, kRows, kColumns};

  Cell& At(int row, int column);              // 1-based; outside the screen: a scratch cell
  const Cell& At(int row, int column) const;
  void Put(int row, int column, uint8_t ch, uint8_t attr);
  void PutText(int row, int column, std::string_view text, uint8_t attr);  // clipped at the right edge
  void Fill(uint8_t ch, uint8_t attr);
  void FillArea(const ScreenArea& area, uint8_t ch, uint8_t attr);  // clipped to the screen
  // Moves the rows of area up by lines, filling the freed rows (clipped).
  void ScrollUp(const ScreenArea& area, int lines, uint8_t ch, uint8_t attr);
  // The characters of one row from column to column + length - 1 (tests).
  std::string RowText(int row, int column = 1, int length = kColumns) const;

  // Cursor position (1-based) and visibility.
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;

 private:
  Cell cells_[kRows][kColumns];
  Cell scratch_;
};

// The process's one screen.
TextScreen& Screen();

// True when standard output is not a terminal that can show the screen (no
// terminal at all, or TERM=dumb or unknown, terminal.h): nothing is drawn,
// console lines and notice texts go to standard output as plain text, no
// key arrives.
bool Headless();
// True when the monochrome attributes are in use (NO_COLOR set).
bool Monochrome();

// Console stream (standard text output of the programs).
// Text is code page 437. "\n" (and "\r\n") ends the line: the cursor moves to
// the start of the next line of the console area, which scrolls up by one
// when the cursor stands on its last line. "\r" returns to the start of the
// line, "\b" moves one column left, "\a" is ignored. Writing past the right
// edge of the area continues on the next line.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
// The last few lines ConsoleWriteLine wrote while the console was the whole
// screen (no window open), oldest first: what a program that ends on the
// alternate screen repeats on the normal screen.
std::vector<std::string> RecentScreenConsoleLines();
void ClearConsole();                 // clears the current window with the fill character and attribute
uint8_t TextAttribute();             // current text attribute of the console
void SetTextAttribute(uint8_t attr);
uint8_t FillCharacter();             // character that clearing and scrolling fill with (blank at start)
void SetFillCharacter(uint8_t ch);

// The area the console writes into: the current window's interior, or the
// whole screen. Windows (window.h) set it; the cursor is not moved.
ScreenArea ConsoleArea();
void SetConsoleArea(const ScreenArea& area);
// Moves the cursor to row, column of the console area (1-based inside it, as
// GotoXY does), clipped into the area.
void ConsoleGoTo(int row, int column);

// Sends what changed on the screen to the terminal (nothing when headless or
// when no terminal was started, terminal.h). Console lines and key waits
// present by themselves; direct cell writes are shown by the next Present.
void Present();

// While one of these lives, console text is not copied to standard output
// when headless (notice boxes print their own plain line instead).
class ScopedPlainEchoOff {
 public:
  ScopedPlainEchoOff();
  ~ScopedPlainEchoOff();
  ScopedPlainEchoOff(const ScopedPlainEchoOff&) = delete;
  ScopedPlainEchoOff& operator=(const ScopedPlainEchoOff&) = delete;

 private:
  bool previous_;
};

// Writes one line of plain text to standard output (headless report of
// notices): code page 437 mapped to UTF-8 when the locale is UTF-8, passed
// through otherwise; a line end is added.
void WritePlainLine(std::string_view text);

// --- Test hooks ---------------------------------------------------------
// Forces headless on or off; nullopt tests standard output again.
void SetHeadlessForTesting(std::optional<bool> headless);
// Forces the monochrome choice (instead of testing NO_COLOR).
void SetMonochromeForTesting(bool monochrome);
// Receives the plain text standard output would get (each piece of console
// text and each plain line, as written); an empty function restores it.
void SetPlainOutputForTesting(std::function<void(std::string_view)> sink);
// Resets the screen and the console state (whole-screen area, attribute
// 07h, fill blank, cursor 1,1 visible) to their start state. Windows still
// open must be closed first.
void ResetScreenForTesting();

}  // namespace kaliven::platform

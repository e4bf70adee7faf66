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
#pragma once

#include <cstdint>
#include <string_view>

namespace kaliven::platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  Cell& At(int row, int column);              // 1-based; outside the screen: a scratch cell
  const Cell& At(int row, int column) const;
  void Put(int row, int column, uint8_t ch, uint8_t attr);
  void PutText(int row, int column, std::string_view text, uint8_t attr);  // clipped at the right edge
  void Fill(uint8_t ch, uint8_t attr);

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

// True when standard output is not a terminal: nothing is drawn, console
// lines and notice texts go to standard output as plain text, no key arrives.
bool Headless();
// True when the monochrome attributes are in use (NO_COLOR set).
bool Monochrome();

// Console stream (standard text output of the programs).
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
void ClearConsole();                 // clears the current window with the fill character and attribute
uint8_t TextAttribute();             // current text attribute of the console
void SetTextAttribute(uint8_t attr);

// Sends what changed on the screen to the terminal (nothing when headless).
void Present();

}  // namespace kaliven::platform

// The presenter: turns the cell screen into terminal output.
//
// It keeps a copy of what it last sent and sends only cells that differ
// (in runs along a row, one cursor move per run, the attribute only when it
// changes), then places and shows or hides the cursor. Widgets never write
// escape sequences; only this class does. A terminal larger than 80 by 25
// shows the screen at its top left; a smaller one shows what fits.
//
// Glyphs: code page 437 as UTF-8 when utf8 is set, the raw byte otherwise
// (control-range bytes 00h-1Fh and 7Fh, which a terminal would act on, go
// out as their graphic glyphs in UTF-8 and as blanks in raw mode).
// Colours: PC attribute as ANSI SGR (foreground 30-37, bright 90-97,
// background 40-47, blink bit as blink). Monochrome (NO_COLOR): no colours,
// the attribute's meaning on a monochrome display as SGR (bright as bold,
// dark grey as dim, underline colour as underline, reverse video, blink).
#pragma once

#include <string>

#include "platform/screen.h"

namespace kaliven::platform {

struct PresenterOptions {
  bool utf8 = true;
  bool monochrome = false;
  int terminalRows = 25;
  int terminalColumns = 80;
};

class Presenter {
 public:
  explicit Presenter(PresenterOptions options = {});

  // The bytes that bring the terminal from what was last sent to screen.
  // The first update, and every update after Invalidate or a size change,
  // clears the terminal and draws every cell.
  std::string Update(const TextScreen& screen);
  // Forgets what the terminal shows (after a resize or an outside write).
  void Invalidate();
  void SetTerminalSize(int rows, int columns);
  const PresenterOptions& options() const { return options_; }
  // True while the terminal is smaller than the screen (the message shows).
  bool TerminalTooSmall() const;

  // The keypad mode the next Update puts the terminal in: numeric (DECKPNM,
  // "ESC >", the keypad sends digits) or application (DECKPAM, "ESC =").
  // Nothing is sent for the keypad until this is first called, and then
  // only when the mode differs from the one last sent.
  void SetNumericKeypad(bool numeric);
  // True once a keypad mode was sent (the terminal may need it put back).
  bool KeypadModeSent() const { return keypadSent_ >= 0; }

  // The lowest terminal row that shows anything (a non-blank character or
  // a coloured background) after the last update; 0 when none does.
  int LowestRowInUse() const { return lowestRowInUse_; }

  // The SGR sequence for an attribute under these options.
  std::string AttributeSequence(uint8_t attr) const;

 private:
  std::string TooSmallMessage();
  void AppendGlyph(std::string& out, uint8_t ch) const;
  void MoveTo(std::string& out, int row, int column, int atRow, int atColumn) const;
  void FindLowestRowInUse(int rows, int columns);

  PresenterOptions options_;
  bool valid_ = false;       // sent_ mirrors the terminal
  bool messageShown_ = false;  // the too-small message is on the terminal
  TextScreen sent_;
  int sentAttr_ = -1;        // attribute in force on the terminal, -1 unknown
  int sentCursorVisible_ = -1;
  int placedRow_ = -1;       // where the terminal's cursor stands, -1 unknown
  int placedColumn_ = -1;
  int keypadWanted_ = -1;    // 1 numeric, 0 application, -1 never asked for
  int keypadSent_ = -1;
  int lowestRowInUse_ = 0;
};

}  // namespace kaliven::platform

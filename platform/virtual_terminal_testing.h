// A small model of an ANSI terminal for tests: it replays what the
// presenter sends (cursor moves, erase, SGR attributes, cursor visibility,
// UTF-8 or single-byte glyphs) into a grid of cells, so tests compare what a
// terminal would show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaliven::platform::testing {

struct TerminalCell {
  char32_t glyph = U' ';
  std::string sgr;  // the SGR state in effect when the glyph was written, normalised
  bool operator==(const TerminalCell&) const = default;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns, bool utf8);
  void Feed(std::string_view bytes);

  const TerminalCell& At(int row, int column) const;  // 1-based
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  // The keypad mode last set by "ESC =" (application) or "ESC >" (numeric).
  bool applicationKeypad() const { return applicationKeypad_; }
  // Cells, cursor and visibility equal.
  bool SameAs(const VirtualTerminal& other) const;
  // The glyphs of one row as UTF-8 (for messages).
  std::string RowUtf8(int row) const;

 private:
  void Print(char32_t glyph);
  void ControlSequence(std::string_view parameters, char final);
  void Sgr(std::string_view parameters);

  int rows_;
  int columns_;
  bool utf8_;
  std::vector<TerminalCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  bool applicationKeypad_ = false;
  std::vector<int> sgrState_;  // attributes in force, in the order set
  std::string pending_;        // an unfinished sequence or UTF-8 character
};

}  // namespace kaliven::platform::testing

// The ANSI console: the bytes of ANSI screens interpreted into the cells of
// a text screen, as the PC's ANSI console driver showed them.
//
// The editor previews a screen file on the whole screen by writing it here,
// line by line (each line and a CR LF, a look for a key after each); the
// interpreter keeps its state across calls, so a sequence may be split
// anywhere. Nothing of a file ever reaches the terminal: the console writes
// only cells, and the presenter draws the cells. Sequences that would act on
// a terminal (titles, hyperlinks, clipboard requests, mode changes, device
// strings) are read to their end and dropped.
//
// What the bytes do:
//   printable bytes    code page 437 characters (20h-FFh, and the control
//                      bytes below without a meaning of their own, which the
//                      PC shows as glyphs) into the cell at the cursor, in
//                      the current attribute; bytes 80h-FFh are characters,
//                      never 8-bit control codes
//   CR, LF             column 1; next row (at the bottom row the screen
//                      scrolls up one line)
//   TAB                to the next column 1 + a multiple of 8 (at most 80)
//   BS                 one column left (not past column 1)
//   BEL                ignored
//   Ctrl-Z (1Ah)       the end of the file: everything after it is dropped
//   ESC [ ... final    CSI: A B C D cursor up, down, right, left by the count
//                      (default 1), H and f position row;column (default 1;
//                      values clipped to the screen), J erase in screen (0
//                      to the end, 1 from the start, 2 all and the cursor
//                      home, as ANSI.SYS does), K erase in line (0, 1, 2),
//                      m colours (sgr_attribute.h), s and u save and restore
//                      the cursor position; a private marker (CSI ? ...),
//                      intermediates, subparameters (':') or another final
//                      make the sequence ignored
//   ESC 7, ESC 8       save, restore the cursor position (only the position,
//                      as ANSI.SYS's s and u)
//   ESC ] P _ ^ X      OSC, DCS, APC, PM, SOS strings: dropped up to BEL or
//                      ESC \ (CAN ends them too; an ESC followed by anything
//                      else ends the string and starts a new sequence)
//   other ESC forms    ignored (an ESC with intermediates up to its final)
// Erasing and scrolling fill with blanks in the current attribute.
//
// Wrapping: writing column 80 leaves the cursor there with the wrap pending;
// the next character goes to column 1 of the next row (scrolling at the
// bottom). So text that runs on wraps as on the PC, while a CR LF right
// after the 80th column does not leave an empty row (real screens end
// full-width lines with CR LF and expect exactly that), and the last cell of
// the screen can be written without scrolling. CR, LF, BS, TAB and cursor
// sequences cancel a pending wrap.
//
// Limits: at most 16 parameters per sequence (the rest are dropped), each
// at most 9999 (larger values count as 9999); strings are not kept at all.
// Memory is fixed and every byte costs constant time (a clear at most one
// screen), so no file can make the console grow or write outside the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen.h"
#include "ui/sgr_attribute.h"

namespace kaliven::ui {

class AnsiConsole {
 public:
  static constexpr int kMaxParameters = 16;
  static constexpr int kMaxParameterValue = 9999;

  // A console on screen, in the start state (Reset). The screen must outlive it.
  explicit AnsiConsole(platform::TextScreen& screen = platform::Screen());

  // Interprets bytes, continuing from where the last call ended. After the
  // end-of-file character nothing more is shown. The screen's cursor follows
  // the console's.
  void Write(std::string_view bytes);
  // True once the end-of-file character (Ctrl-Z) has been met.
  bool EndOfFile() const { return state_ == State::kEndOfFile; }
  // Back to the start state: attribute 07h, cursor at row 1, column 1 (also
  // the saved position), no sequence under way, the end of file not met.
  // The cells are left as they are.
  void Reset();

  uint8_t attribute() const { return sgr_.Attribute(); }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,              // after ESC
    kEscapeIntermediate,  // ESC and bytes 20h-2Fh, up to the final
    kCsiParameter,        // ESC [ and parameter bytes
    kCsiIntermediate,     // intermediate bytes after the parameters
    kString,              // OSC, DCS, APC, PM or SOS: dropped to its end
    kStringEscape,        // ESC inside a string: ST or a new sequence
    kEndOfFile,
  };

  void Byte(uint8_t byte);
  void GroundByte(uint8_t byte);
  void EscapeByte(uint8_t byte);
  void EscapeIntermediateByte(uint8_t byte);
  void CsiParameterByte(uint8_t byte);
  void CsiIntermediateByte(uint8_t byte);
  void StringByte(uint8_t byte);
  // The bytes every state inside a sequence treats alike: C0 controls act as
  // they do outside a sequence (as in DEC's parser; the glyph-only ones are
  // not printed), ESC starts a new sequence, CAN drops the sequence, DEL is
  // ignored, and a byte 80h-FFh ends the sequence and is shown. False for
  // the sequence's own bytes (20h-7Eh).
  bool SequenceCommonByte(uint8_t byte);
  bool Control(uint8_t byte);  // CR LF TAB BS BEL; false for other bytes

  void Print(uint8_t byte);
  void LineFeed();
  void StartCsi();
  void DispatchCsi(uint8_t final);
  int Parameter(int index, int fallback) const;  // fallback for missing and 0
  void Erase(int fromRow, int fromColumn, int toRow, int toColumn);

  platform::TextScreen& screen_;
  State state_ = State::kGround;
  SgrAttribute sgr_;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  int savedRow_ = 1;
  int savedColumn_ = 1;

  // The parameters of the CSI sequence being read.
  std::array<int, kMaxParameters> parameters_{};
  int parameterCount_ = 0;   // parameters started (at most kMaxParameters)
  bool tooManyParameters_ = false;
  bool ignoreSequence_ = false;  // private marker, subparameter or intermediate met
};

}  // namespace kaliven::ui

// Decoding terminal input bytes into BIOS key words and mouse presses.
//
// A pure function over a byte sequence and the input modes, so it is tested
// as a table. The built-in table reads the forms that the terminals sysops
// use send, whatever TERM claims (TERM is often wrong: PuTTY says "xterm" in
// every function-key mode, a console program under tmux sees "screen"):
//
//   xterm, tmux, GNU screen   SS3 "ESC O P" F1-F4, CSI "ESC [ 15 ~" F5-F12,
//                             modifiers as "ESC [ 5 ; 5 ~" and "ESC [ 1 ; 2 P"
//   PuTTY ESC[n~, Xterm R6    CSI "ESC [ 11 ~" .. "ESC [ 24 ~", Shift-F3 and up
//                             as "ESC [ 25 ~" .. "ESC [ 34 ~"
//   PuTTY VT100+              SS3 "ESC O P" .. "ESC O [" for F1-F12
//   PuTTY SCO, scoansi        bare CSI "ESC [ M" .. "ESC [ X" F1-F12, Shift
//                             "Y" .. "j", Ctrl "k" .. "v"; "ESC [ I" PgUp,
//                             "G" PgDn, "L" Ins, "H" Home, "F" End
//   rxvt                      CSI "~" keys with "^" for Ctrl, "$" for Shift,
//                             "@" for both; "ESC [ a" Shift-Up, "ESC O a" Ctrl-Up
//   Linux console, PuTTY Linux "ESC [ [ A" .. "E" for F1-F5, "ESC Tab" Shift-Tab
//
// plus Alt as an ESC prefix or as the eight-bit meta form (see
// PlainCharacter in the .cpp for how that is told from UTF-8 and code page
// 437 input), the keypad in application mode, and SGR 1006 mouse reports.
//
// A few bare CSI forms mean different keys on different terminals (SCO's
// "ESC [ G" is PgDn, the Linux console's keypad 5; SCO's "ESC [ a" is
// Shift-F3, rxvt's Shift-Up). For those the terminal's terminfo entry
// decides (the terminal start-up adds its key strings, terminfo_keys.h);
// without one the built-in reading stands. Every other built-in reading wins
// over terminfo, so a terminfo entry that names a keypad key as a function
// key (vt100's "kf5=\EOt") cannot take the keypad away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaliven::platform {

struct DecodedInput {
  enum class Kind : uint8_t {
    kNothing,      // no bytes
    kIncomplete,   // the bytes begin a sequence that may go on: wait briefly
    kKey,          // key holds the key word
    kMouseButton,  // row, column, button of a button press
    kIgnored,      // a complete sequence that means nothing here (mouse release, unknown CSI)
  };
  Kind kind = Kind::kNothing;
  uint16_t key = 0;
  int row = 0;
  int column = 0;
  int button = 0;
  size_t consumed = 0;  // bytes taken from the front of the input
};

// What the bytes mean beyond their own form.
struct InputModes {
  // Bytes 80h-FFh are UTF-8 (true) or code page 437 characters (false); the
  // same choice as the output's (terminal.h, Utf8Output).
  bool utf8 = true;
  // The keypad's NumLock state (terminal.h, SetNumericKeypad): keypad keys
  // that arrive in their application-mode form ("ESC O w" for 7) give the
  // digit (4737h) when true, the cursor key (Home 4700h) when false.
  bool numericKeypad = true;
};

// Decodes the first input of bytes. With noMoreBytes false an unfinished
// sequence gives kIncomplete; with noMoreBytes true (the short wait passed)
// the same bytes give their shortest reading: a lone ESC is Esc 011Bh.
DecodedInput DecodeInput(std::string_view bytes, bool noMoreBytes, const InputModes& modes);
// The same with the process's modes (SetInputModes).
DecodedInput DecodeInput(std::string_view bytes, bool noMoreBytes);

InputModes CurrentInputModes();
void SetInputModes(const InputModes& modes);

// Adds a sequence to the table (terminfo key strings of the terminal in use).
// Ignored where the built-in table already has a reading of its own for the
// sequence (see above).
void AddKeySequence(std::string sequence, uint16_t key);

// Test hook: forgets every added sequence and puts the modes back to their defaults.
void ResetKeyDecoderForTesting();

}  // namespace kaliven::platform

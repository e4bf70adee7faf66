// Decoding terminal input bytes into BIOS key words and mouse presses.
//
// A pure function over a byte sequence, so it is tested as a table. The
// built-in table holds the xterm, VT220 and Linux console forms (SS3 "ESC O P"
// and CSI "ESC [ 11 ~" function keys, CSI with modifiers "ESC [ 5 ; 5 ~",
// "ESC [ Z", Alt as an ESC prefix, SGR 1006 mouse reports); the terminal
// start-up adds the sequences terminfo names for the terminal in use.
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

// Decodes the first input of bytes. With noMoreBytes false an unfinished
// sequence gives kIncomplete; with noMoreBytes true (the short wait passed)
// the same bytes give their shortest reading: a lone ESC is Esc 011Bh.
DecodedInput DecodeInput(std::string_view bytes, bool noMoreBytes);

// Adds a sequence to the table (terminfo key strings of the terminal in use).
// Sequences of the built-in table keep their meaning.
void AddKeySequence(std::string sequence, uint16_t key);

}  // namespace kaliven::platform

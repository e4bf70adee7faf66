// What terminfo (ncursesw) tells about the terminal in use: whether it can
// show a full screen, whether it has keypad modes, and its key strings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kaliven::platform {

struct TerminfoEntry {
  // The entry exists and describes a screen terminal: not hardcopy, not a
  // generic type such as "dumb", and it can address the cursor ("cup").
  bool fullScreen = false;
  // It names a keypad transmit mode ("smkx"): the terminal knows the
  // application and numeric keypad modes.
  bool keypadModes = false;
  // Its key strings (function keys, cursor and editing keys, Shift-Tab,
  // Ctrl-PgUp and Ctrl-PgDn, keypad 5 and Enter) with their key words.
  std::vector<std::pair<std::string, uint16_t>> keys;
};

// Reads the entry of a terminal type (a TERM value); an empty or unknown
// type gives an entry that is not fullScreen and has no keys. Each type is
// read from the terminfo database once per process.
const TerminfoEntry& ReadTerminfoEntry(const std::string& terminalType);

// The entry of $TERM.
const TerminfoEntry& CurrentTerminfoEntry();

// Adds the entry's key strings to the key decoder (key_decoder.h).
void LearnTerminfoKeys(const TerminfoEntry& entry);

}  // namespace kaliven::platform

// Key sequences that terminfo names for the terminal in use.
#pragma once

namespace kaliven::platform {

// Looks up the terminal's entry ($TERM) and adds its key strings (function
// keys, cursor and editing keys, Shift-Tab) to the key decoder. Nothing
// happens when the entry is missing.
void LearnTerminfoKeys();

}  // namespace kaliven::platform

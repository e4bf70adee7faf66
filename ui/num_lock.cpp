#include "ui/num_lock.h"

#include "platform/terminal.h"

namespace kaliven::ui {

// NumLock on a terminal is its keypad mode: numeric keypad mode sends the
// digits, as NumLock on does on the PC. Where a terminal has no such mode
// (the Linux console, whose own NumLock key governs) the platform sends
// nothing and only keeps the state.
bool SwitchNumLock(bool on) { return platform::SetNumericKeypad(on); }

bool NumLockOn() { return platform::NumericKeypad(); }

}  // namespace kaliven::ui

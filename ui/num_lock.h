// NumLock while a field is edited.
//
// The entry screen switches NumLock on while it edits a field whose NumLock
// option is set, and puts back the state from before when the field is
// left. On a terminal, NumLock is the keypad's mode: numeric keypad mode
// sends the keypad's digits, application mode its cursor keys.
//
// The platform sends the keypad mode to the terminal with the next
// presentation (platform::SetNumericKeypad); the state at start is on, the
// terminal's normal keypad.
#pragma once

namespace kaliven::ui {

// Switches NumLock on or off; returns the state it had before.
bool SwitchNumLock(bool on);

// The state last switched to (on at start).
bool NumLockOn();

}  // namespace kaliven::ui

// NumLock while a field is edited.
//
// The entry screen switches NumLock on while it edits a field whose NumLock
// option is set, and puts back the state from before when the field is
// left. On a terminal, NumLock is the keypad's mode: numeric keypad mode
// sends the keypad's digits, application mode its cursor keys.
//
// For now this records the state asked for and changes nothing on the
// terminal: the keypad mode call of the platform layer plugs in here, and
// nothing else in the toolkit changes when it does.
#pragma once

namespace kaliven::ui {

// Switches NumLock on or off; returns the state it had before.
bool SwitchNumLock(bool on);

// The state last switched to (off at start).
bool NumLockOn();

}  // namespace kaliven::ui

// The error tone: the terminal's bell.
#pragma once

namespace kaliven::platform {

// Rings the terminal bell (BEL), at once; nothing when headless. The bell
// moves no cursor and changes no cell, so the presenter's picture of the
// terminal stays right.
void SoundErrorTone();

// Test hook: how many tones were sounded since the process began.
int ErrorTonesSoundedForTesting();

}  // namespace kaliven::platform

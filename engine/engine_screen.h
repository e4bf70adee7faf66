// The engine's screen: the banner on rows 1-10 and the status window that
// takes the console for the rest of the run (interior rows 13-22, columns
// 2-79, the notice boxes' frame, colours and shadow, title " KALIVEN v3.0 ").
#pragma once

#include "platform/screen.h"

namespace kaliven {

constexpr platform::ScreenArea kStatusWindowInterior{13, 2, 22, 79};

// Draws the banner, hides the cursor and opens the status window. The
// window stays open (and on the screen) to the end of the process.
void DrawEngineScreen();

}  // namespace kaliven

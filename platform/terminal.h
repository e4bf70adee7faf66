// Terminal start-up and restoration.
//
// StartTerminal puts the terminal on standard output into the mode the
// programs need (no echo, no line buffering, keys as typed; signals from
// Ctrl-C still arrive), optionally enables mouse reports, and arranges that
// the terminal is restored on every way out: a normal end, exit() with any
// code, SIGINT, SIGTERM and SIGHUP (the handlers restore and then re-raise
// the signal, so the exit status still tells the signal). The engine and the
// pack utility keep the normal screen, so their last screen stays visible;
// the editor may take the alternate screen.
//
// Headless (standard output not a terminal) nothing is started.
#pragma once

#include <optional>

namespace kaliven::platform {

struct TerminalOptions {
  bool alternateScreen = false;  // take the terminal's alternate screen while running
  bool mouse = true;             // ask for SGR 1006 mouse button reports
};

// Starts the terminal; false when headless or when standard output is no
// terminal that can be set up (the program then runs headless). Calling it
// again while started changes nothing and returns true.
bool StartTerminal(TerminalOptions options = {});
// Restores the terminal's original mode and screen state now (also done by
// the exit and signal hooks). The last screen stays visible on the normal
// screen; the cursor goes below it. Safe to call more than once.
void RestoreTerminal();
// True between StartTerminal and RestoreTerminal.
bool TerminalStarted();

// The terminal's size (rows, columns) as last learned; 25 by 80 when unknown.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
};
TerminalSize CurrentTerminalSize();

// True when glyphs go out as UTF-8 (the locale's character set is UTF-8).
bool Utf8Output();

// Test hook: forces the choice of Utf8Output (nullopt: the locale decides).
void SetUtf8OutputForTesting(std::optional<bool> utf8);

}  // namespace kaliven::platform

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
// Headless nothing is started: standard output is not a terminal, or TERM
// names no terminal that can show a full screen ("dumb", an empty TERM, a
// type terminfo does not know). The programs then write plain console
// lines, as under cron.
//
// Characters go out as UTF-8 unless code page 437 is asked for: by
// KALIVEN_CHARSET=CP437 (KALIVEN_CHARSET=UTF-8 forces UTF-8), or by a
// locale whose character set is code page 437 (IBM437, CP437). "LANG=C"
// over SSH to a UTF-8 terminal thus still shows frames, not garbage.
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
// screen; the cursor goes below it: to the row under the 80 by 25 screen
// where the terminal has one, else to the row under the lowest row in use,
// so the shell's prompt does not scroll the top line away (only a screen
// used down to the terminal's last row scrolls by one). Safe to call more
// than once.
void RestoreTerminal();
// True between StartTerminal and RestoreTerminal.
bool TerminalStarted();

// The terminal's size (rows, columns) as last learned; 25 by 80 when unknown.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
};
TerminalSize CurrentTerminalSize();

// True when standard output is a terminal that can show the full screen
// (see above); Headless() is its opposite.
bool TerminalCanShowScreen();

// True when glyphs go out (and characters come in) as UTF-8, false for raw
// code page 437 (see above).
bool Utf8Output();

// NumLock, as a terminal has it. The keypad's numeric mode (DECKPNM,
// "ESC >": the keypad sends digits) is NumLock on, its application mode
// (DECKPAM, "ESC =") is NumLock off; keys that the keypad sends in
// application mode are read as the PC keypad's keys without NumLock (7 is
// Home, 2 Down ...), and as its digits while NumLock is on. Returns the
// previous state. The mode goes out through the presenter with the next
// Present (every key wait presents first), and is put back to numeric when
// the terminal is restored. Nothing is sent headless, before StartTerminal,
// or where the terminal's terminfo entry names no keypad modes (the Linux
// console, whose own NumLock key then decides); the state is kept and the
// key reading follows it all the same. The state at start is on.
bool SetNumericKeypad(bool on);
bool NumericKeypad();

// True when the terminal's size changed since the screen was last presented
// (SIGWINCH); key waits and KeyPressed then present again, so a window made
// large enough shows the screen at once.
bool TerminalResizePending();

// Test hook: forces the choice of Utf8Output (nullopt: the environment decides).
void SetUtf8OutputForTesting(std::optional<bool> utf8);
// The choice of Utf8Output for these values of KALIVEN_CHARSET, of the
// locale's character set (nl_langinfo(CODESET), empty when the locale
// could not be loaded) and of the locale's name (LC_ALL, else LC_CTYPE,
// else LANG); nullptr or empty: not set.
bool Utf8OutputFor(const char* charsetVariable, const char* localeCodeset, const char* localeName);

}  // namespace kaliven::platform

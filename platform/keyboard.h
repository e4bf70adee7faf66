// The keyboard: BIOS key words from the terminal.
//
// Keys are delivered as BIOS key words, scan code in the high byte and the
// character in the low byte (key_codes.h names them). Terminal input is read
// from standard input once the terminal is started (terminal.h) and decoded
// by key_decoder.h; a lone Esc is told from the start of a sequence by a
// short wait on the clock. Headless, no key ever arrives from the terminal;
// keys a test pushed arrive all the same.
//
// Every wait goes through platform::CurrentClock() (sleeps of a few
// milliseconds between polls), so tests run them on FakeClock. Waiting
// presents the screen first, so the terminal shows what the program waits on.
#pragma once

#include <cstdint>
#include <optional>

namespace kaliven::platform {

struct InputEvent {
  enum class Kind : uint8_t { kKey, kMouseButton };
  Kind kind = Kind::kKey;
  uint16_t key = 0;   // BIOS key word (kKey)
  int row = 0;        // 1-based screen position of a mouse press
  int column = 0;
  int button = 0;     // 0 left, 1 middle, 2 right
};

constexpr int kNoTimeout = -1;

// The "key waiting?" test: true when a key can be read at once. Does not
// consume it (mouse presses ahead of it are dropped).
bool KeyPressed();
// Reads one key: waits up to timeoutMs (kNoTimeout: without limit; 0: only
// what is waiting). nullopt on time-out, at end of input, and headless when
// no test key is queued. Mouse presses met on the way are dropped.
std::optional<uint16_t> ReadKey(int timeoutMs = kNoTimeout);
// Waits for a key or (acceptMouse) a mouse button press, as ReadKey does.
std::optional<InputEvent> ReadInput(int timeoutMs, bool acceptMouse);

// True once standard input has ended (the terminal hung up or stdin was a
// file that is used up): no key will come any more.
bool InputEnded();
// False when waiting cannot bring a key: headless (unless a test expects
// input), or once standard input has ended. Programs that poll for keys
// themselves stop waiting then, so nothing unattended can hang.
bool KeyCanArrive();

// --- Test hooks ---------------------------------------------------------
// Queues a key (or a mouse press at row, column) as if typed; they are read
// before anything from the terminal, headless too.
void PushTestKey(uint16_t key);
void PushTestMouse(int row, int column, int button = 0);
// Drops everything queued (test keys and decoded terminal input).
void ClearInputForTesting();
// While set, key waits keep waiting (sleeping on the clock) even without a
// terminal, for input a test pushes from a clock hook.
void SetTestInputExpected(bool expected);

}  // namespace kaliven::platform

#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace kaliven::platform {

namespace {

// How long an Esc waits for the rest of a sequence, and the poll step of
// every key wait (sleeps on the clock in between).
constexpr uint64_t kEscapeWaitMs = 50;
constexpr uint32_t kPollStepMs = 10;

std::deque<InputEvent> testEvents;      // pushed by tests, read first
std::deque<InputEvent> terminalEvents;  // decoded terminal input
std::string pendingBytes;               // read but not yet decoded
uint64_t incompleteSinceMs = 0;         // when pendingBytes began to wait for more
bool incompleteWaiting = false;
bool inputEnded = false;

// Reads what standard input has now, without waiting.
void ReadAvailableBytes() {
  if (inputEnded || !TerminalStarted()) return;
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buffer[256];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (count <= 0) {
      inputEnded = true;  // end of file, or the terminal hung up
      return;
    }
    pendingBytes.append(buffer, static_cast<size_t>(count));
    if (static_cast<size_t>(count) < sizeof buffer) return;
  }
}

// Decodes pending bytes into events; an unfinished sequence waits up to
// kEscapeWaitMs for its rest, then counts as what it is so far (a lone Esc).
void DecodePending() {
  while (!pendingBytes.empty()) {
    const uint64_t now = CurrentClock().MonotonicMs();
    const bool waitedEnough = incompleteWaiting && now - incompleteSinceMs >= kEscapeWaitMs;
    DecodedInput decoded = DecodeInput(pendingBytes, waitedEnough || inputEnded);
    if (decoded.kind == DecodedInput::Kind::kIncomplete) {
      if (!incompleteWaiting) {
        incompleteWaiting = true;
        incompleteSinceMs = now;
      }
      return;
    }
    incompleteWaiting = false;
    if (decoded.consumed == 0) decoded.consumed = 1;  // never stall on a byte
    pendingBytes.erase(0, decoded.consumed);
    InputEvent event;
    if (decoded.kind == DecodedInput::Kind::kKey) {
      event.kind = InputEvent::Kind::kKey;
      event.key = decoded.key;
      terminalEvents.push_back(event);
    } else if (decoded.kind == DecodedInput::Kind::kMouseButton) {
      event.kind = InputEvent::Kind::kMouseButton;
      event.row = decoded.row;
      event.column = decoded.column;
      event.button = decoded.button;
      terminalEvents.push_back(event);
    }
  }
}

// Every look at the input, the "key waiting?" test of a program that polls
// included, also takes a new window size: a window made large enough shows
// the screen at once, whoever waits.
void Pump() {
  if (TerminalResizePending()) Present();
  ReadAvailableBytes();
  DecodePending();
}

std::deque<InputEvent>* QueueWithInput() {
  if (!testEvents.empty()) return &testEvents;
  if (!terminalEvents.empty()) return &terminalEvents;
  return nullptr;
}

// Drops mouse presses from the front of the queues; true when a key is next.
bool KeyIsNext() {
  for (;;) {
    std::deque<InputEvent>* queue = QueueWithInput();
    if (queue == nullptr) return false;
    if (queue->front().kind == InputEvent::Kind::kKey) return true;
    queue->pop_front();
  }
}

bool testInputExpected = false;

// Whether waiting can bring input at all: never headless (unless a test
// pushes input from a clock hook), never once standard input has ended.
bool InputCanArrive() {
  if (testInputExpected) return true;
  if (Headless() || !TerminalStarted()) return false;
  return !inputEnded || !pendingBytes.empty();
}

}  // namespace

bool KeyPressed() {
  Pump();
  return KeyIsNext();
}

std::optional<InputEvent> ReadInput(int timeoutMs, bool acceptMouse) {
  Present();
  Clock& clock = CurrentClock();
  const uint64_t start = clock.MonotonicMs();
  for (;;) {
    Pump();
    if (!acceptMouse) KeyIsNext();
    if (std::deque<InputEvent>* queue = QueueWithInput()) {
      InputEvent event = queue->front();
      queue->pop_front();
      return event;
    }
    if (!InputCanArrive()) return std::nullopt;
    const uint64_t waited = clock.MonotonicMs() - start;
    if (timeoutMs >= 0 && waited >= static_cast<uint64_t>(timeoutMs)) return std::nullopt;
    uint32_t step = kPollStepMs;
    if (timeoutMs >= 0) step = static_cast<uint32_t>(std::min<uint64_t>(step, static_cast<uint64_t>(timeoutMs) - waited));
    clock.SleepMs(step);
  }
}

std::optional<uint16_t> ReadKey(int timeoutMs) {
  std::optional<InputEvent> event = ReadInput(timeoutMs, false);
  if (!event) return std::nullopt;
  return event->key;
}

bool KeyCanArrive() { return InputCanArrive() || KeyIsNext(); }

bool InputEnded() { return inputEnded && pendingBytes.empty() && terminalEvents.empty(); }

void PushTestKey(uint16_t key) {
  InputEvent event;
  event.key = key;
  testEvents.push_back(event);
}

void PushTestMouse(int row, int column, int button) {
  InputEvent event;
  event.kind = InputEvent::Kind::kMouseButton;
  event.row = row;
  event.column = column;
  event.button = button;
  testEvents.push_back(event);
}

void ClearInputForTesting() {
  testEvents.clear();
  terminalEvents.clear();
  pendingBytes.clear();
  incompleteWaiting = false;
}

void SetTestInputExpected(bool expected) { testInputExpected = expected; }

}  // namespace kaliven::platform

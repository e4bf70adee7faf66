/*
 * Blanks the screen when a wait for a key lasts inactivityMs, and swallows the key that ends the
 * blanking. BlankerGetKey starts the timer and polls BlankerKeyPressed, which does the idling and
 * calls InactivityBlanker. The timer variables are shared by every command processor that has
 * these hooks.
 */
#include "editor/inactivity_blanker.h"

#include <cstdlib>

#include "editor/banner_screens.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace kaliven {

namespace {

// The idle step of a key wait (the DOS idle call).
constexpr uint32_t kIdleStepMs = 10;

uint64_t inactivityMs = kInactivityMs;
bool timerRunning = false;
uint64_t timerStartMs = 0;
bool blankedSinceTimerStart = false;

bool TimerRanOut() {
  // With timerRunning false, a key check made outside BlankerGetKey never blanks the screen.
  return timerRunning && platform::CurrentClock().MonotonicMs() - timerStartMs >= inactivityMs;
}

void StartTimer() {
  timerRunning = true;
  timerStartMs = platform::CurrentClock().MonotonicMs();
  blankedSinceTimerStart = false;
}

// Waits until a key is waiting, or none can come any more; reads nothing.
void WaitForKeyWithoutReading() {
  while (!platform::KeyPressed() && platform::KeyCanArrive()) platform::CurrentClock().SleepMs(kIdleStepMs);
}

}  // namespace

void InactivityBlanker() {
  std::optional<platform::SavedScreenArea> saved = platform::SavedScreenArea::Save(platform::TextScreen::kWholeScreen);
  if (!saved) return;  // nothing to put back: do not blank
  platform::TextScreen& screen = platform::Screen();
  const bool cursorWasVisible = screen.cursorVisible;
  screen.cursorVisible = false;
  // One row leaves per step, so after kRows steps only the background pattern is left.
  for (int line = 0; line < platform::TextScreen::kRows; ++line) {
    screen.ScrollUp(platform::TextScreen::kWholeScreen, 1, kBackgroundFill, kBackgroundAttr);
    platform::Present();
    platform::CurrentClock().SleepMs(kBlankerScrollStepMs);
  }
  // The waking key stays unread, for BlankerGetKey to take and drop.
  WaitForKeyWithoutReading();
  screen.cursorVisible = cursorWasVisible;
  saved->Restore();
  platform::Present();
}

bool BlankerKeyPressed() {
  if (platform::KeyPressed()) return true;
  platform::CurrentClock().SleepMs(kIdleStepMs);
  if (TimerRanOut() && !blankedSinceTimerStart) {
    // Allows one blanking per StartTimer, and tells BlankerGetKey that the next key only woke the
    // screen.
    blankedSinceTimerStart = true;
    InactivityBlanker();
  }
  // False even if a key ended the blanking; the next poll finds it.
  return false;
}

std::optional<uint16_t> BlankerGetKey() {
  for (;;) {
    StartTimer();
    while (!BlankerKeyPressed()) {
      if (!platform::KeyCanArrive()) {
        timerRunning = false;
        return std::nullopt;
      }
    }
    timerRunning = false;
    std::optional<uint16_t> key = platform::ReadKey(0);
    if (!key) return std::nullopt;
    if (!blankedSinceTimerStart) return key;
    // The key woke the screen; the next one is the sysop's.
  }
}

void InstallInactivityTimeFromEnvironment() {
  const char* value = std::getenv("KALIVEN_TEST_INACTIVITY_SECONDS");
  if (value == nullptr || *value == '\0') return;
  const unsigned long seconds = std::strtoul(value, nullptr, 10);
  // "5" gives 5000 ms; 0 or text without a number keeps the default.
  if (seconds > 0) inactivityMs = uint64_t{seconds} * 1000;
}

void InstallInactivityBlanker(ui::CommandProcessor& processor) {
  processor.SetGetKeyHook(BlankerGetKey);
  processor.SetKeyPressedHook(BlankerKeyPressed);
}

}  // namespace kaliven

// Test hook of the programs: runs every wait of a run on a fake clock.
//
//   KALIVEN_TEST_FAKE_CLOCK=1          install a fake clock for the whole run
//   KALIVEN_TEST_FAKE_CLOCK=2026-01-05 09:30:00
//                                      the same, starting at that local time
//
// Read once at start-up. Time then moves only with the run's own waits (the
// two-second pass notices, lock retries), so end-to-end tests do not sleep
// through them. Each wait still sleeps for a share of its length, so that
// processes which share the database keep making progress while one of them
// waits for another's lock:
//
//   KALIVEN_TEST_CLOCK_SHARE=10        sleep 10 per cent of each wait (default 1)
//
// Never set in production.
#pragma once

#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace kaliven {

// The start time a hook value asks for: "1" (the real time now) or
// "YYYY-MM-DD HH:MM:SS"; nothing for an empty or malformed value.
std::optional<platform::LocalDateTime> ParseTestClockStart(std::string_view value, platform::LocalDateTime realNow);

// Installs the fake clock when the environment asks for it.
void InstallTestClockFromEnvironment();

}  // namespace kaliven

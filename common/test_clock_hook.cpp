/*
 * Replaces the platform clock with a fake one when an environment variable asks for it. The
 * variable gives the start time, or "1" for the present moment; a sleep then advances the fake
 * time in full but waits only a percentage of it in real time.
 */
#include "common/test_clock_hook.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kaliven {

namespace {

class YieldingFakeClock : public platform::FakeClock {
 public:
  YieldingFakeClock(platform::LocalDateTime start, uint32_t percent) : FakeClock(start), percent_(percent) {}
  void SleepMs(uint32_t milliseconds) override {
    Advance(milliseconds);
    // One percent of a millisecond is 10 microseconds, so 1000 ms at 1 percent waits 10000
    // microseconds.
    uint32_t realMicroseconds = milliseconds * 10 * percent_;
    timespec wait{static_cast<time_t>(realMicroseconds / 1000000), static_cast<long>(realMicroseconds % 1000000) * 1000};
    // An interrupted nanosleep stores the remaining time in wait, so the next call sleeps only the
    // rest.
    while (nanosleep(&wait, &wait) != 0) {
    }
  }

 private:
  uint32_t percent_;
};

}  // namespace

std::optional<platform::LocalDateTime> ParseTestClockStart(std::string_view value, platform::LocalDateTime realNow) {
  if (value == "1") return realNow;
  platform::LocalDateTime start;
  char tail = 0;
  std::string text(value);
  int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &start.year, &start.month, &start.day,
                           &start.hour, &start.minute, &start.second, &tail);
  // Any character after the seconds fills tail and makes the count 7, so trailing text is refused.
  if (fields != 6) return std::nullopt;
  if (start.month < 1 || start.month > 12 || start.day < 1 || start.day > 31 || start.hour < 0 || start.hour > 23 ||
      start.minute < 0 || start.minute > 59 || start.second < 0 || start.second > 59) {
    return std::nullopt;
  }
  return start;
}

void InstallTestClockFromEnvironment() {
  const char* value = std::getenv("KALIVEN_TEST_FAKE_CLOCK");
  if (value == nullptr || *value == '\0') return;
  std::optional<platform::LocalDateTime> start = ParseTestClockStart(value, platform::CurrentClock().Now());
  if (!start) return;
  uint32_t percent = 1;
  if (const char* share = std::getenv("KALIVEN_TEST_CLOCK_SHARE"); share != nullptr && *share != '\0') {
    percent = static_cast<uint32_t>(std::strtoul(share, nullptr, 10));
    if (percent > 100) percent = 100;
  }
  // Static because SetClock receives a pointer that must stay valid after this function returns.
  static YieldingFakeClock clock(*start, percent);
  platform::SetClock(&clock);
}

}  // namespace kaliven

/*
 * Provides time and sleeping through one replaceable Clock: CurrentClock returns the installed
 * one, or else the system clock. FakeClock computes its date from a start and an offset, and keeps
 * monotonic time apart, so Set can move the date without turning monotonic time back.
 */
#include "platform/clock.h"

#include <ctime>
#include <time.h>

namespace kaliven::platform {

namespace {

class SystemClock : public Clock {
 public:
  LocalDateTime Now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10000000)};
  }
  uint64_t MonotonicMs() override {
    timespec now{};
    // This clock does not jump when the system's date is set, so differences between readings stay
    // usable as waiting times.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  }
  void SleepMs(uint32_t milliseconds) override {
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time still left in wait, so the next round sleeps only
    // the rest.
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
};

SystemClock systemClock;
Clock* installedClock = nullptr;

}  // namespace

Clock& CurrentClock() { return installedClock ? *installedClock : systemClock; }
void SetClock(Clock* clock) { installedClock = clock; }

FakeClock::FakeClock(LocalDateTime start) : start_(start) {}

void FakeClock::SleepMs(uint32_t milliseconds) {
  Advance(milliseconds);
  if (onSleep_) onSleep_(monotonicMs_);
}

void FakeClock::Advance(uint64_t milliseconds) {
  monotonicMs_ += milliseconds;
  wallOffsetMs_ += milliseconds;
  // Direct calls of Advance therefore count in TotalSleptMs too.
  sleptMs_ += milliseconds;
}

void FakeClock::Set(LocalDateTime when) {
  start_ = when;
  wallOffsetMs_ = 0;
}

LocalDateTime FakeClock::Now() {
  // Normalise start_ + offset through the C library (UTC arithmetic, so no
  // daylight-saving jumps in tests).
  tm base{};
  base.tm_year = start_.year - 1900;
  base.tm_mon = start_.month - 1;
  base.tm_mday = start_.day;
  base.tm_hour = start_.hour;
  base.tm_min = start_.minute;
  base.tm_sec = start_.second;
  // The start's hundredths can carry into the seconds: 50 hundredths and an offset of 600 ms make
  // 1100 ms, one second more and 10 hundredths.
  time_t seconds = timegm(&base) + static_cast<time_t>((wallOffsetMs_ + start_.hundredths * 10) / 1000);
  tm result{};
  gmtime_r(&seconds, &result);
  return {result.tm_year + 1900, result.tm_mon + 1, result.tm_mday, result.tm_hour, result.tm_min, result.tm_sec,
          static_cast<int>(((wallOffsetMs_ + start_.hundredths * 10) % 1000) / 10)};
}

}  // namespace kaliven::platform

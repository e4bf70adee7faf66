// The clock: local date and time, monotonic time and sleeping.
//
// Every wait of the suite (two-second notices, lock retries and lock steps,
// key waits, the editor's timers) goes through this interface, so that tests
// run them on FakeClock. No busy waiting: waits sleep.
#pragma once

#include <cstdint>
#include <functional>

namespace kaliven::platform {

struct LocalDateTime {
  int year = 1900;   // four digits
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;      // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() = 0;            // local time
  virtual uint64_t MonotonicMs() = 0;         // milliseconds since an arbitrary start
  virtual void SleepMs(uint32_t milliseconds) = 0;
};

// The process's clock: the system clock unless a test installed another.
Clock& CurrentClock();
// Test hook: installs clock for the whole process (nullptr restores the
// system clock). The caller keeps ownership.
void SetClock(Clock* clock);

// A clock for tests: time stands still until SleepMs or Advance moves it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalDateTime start = {2026, 1, 1, 12, 0, 0, 0});
  LocalDateTime Now() override;
  uint64_t MonotonicMs() override { return monotonicMs_; }
  // Advances the time, then runs the sleep hook (if any) so that a test can
  // act while the code under test waits (another node releasing a lock
  // after so many milliseconds, say).
  void SleepMs(uint32_t milliseconds) override;
  void Advance(uint64_t milliseconds);
  void Set(LocalDateTime when);
  uint64_t TotalSleptMs() const { return sleptMs_; }
  // Called after every SleepMs with the monotonic time reached.
  void OnSleep(std::function<void(uint64_t monotonicMs)> hook) { onSleep_ = std::move(hook); }

 private:
  LocalDateTime start_;
  uint64_t monotonicMs_ = 0;   // advances with every sleep
  uint64_t wallOffsetMs_ = 0;  // wall time past start_
  uint64_t sleptMs_ = 0;
  std::function<void(uint64_t)> onSleep_;
};

}  // namespace kaliven::platform

/*
 * Checks FakeClock's date arithmetic and the swapping of the process's clock.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace kaliven::platform {

TEST(FakeClock, SleepAdvancesWallAndMonotonicTime) {
  FakeClock clock({2026, 12, 31, 23, 59, 59, 0});
  // 23:59:59.00 plus 1500 ms is 00:00:00.50 on the first day of 2027.
  clock.SleepMs(1500);
  LocalDateTime now = clock.Now();
  EXPECT_EQ(now.year, 2027);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 50);
  EXPECT_EQ(clock.MonotonicMs(), 1500u);
}

TEST(FakeClock, SleepHookSeesTheTimeReachedAndCurrentClockIsSwappable) {
  FakeClock clock;
  std::vector<uint64_t> seen;
  clock.OnSleep([&seen](uint64_t ms) { seen.push_back(ms); });
  SetClock(&clock);
  CurrentClock().SleepMs(123);
  CurrentClock().SleepMs(123);
  // The installed clock is a local variable, so it must be taken out before the test returns.
  SetClock(nullptr);
  EXPECT_EQ(seen, (std::vector<uint64_t>{123, 246}));
  EXPECT_EQ(clock.TotalSleptMs(), 246u);
  EXPECT_NE(&CurrentClock(), &clock);
}

}  // namespace kaliven::platform

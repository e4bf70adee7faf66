#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kaliven::platform {

TEST(FakeClock, SleepAdvancesWallAndMonotonicTime) {
  FakeClock clock({2026, 12, 31, 23, 59, 59, 0});
  clock.SleepMs(1500);
  LocalDateTime now = clock.Now();
  EXPECT_EQ(now.year, 2027);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 50);
  EXPECT_EQ(clock.MonotonicMs(), 1500u);
}

}  // namespace kaliven::platform

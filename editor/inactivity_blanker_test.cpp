/*
 * Runs BlankerGetKey on a fake clock and checks the key it returns and what the screen shows
 * before, during and after blanking. The fixture fills the screen with rows that all differ and
 * keeps a copy to compare with. The call under test does not return until a key is there or none
 * can come, so the tests act from the clock's sleep hook: there they push keys and look at the
 * screen while the wait goes on.
 */
#include "editor/inactivity_blanker.h"

#include <gtest/gtest.h>

#include "editor/banner_screens.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace kaliven {
namespace {

namespace keys = platform::keys;

class InactivityBlankerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::SetPlainOutputForTesting([](std::string_view) {});
    platform::ResetScreenForTesting();
    platform::ClearInputForTesting();
    platform::SetTestInputExpected(true);
    // Text and attribute both change from row to row (row 13 reads "row 13" in attribute 13), so a
    // row put back one line off or in the wrong colour is noticed by ScreenAsBefore.
    for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
      platform::Screen().PutText(row, 1, "row " + std::to_string(row), static_cast<uint8_t>(row));
    }
    before_ = platform::Screen();
  }
  void TearDown() override {
    platform::SetTestInputExpected(false);
    platform::ClearInputForTesting();
    platform::ResetScreenForTesting();
    platform::SetPlainOutputForTesting({});
    // The clock is a member of the fixture, so the platform must let go of it before the fixture
    // is destroyed.
    platform::SetClock(nullptr);
  }

  bool ScreenAsBefore() const {
    for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
      for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
        if (!(platform::Screen().At(row, column) == before_.At(row, column))) return false;
      }
    }
    return true;
  }

  platform::FakeClock clock_;
  platform::TextScreen before_;
};

TEST_F(InactivityBlankerTest, AKeyWithinTheTimeIsDeliveredAndNothingBlanks) {
  // The key goes in only when the hook is given exactly 44000 ms, one second short of the limit.
  clock_.OnSleep([](uint64_t now) {
    if (now == 44000) platform::PushTestKey(keys::kF10);
  });
  EXPECT_EQ(BlankerGetKey(), keys::kF10);
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(InactivityBlankerTest, AfterFortyFiveSecondsTheScreenScrollsAwayAndComesBack) {
  std::vector<std::string> topRows;  // row 1 at each scroll step
  bool blanked = false;
  clock_.OnSleep([&](uint64_t now) {
    const std::string top = platform::Screen().RowText(1, 1, 6);
    // A row text equal to the last one is not recorded again, so several sleeps within one scroll
    // step leave a single entry.
    if (now >= 45000 && (topRows.empty() || topRows.back() != top)) topRows.push_back(top);
    // Fully scrolled away: the pattern everywhere, the cursor hidden.
    if (!blanked && platform::Screen().RowText(25, 1, 3) == "\xB1\xB1\xB1" &&
        platform::Screen().RowText(1, 1, 3) == "\xB1\xB1\xB1") {
      // Later sleeps must not push the two keys a second time.
      blanked = true;
      EXPECT_FALSE(platform::Screen().cursorVisible);
      EXPECT_EQ(platform::Screen().At(13, 40).attr, kBackgroundAttr);
      platform::PushTestKey(keys::kEsc);  // wakes the screen only
      platform::PushTestKey(keys::kF2);
    }
  });
  EXPECT_EQ(BlankerGetKey(), keys::kF2) << "the waking key is dropped";
  EXPECT_TRUE(blanked);
  EXPECT_TRUE(ScreenAsBefore());
  // Ends the test here when fewer steps were seen, since the indexes below would run past the
  // vector.
  ASSERT_GE(topRows.size(), 3u);
  EXPECT_EQ(topRows[0], "row 1 ");
  EXPECT_EQ(topRows[1], "row 2 ") << "one line per step, upwards";
  EXPECT_EQ(topRows[2], "row 3 ");
}

TEST_F(InactivityBlankerTest, NoKeyCanComeEndsTheWait) {
  platform::SetTestInputExpected(false);
  platform::SetHeadlessForTesting(true);
  EXPECT_EQ(BlankerGetKey(), std::nullopt);
  // TearDown does not reset this override, so it is undone here.
  platform::SetHeadlessForTesting(std::nullopt);
}

}  // namespace
}  // namespace kaliven

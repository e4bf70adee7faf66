/*
 * Paints the background and the banner on a reset screen and compares sample cells: the corners,
 * the sides, both texts and the pattern outside the box. The screen and the plain output hook
 * outlive the test, so both are reset at its end.
 */
#include "editor/banner_screens.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace kaliven {
namespace {

TEST(BannerScreensTest, BackgroundAndBannerCells) {
  platform::SetPlainOutputForTesting([](std::string_view) {});
  platform::ResetScreenForTesting();
  PaintBackground();
  PaintBanner();
  const platform::TextScreen& screen = platform::Screen();
  EXPECT_EQ(screen.RowText(1, 1, 3), " \xDA\xC4");
  EXPECT_EQ(screen.RowText(1, 78, 3), "\xC4\xBF ");
  EXPECT_EQ(screen.RowText(3, 1, 3), " \xC0\xC4");
  EXPECT_EQ(screen.RowText(3, 78, 3), "\xC4\xD9 ");
  EXPECT_EQ(screen.At(2, 2).ch, 0xB3);
  EXPECT_EQ(screen.At(2, 79).ch, 0xB3);
  // 1Bh, and 1Fh and 1Eh below, are the colour set; these checks rely on Monochrome() being false.
  EXPECT_EQ(screen.At(1, 2).attr, 0x1B);
  // The title centred on the row, inside the copyright line's gap.
  EXPECT_EQ(screen.RowText(2, 35, 11), " MORV DATA ");
  EXPECT_EQ(screen.At(2, 36).attr, 0x1F);
  const std::string line = BannerCopyrightLine();
  // The same sum as in PaintBanner: 68 characters start at column 7.
  const int start = 3 + (76 - static_cast<int>(line.size())) / 2;
  EXPECT_EQ(screen.RowText(2, start, 7), line.substr(0, 7));
  EXPECT_EQ(screen.At(2, start).attr, 0x1E);
  // The pattern everywhere else, and in force for later clearing.
  EXPECT_EQ(screen.At(4, 1).ch, kBackgroundFill);
  EXPECT_EQ(screen.At(25, 80).attr, kBackgroundAttr);
  EXPECT_EQ(platform::FillCharacter(), kBackgroundFill);
  platform::ResetScreenForTesting();
  platform::SetPlainOutputForTesting({});
}

}  // namespace
}  // namespace kaliven

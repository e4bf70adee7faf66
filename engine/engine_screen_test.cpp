#include "engine/engine_screen.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace kaliven {
namespace {

TEST(EngineScreen, BannerAndStatusWindow) {
  platform::SetHeadlessForTesting(true);
  platform::SetMonochromeForTesting(false);
  platform::ResetScreenForTesting();
  DrawEngineScreen();
  const platform::TextScreen& screen = platform::Screen();

  // The banner: block letters over the product line, nothing below row 10.
  EXPECT_EQ(screen.At(3, 3).ch, 0xDB);
  EXPECT_EQ(screen.At(3, 3).attr, 0x0E);
  EXPECT_NE(screen.RowText(9).find("THE ANSI SCREEN ROTATION UTILITY"), std::string::npos);
  EXPECT_EQ(screen.At(10, 40).ch, 0xCD);
  EXPECT_EQ(screen.RowText(11), std::string(80, ' '));

  // The status window: frame on rows 12 and 23, columns 1 and 80, title
  // centred, interior in the notice colours, shadow below.
  EXPECT_EQ(screen.At(12, 1).ch, 0xD5);
  EXPECT_EQ(screen.At(12, 80).ch, 0xB8);
  EXPECT_EQ(screen.At(23, 1).ch, 0xD4);
  EXPECT_EQ(screen.At(17, 80).ch, 0xB3);
  size_t title = screen.RowText(12).find(" KALIVEN v3.0 ");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(title + 1, 34u);  // (80 - 14) / 2 + 1
  EXPECT_EQ(screen.At(12, static_cast<int>(title) + 2).attr, 0x2F);
  EXPECT_EQ(screen.At(13, 2).attr, 0x1F);
  EXPECT_EQ(screen.At(24, 5).attr, 0x01);
  EXPECT_FALSE(screen.cursorVisible);

  // The console writes into the interior.
  platform::ConsoleWriteLine("Building list of files to copy.");
  EXPECT_EQ(screen.RowText(13, 2, 31), "Building list of files to copy.");
  EXPECT_EQ(screen.At(13, 2).attr, 0x1F);
}

}  // namespace
}  // namespace kaliven

#include "editor/banner_screens.h"

#include "platform/screen.h"

namespace kaliven {

namespace {

constexpr char kTitle[] = "MORV DATA";
// The copyright line's two halves; the gap between them is wide enough for
// the title with a blank on each side.
constexpr char kLineStart[] = "KALIVEN Screen Rotation";
constexpr char kLineEnd[] = "(C) 2026 The KALIVEN Authors";
constexpr int kGap = 17;
constexpr int kBannerWidth = 76;  // columns 3..78, inside the box sides

struct BannerColours {
  uint8_t box;
  uint8_t line;
  uint8_t title;
};

BannerColours Colours() {
  if (platform::Monochrome()) return {0x07, 0x07, 0x0F};
  return {0x1B, 0x1E, 0x1F};
}

}  // namespace

std::string BannerCopyrightLine() { return std::string(kLineStart) + std::string(kGap, ' ') + kLineEnd; }

void PaintBackground() {
  platform::SetFillCharacter(kBackgroundFill);
  platform::SetTextAttribute(kBackgroundAttr);
  platform::ClearConsole();
}

void PaintBanner() {
  platform::TextScreen& screen = platform::Screen();
  const BannerColours colours = Colours();
  const std::string line76(76, '\xC4');
  screen.PutText(1, 1, " \xDA" + line76 + "\xBF ", colours.box);
  screen.PutText(2, 1, " \xB3" + std::string(76, ' ') + "\xB3 ", colours.box);
  screen.PutText(3, 1, " \xC0" + line76 + "\xD9 ", colours.box);

  const std::string copyright = BannerCopyrightLine();
  // 23 + 17 + 28 characters make 68, so the line starts at 3 + 8 / 2 = column 7 and its gap covers
  // columns 30..46.
  const int lineColumn = 3 + (kBannerWidth - static_cast<int>(copyright.size())) / 2;
  screen.PutText(2, lineColumn, copyright, colours.line);
  // Without the terminating zero the title has 9 characters and starts at (80 - 9) / 2 + 1 =
  // column 36.
  const int titleLength = static_cast<int>(sizeof kTitle) - 1;
  screen.PutText(2, (platform::TextScreen::kColumns - titleLength) / 2 + 1, kTitle, colours.title);
}

}  // namespace kaliven

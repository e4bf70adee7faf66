#include "pack/pack_banner.h"

#include <cstring>

#include "common/colours.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

constexpr ColourPair kPackBoxColours{0x1B, 0x07};
constexpr ColourPair kPackCopyrightColours{0x1E, 0x07};
constexpr ColourPair kPackTitleColours{0x1F, 0x0F};

constexpr int kInnerWidth = 76;
constexpr char kCopyrightLeft[] = "Copyright (c) 2026";
constexpr char kCopyrightRight[] = "KALIVEN Developers";
// Wide enough for the title with two blanks on either side.
constexpr int kGap = 25;

constexpr uint8_t kTopLeft = 0xDA;
constexpr uint8_t kTopRight = 0xBF;
constexpr uint8_t kBottomLeft = 0xC0;
constexpr uint8_t kBottomRight = 0xD9;
constexpr uint8_t kAcross = 0xC4;
constexpr uint8_t kDown = 0xB3;

// Fills columns 1 to 80: a blank, the left edge, 76 fill cells from column 3, the right edge and a
// blank.
void PaintBoxRow(int row, uint8_t left, uint8_t fill, uint8_t right, uint8_t attr) {
  platform::TextScreen& screen = platform::Screen();
  screen.Put(row, 1, ' ', attr);
  screen.Put(row, 2, left, attr);
  for (int column = 3; column < 3 + kInnerWidth; ++column) screen.Put(row, column, fill, attr);
  screen.Put(row, 3 + kInnerWidth, right, attr);
  screen.Put(row, 4 + kInnerWidth, ' ', attr);
}

}  // namespace

std::string PackCopyrightLine() {
  std::string text = std::string(kCopyrightLeft) + std::string(kGap, ' ') + kCopyrightRight;
  // The text is 18 + 25 + 18 = 61 characters, so 7 blanks lead and 8 follow. It must not exceed
  // 76, or this unsigned subtraction wraps.
  size_t lead = (kInnerWidth - text.size()) / 2;
  std::string line(lead, ' ');
  line += text;
  line.resize(kInnerWidth, ' ');
  return line;
}

void PaintPackBanner() {
  platform::TextScreen& screen = platform::Screen();
  uint8_t box = kPackBoxColours.Pick();
  PaintBoxRow(1, kTopLeft, kAcross, kTopRight, box);
  PaintBoxRow(2, kDown, ' ', kDown, box);
  PaintBoxRow(3, kBottomLeft, kAcross, kBottomRight, box);
  screen.PutText(2, 3, PackCopyrightLine(), kPackCopyrightColours.Pick());
  int titleLength = int(std::strlen(kPackTitle));
  // Columns count from 1. On 80 columns the 21-character title starts at 30 and ends at 50, inside
  // the gap at 28 to 52.
  int titleColumn = (platform::TextScreen::kColumns - titleLength) / 2 + 1;
  screen.PutText(2, titleColumn, kPackTitle, kPackTitleColours.Pick());
}

}  // namespace kaliven

#include "platform/screen_image.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kaliven::platform {
namespace {

struct Written {
  int row;
  int column;
  uint8_t ch;
  uint8_t attr;
};

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> image;
  std::vector<Written> cells;     // cells that must hold these values
  std::vector<Written> untouched; // cells that must keep the blank 07h of the start
};

TEST(ScreenImage, DecodesEachCode) {
  const Cell blank{' ', 0x07};
  const std::vector<DecodeCase> cases = {
      {"character in attribute 0 at the top left", {'A'}, {{1, 1, 'A', 0x00}}, {{1, 2, ' ', 0x07}}},
      {"foreground then background", {0x0E, 0x11, 'X'}, {{1, 1, 'X', 0x1E}}, {}},
      {"background keeps blink", {27, 0x14, 'X', 0x12, 'Y'}, {{1, 1, 'X', 0xC0}, {1, 2, 'Y', 0xA0}}, {}},
      {"foreground keeps background and blink", {27, 0x13, 0x0F, 'Q'}, {{1, 1, 'Q', 0xBF}}, {}},
      {"blink toggles", {27, 27, 'N'}, {{1, 1, 'N', 0x00}}, {}},
      {"next row", {'a', 24, 'b', 24, 24, 'c'}, {{1, 1, 'a', 0}, {2, 1, 'b', 0}, {4, 1, 'c', 0}}, {{3, 1, ' ', 0x07}}},
      {"n + 1 blanks", {0x0F, 25, 2, 'x'}, {{1, 1, ' ', 0x0F}, {1, 3, ' ', 0x0F}, {1, 4, 'x', 0x0F}}, {}},
      {"repeat n + 1 times", {26, 3, 0xDB, 'e'}, {{1, 1, 0xDB, 0}, {1, 4, 0xDB, 0}, {1, 5, 'e', 0}}, {}},
      {"ignored codes", {28, 29, 30, 31, 'k'}, {{1, 1, 'k', 0}}, {{1, 2, ' ', 0x07}}},
      {"runs wrap to the next row", {26, 80, '#'}, {{1, 80, '#', 0}, {2, 1, '#', 0}}, {{2, 2, ' ', 0x07}}},
      {"truncated blank run writes nothing", {'a', 25}, {{1, 1, 'a', 0}}, {{1, 2, ' ', 0x07}}},
      {"truncated repeat writes nothing", {'a', 26, 5}, {{1, 1, 'a', 0}}, {{1, 2, ' ', 0x07}}},
  };
  for (const DecodeCase& c : cases) {
    TextScreen screen;
    DecodeScreenImage(c.image.data(), c.image.size(), screen);
    for (const Written& w : c.cells) {
      EXPECT_EQ(screen.At(w.row, w.column), (Cell{w.ch, w.attr})) << c.name << " at " << w.row << "," << w.column;
    }
    for (const Written& w : c.untouched) {
      EXPECT_EQ(screen.At(w.row, w.column), blank) << c.name << " at " << w.row << "," << w.column;
    }
  }
}

TEST(ScreenImage, StopsAtTheCountAndTheScreenEnd) {
  // Bytes past the count are not read: the count byte of a run at the end
  // lies outside it.
  const uint8_t image[] = {'a', 'b', 26, 200, 'z'};
  TextScreen screen;
  DecodeScreenImage(image, 3, screen);
  EXPECT_EQ(screen.RowText(1, 1, 4), "ab  ");

  // Writes past the last cell and rows past row 25 are dropped (the
  // sanitizers catch any write outside the cell array).
  std::vector<uint8_t> overflow;
  for (int i = 0; i < 10; ++i) overflow.insert(overflow.end(), {26, 255, '*'});  // 2560 cells
  for (int i = 0; i < 30; ++i) overflow.push_back(24);
  overflow.push_back('!');
  TextScreen full;
  DecodeScreenImage(overflow.data(), overflow.size(), full);
  EXPECT_EQ(full.At(25, 80), (Cell{'*', 0}));
  EXPECT_EQ(full.At(1, 1), (Cell{'*', 0}));
}

TEST(ScreenImage, EncodedImageDecodesToTheSameCells) {
  std::mt19937 random(77);
  TextScreen source;
  for (int row = 1; row <= 10; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Runs of blanks and blocks in few colours, as a banner has.
      const bool run = (column / 6) % 2 == 0;
      const uint8_t ch = run ? (row % 3 == 0 ? ' ' : 0xDB) : static_cast<uint8_t>(random() % 256);
      source.Put(row, column, ch, static_cast<uint8_t>(run ? 0x1E : random() % 256));
    }
  }
  std::vector<uint8_t> image = EncodeScreenImage(source, 10);
  TextScreen decoded;
  DecodeScreenImage(image.data(), image.size(), decoded);
  for (int row = 1; row <= 10; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(decoded.At(row, column), source.At(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(decoded.At(11, 1), (Cell{' ', 0x07}));
}

}  // namespace
}  // namespace kaliven::platform

#include "platform/screen_image.h"

namespace kaliven::platform {

namespace {

constexpr int kCells = TextScreen::kRows * TextScreen::kColumns;

// The write position runs through the screen as through video memory: one
// cell after the other, row after row. Positions past the last cell write
// nothing.
struct ImageWriter {
  TextScreen& screen;
  int position = 0;
  void Write(uint8_t ch, uint8_t attr) {
    if (position < kCells) screen.Put(position / TextScreen::kColumns + 1, position % TextScreen::kColumns + 1, ch, attr);
    if (position <= kCells) ++position;
  }
  void NextRow() {
    if (position < kCells) position = (position / TextScreen::kColumns + 1) * TextScreen::kColumns;
  }
};

}  // namespace

void DecodeScreenImage(const uint8_t* data, size_t count, TextScreen& screen) {
  if (data == nullptr) return;
  ImageWriter writer{screen};
  uint8_t attr = 0;
  size_t i = 0;
  while (i < count) {
    const uint8_t code = data[i++];
    if (code <= 15) {
      attr = static_cast<uint8_t>((attr & 0xF0) | code);
    } else if (code <= 23) {
      attr = static_cast<uint8_t>((attr & 0x8F) | ((code - 16) << 4));
    } else if (code == 24) {
      writer.NextRow();
    } else if (code == 25) {
      if (i >= count) break;  // count byte cut off
      const int times = data[i++] + 1;
      for (int n = 0; n < times; ++n) writer.Write(' ', attr);
    } else if (code == 26) {
      if (i + 1 >= count) break;  // count or character byte cut off
      const int times = data[i++] + 1;
      const uint8_t ch = data[i++];
      for (int n = 0; n < times; ++n) writer.Write(ch, attr);
    } else if (code == 27) {
      attr ^= 0x80;
    } else if (code <= 31) {
      // reserved codes: ignored
    } else {
      writer.Write(code, attr);
    }
  }
}

std::vector<uint8_t> EncodeScreenImage(const TextScreen& screen, int rows) {
  std::vector<uint8_t> out;
  if (rows > TextScreen::kRows) rows = TextScreen::kRows;
  uint8_t attr = 0;
  auto setAttribute = [&](uint8_t wanted) {
    if ((wanted & 0x80) != (attr & 0x80)) out.push_back(27);
    if ((wanted & 0x70) != (attr & 0x70)) out.push_back(static_cast<uint8_t>(16 + ((wanted >> 4) & 0x07)));
    if ((wanted & 0x0F) != (attr & 0x0F)) out.push_back(static_cast<uint8_t>(wanted & 0x0F));
    attr = wanted;
  };
  // Every row is written in full, so the position runs from row to row by
  // itself and no row code is needed.
  for (int row = 1; row <= rows; ++row) {
    int column = 1;
    while (column <= TextScreen::kColumns) {
      const Cell cell = screen.At(row, column);
      int run = 1;
      while (column + run <= TextScreen::kColumns && run < 256 && screen.At(row, column + run) == cell) ++run;
      setAttribute(cell.attr);
      if (cell.ch == ' ' && run >= 2) {
        out.push_back(25);
        out.push_back(static_cast<uint8_t>(run - 1));
      } else if (run >= 4 || cell.ch < 32) {
        out.push_back(26);
        out.push_back(static_cast<uint8_t>(run - 1));
        out.push_back(cell.ch);
      } else {
        run = 1;
        out.push_back(cell.ch);
      }
      column += run;
    }
  }
  return out;
}

}  // namespace kaliven::platform

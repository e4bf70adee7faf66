// The run-length screen image encoding of the banners.
//
// An image is decoded byte by byte into the screen from the top-left cell,
// with a current attribute that starts at 0:
//
// | Byte   | Effect                                                         |
// |--------|----------------------------------------------------------------|
// | 0-15   | foreground := value (attribute bits 0-3 replaced)              |
// | 16-23  | background := value - 16 (bits 4-6 replaced, blink bit kept)   |
// | 24     | write position to the start of the next screen row             |
// | 25, n  | n + 1 blanks in the current attribute                          |
// | 26,n,c | character c, n + 1 times, in the current attribute             |
// | 27     | toggle the blink bit (bit 7)                                   |
// | 28-31  | ignored                                                        |
// | 32-255 | this character in the current attribute; advance one cell      |
//
// Writes run on along the row and wrap to the next row at its end, as in
// video memory. Decoding stops after count bytes (count and character
// bytes of 25 and 26 count towards it; a code cut short by the end writes
// nothing). Nothing is written outside the 80 by 25 screen: cells past the
// last one and rows past row 25 are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace kaliven::platform {

void DecodeScreenImage(const uint8_t* data, size_t count, TextScreen& screen);

// Encodes rows 1..rows of screen (whole rows) so that DecodeScreenImage on
// a screen gives the same cells there; used to build banners and in tests.
std::vector<uint8_t> EncodeScreenImage(const TextScreen& screen, int rows);

}  // namespace kaliven::platform

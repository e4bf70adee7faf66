// The engine's banner: rows 1-10 of the screen, a block-letter KALIVEN over
// "THE ANSI SCREEN ROTATION UTILITY", kept in the run-length screen encoding
// that DecodeScreenImage draws (0-15 foreground, 16-23 background, 24 next
// row, 25 n: n + 1 blanks, 26 n c: c n + 1 times, 27 blink, 32-255 a
// character). It keeps to a black background and never fills column 80,
// so a row end (24) never meets a position that already wrapped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kaliven {

extern const uint8_t kBannerImage[];
extern const std::size_t kBannerImageSize;
constexpr int kBannerRows = 10;

}  // namespace kaliven

// Fuzz target: the run-length screen decoder on arbitrary bytes.
//
// Decoding any bytes must stay inside the 80 by 25 screen and end. The
// decoded screen, encoded again and decoded onto a fresh screen, must give
// the same cells: the encoder writes every cell of every row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/screen.h"
#include "platform/screen_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kaliven::platform::TextScreen;
  TextScreen decoded;
  kaliven::platform::DecodeScreenImage(data, size, decoded);
  const std::vector<uint8_t> encoded = kaliven::platform::EncodeScreenImage(decoded, TextScreen::kRows);
  TextScreen again;
  again.Fill('x', 0x4E);  // every cell must be written
  kaliven::platform::DecodeScreenImage(encoded.data(), encoded.size(), again);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      if (!(decoded.At(row, column) == again.At(row, column))) {
        std::fprintf(stderr, "screen_image_fuzz: cell %d,%d differs after encoding\n", row, column);
        std::abort();
      }
    }
  }
  return 0;
}

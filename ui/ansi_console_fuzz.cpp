// Fuzz target: the ANSI console on arbitrary bytes in arbitrary pieces.
//
// The first byte seeds how the rest is cut into pieces. Whatever the bytes,
// the cursor stays on the screen after every piece, and the screen drawn
// piece by piece is the one drawn from all bytes at once (the interpreter's
// state carries across calls). Time is bounded by the fuzzer's time-out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/screen.h"
#include "ui/ansi_console.h"

namespace {

using kaliven::platform::TextScreen;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "ansi_console_fuzz: %s\n", what);
  std::abort();
}

void CheckCursor(const kaliven::ui::AnsiConsole& console, const TextScreen& screen) {
  Check(console.row() >= 1 && console.row() <= TextScreen::kRows, "cursor row outside the screen");
  Check(console.column() >= 1 && console.column() <= TextScreen::kColumns, "cursor column outside the screen");
  Check(screen.cursorRow == console.row() && screen.cursorColumn == console.column(), "screen cursor not followed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t state = data[0] * 2654435761u + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TextScreen whole;
  kaliven::ui::AnsiConsole all(whole);
  all.Write(bytes);
  CheckCursor(all, whole);

  TextScreen pieces;
  kaliven::ui::AnsiConsole inPieces(pieces);
  for (size_t at = 0; at < bytes.size();) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const size_t length = 1 + state % 23;
    inPieces.Write(bytes.substr(at, length));
    CheckCursor(inPieces, pieces);
    at += length;
  }
  Check(all.EndOfFile() == inPieces.EndOfFile(), "end of file differs");
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      Check(whole.At(row, column) == pieces.At(row, column), "pieces draw another screen");
    }
  }
  return 0;
}

// The text copy of one screen file: the line rules of the engine's copy.
//
// The source is read as text lines and each line is written to the
// destination followed by CR LF:
//   - a line ends at CR; an LF right after the CR belongs to the line end;
//     a lone LF is an ordinary character of the line;
//   - a line keeps at most 255 characters; the rest up to its end is dropped;
//   - the source ends at its physical end or at its first Ctrl-Z (1Ah);
//   - at least one line is written, so an empty source gives one CR LF, and
//     a last line without a line end gets one.
// Transfers are buffered in blocks; no whole file is held in memory.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace kaliven {

constexpr int kMaxScreenLine = 255;

struct TextCopyResult {
  uint16_t readError = 0;   // DOS error of a failing read of the source, 0 when none
  uint16_t writeError = 0;  // DOS error of a failing (or short) write of the destination
  bool ok() const { return readError == 0 && writeError == 0; }
};

// Copies from source's current position to destination's current position.
// Stops at the first failure; closes neither handle.
TextCopyResult CopyScreenText(platform::FileSystem& files, platform::Handle source, platform::Handle destination);

}  // namespace kaliven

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
// The converted text is held in memory up to holdBytes before the first
// write, so a screen of ordinary size is read completely before the
// destination is touched: a source that fails part-way leaves the old
// screen whole. A larger screen is written on in blocks.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/files.h"

namespace kaliven {

constexpr int kMaxScreenLine = 255;

// Screens up to this size are converted completely before anything is
// written (BBS screens are a few kilobytes).
constexpr uint32_t kScreenHoldBytes = 1u << 20;

struct TextCopyResult {
  uint16_t readError = 0;   // DOS error of a failing read of the source, 0 when none
  uint16_t writeError = 0;  // DOS error of a failing (or short) write of the destination
  bool destinationTouched = false;  // beforeFirstWrite ran (the destination may have changed)
  bool ok() const { return readError == 0 && writeError == 0; }
};

// Copies from source's current position to destination's current position.
// beforeFirstWrite (when given) runs once, right before the first write, and
// its DOS error stops the copy as a write error. Stops at the first failure;
// closes neither handle.
TextCopyResult CopyScreenText(platform::FileSystem& files, platform::Handle source, platform::Handle destination,
                              const std::function<uint16_t()>& beforeFirstWrite = {},
                              uint32_t holdBytes = kScreenHoldBytes);

}  // namespace kaliven

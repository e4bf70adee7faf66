// The colour codes of ".BBS" screens, as the preview shows them.
//
// A line is written character by character. An "@" starts a code that runs
// up to and including the next "@" (or to the end of the line). The code,
// blanks removed from both ends and upper-cased, is
// - exactly four characters ("@", two hex digits, "@"): a colour code. The
//   first digit is the background: 0..7 that colour, 8..F the digit minus 8
//   with blinking on; the second the foreground 0..F. A character that is
//   no hex digit counts as 0. The colours apply to the following text.
// - anything else: its text is written as it stands in the line; then
//   "@CLS@" clears the screen and "@PAUSE@" waits for a key and reads it.
//   Other codes do nothing more ("@USER@" just shows).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kaliven {

// The attribute of a four-character colour code ("@1F@" gives 1Fh), or
// nothing for a code of any other length.
std::optional<uint8_t> ColourCodeAttribute(std::string_view code);

// Writes line through the console (platform::ConsoleWrite) with its colour
// codes applied to the console's text attribute; waitForKey is called for
// "@PAUSE@". The line end is the caller's.
void WriteBbsLine(std::string_view line, const std::function<void()>& waitForKey);

}  // namespace kaliven

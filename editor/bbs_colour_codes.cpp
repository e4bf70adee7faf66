/*
 * Cuts a line into plain runs and codes, and sends them to the console in order.
 * ColourCodeAttribute decides which codes are colours; those set the attribute and are not
 * written. The attribute is not put back at the end, so a colour carries over into whatever is
 * written next.
 */
#include "editor/bbs_colour_codes.h"

#include <string>

#include "platform/dos_path.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  // Lower-case digits need no case here, because the code went through TrimmedUpper first.
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return 0;
}

std::string TrimmedUpper(std::string_view code) {
  while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  return platform::DosUpper(code);
}

}  // namespace

std::optional<uint8_t> ColourCodeAttribute(std::string_view code) {
  const std::string text = TrimmedUpper(code);
  if (text.size() != 4) return std::nullopt;
  // "@9C@" gives (9 << 4) | 12 = 9Ch.
  const uint8_t background = HexDigitValue(text[1]);
  const uint8_t foreground = HexDigitValue(text[2]);
  // Backgrounds 8..F are 0..7 with the blink bit, which is the same byte.
  return static_cast<uint8_t>((background << 4) | foreground);
}

void WriteBbsLine(std::string_view line, const std::function<void()>& waitForKey) {
  size_t position = 0;
  while (position < line.size()) {
    const size_t at = line.find('@', position);
    if (at == std::string_view::npos) {
      platform::ConsoleWrite(line.substr(position));
      return;
    }
    if (at > position) platform::ConsoleWrite(line.substr(position, at - position));
    const size_t close = line.find('@', at + 1);
    // A code without a closing "@" takes the rest of the line, which also ends the loop.
    const size_t end = close == std::string_view::npos ? line.size() : close + 1;
    const std::string_view code = line.substr(at, end - at);
    if (std::optional<uint8_t> attr = ColourCodeAttribute(code)) {
      platform::SetTextAttribute(*attr);
    } else {
      // Written before the name is acted on, so "@PAUSE@" is on screen during the wait.
      platform::ConsoleWrite(code);
      const std::string name = TrimmedUpper(code);
      if (name == "@CLS@") platform::ClearConsole();
      if (name == "@PAUSE@" && waitForKey) waitForKey();
    }
    position = end;
  }
}

}  // namespace kaliven

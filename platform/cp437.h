// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaliven::platform {

// The glyph a PC screen shows for ch: the graphic forms of the control
// range (01h smiling face ... 1Fh down triangle, 7Fh house), blank for 00h.
char32_t Cp437ToUnicode(uint8_t ch);
void AppendUtf8(std::string& out, char32_t codePoint);
// Plain text in UTF-8: bytes 80h-FFh as their glyphs; ASCII, control
// characters (line ends) included, unchanged.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace kaliven::platform

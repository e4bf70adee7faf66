// Key hint lines on the bottom screen row: key names in the key colour,
// their labels in the label colour, at fixed columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kaliven {

struct KeyHint {
  std::string text;
  int column;   // 1-based
  bool isKey;   // key name (key colour) or label (label colour)
};

// Key 74h (red on light grey), label 70h (black on light grey); both 0Eh on
// a monochrome display.
uint8_t KeyHintKeyAttr();
uint8_t KeyHintLabelAttr();

// Blanks the bottom row over the screen width in the label colour, then
// writes the hints.
void DrawKeyHints(const std::vector<KeyHint>& hints);

// The entry screen's two variants: the first for fields 0..3 (destination
// name, set number, destination path, screens to rotate), the second for
// the other fields.
void DrawKeyHintLine(int fieldNumber);

}  // namespace kaliven

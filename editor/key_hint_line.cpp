/*
 * Draws the bottom row in two steps, first a cleared background and then the hints at their fixed
 * columns, from one of two tables chosen by field number. The colours are looked up on each draw,
 * so they follow the display type reported at that moment.
 */
#include "editor/key_hint_line.h"

#include "platform/screen.h"

namespace kaliven {

uint8_t KeyHintKeyAttr() { return platform::Monochrome() ? 0x0E : 0x74; }
uint8_t KeyHintLabelAttr() { return platform::Monochrome() ? 0x0E : 0x70; }

void DrawKeyHints(const std::vector<KeyHint>& hints) {
  platform::TextScreen& screen = platform::Screen();
  const int row = platform::TextScreen::kRows;
  screen.FillArea({row, 1, row, platform::TextScreen::kColumns}, ' ', KeyHintLabelAttr());
  for (const KeyHint& hint : hints) {
    screen.PutText(row, hint.column, hint.text, hint.isKey ? KeyHintKeyAttr() : KeyHintLabelAttr());
  }
}

void DrawKeyHintLine(int fieldNumber) {
  // A label starts right behind its key: F5/F6 at column 33 is five characters long, so its label
  // stands at 38. The last label, four characters from 77, ends at column 80.
  static const std::vector<KeyHint> kPathFields = {
      {"F1", 1, true},     {"-HELP", 3, false},       {"F2", 10, true},     {"-PICK", 12, false},
      {"F4", 19, true},    {"-EDIT LIST", 21, false}, {"F5/F6", 33, true},  {"-LAST/NEXT", 38, false},
      {"ALT-D", 50, true}, {"-DELETE", 55, false},    {"F8", 64, true},     {"-UPDATE", 66, false},
      {"F9", 75, true},    {"-NEW", 77, false},
  };
  static const std::vector<KeyHint> kOtherFields = {
      {"F1", 1, true},     {"-HELP", 3, false},    {"F4", 10, true},  {"-EDIT LIST", 12, false},
      {"F5/F6", 24, true}, {"-LAST/NEXT", 29, false}, {"ALT-D", 41, true}, {"-DELETE", 46, false},
      {"F8", 55, true},    {"-UPDATE", 57, false},  {"F9", 66, true},  {"-NEW", 68, false},
      {"F10", 74, true},   {"-ADD", 77, false},
  };
  // PICK is offered only up to field 3, ADD only from field 4 on.
  DrawKeyHints(fieldNumber <= 3 ? kPathFields : kOtherFields);
}

}  // namespace kaliven

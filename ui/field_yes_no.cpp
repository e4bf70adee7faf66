/*
 * Turns a typed key into a capital Y or N in Accept, so Parse need compare the content with those
 * two capitals alone.
 */
#include "ui/field_yes_no.h"

namespace kaliven::ui {

std::optional<uint8_t> YesNoField::Accept(int /*position*/, uint8_t ch) const {
  if (ch == 'Y' || ch == 'y') return 'Y';
  if (ch == 'N' || ch == 'n') return 'N';
  return std::nullopt;
}

FieldCheck YesNoField::Parse(std::string_view content, bool& value) const {
  if (content != "Y" && content != "N") return IllegalCharacter();
  value = content == "Y";
  return {};
}

}  // namespace kaliven::ui

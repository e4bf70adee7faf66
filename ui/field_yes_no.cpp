#include "ui/field_yes_no.h"

#include <utility>

namespace kaliven::ui {

YesNoField::YesNoField(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}

std::optional<uint8_t> YesNoField::Accept(int /*position*/, uint8_t ch) const {
  if (ch == 'Y' || ch == 'y') return 'Y';
  if (ch == 'N' || ch == 'n') return 'N';
  return std::nullopt;
}

std::string YesNoField::Load() const { return get_() ? "Y" : "N"; }

FieldCheck YesNoField::Check(std::string_view content) const {
  if (content != "Y" && content != "N") return IllegalCharacter();
  return {};
}

FieldCheck YesNoField::Store(std::string_view content) {
  FieldCheck check = Check(content);
  if (check.Ok()) set_(content == "Y");
  return check;
}

}  // namespace kaliven::ui

#include "ui/field_text.h"

#include <utility>

namespace kaliven::ui {

namespace {

bool IsControl(uint8_t ch) { return ch < 0x20 || ch == 0x7F; }

}  // namespace

TextField::TextField(int pictureLength, int width, Getter get, Setter set)
    : BoundField(std::move(get), std::move(set)), pictureLength_(pictureLength), width_(width) {}

bool TextField::DefinitionUsable() const {
  return pictureLength_ >= 1 && width_ >= 1 && width_ <= pictureLength_ && BoundField::DefinitionUsable();
}

std::optional<uint8_t> TextField::Accept(int /*position*/, uint8_t ch) const {
  if (IsControl(ch)) return std::nullopt;
  // Only the ASCII letters: the upper-case partners of code page 437's
  // accented letters depend on the country, and names on the host keep them.
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  return ch;
}

FieldCheck TextField::Parse(std::string_view content, std::string& value) const {
  for (char ch : content) {
    if (IsControl(static_cast<uint8_t>(ch))) return IllegalCharacter();
  }
  const size_t end = content.find_last_not_of(' ');
  value = end == std::string_view::npos ? std::string() : std::string(content.substr(0, end + 1));
  return {};
}

}  // namespace kaliven::ui

/*
 * Interprets a picture string as digit groups between separators. The constructor records where
 * each group starts, and Group and Format use those starts to read and write values by index.
 * IsSeparator decides for all the other methods which positions hold digits, so they agree on the
 * layout.
 */
#include "ui/field_digit_groups.h"

namespace kaliven::ui {

namespace {

bool IsPictureLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

DigitGroupPicture::DigitGroupPicture(std::string_view picture) : picture_(picture) {
  for (int position = 0; position < Length(); ++position) {
    // A group starts at a letter with no letter before it: "mm/dd/yy" gives 0, 3 and 6.
    const bool startsGroup = !IsSeparator(position) && (position == 0 || IsSeparator(position - 1));
    if (startsGroup) groupStarts_.push_back(position);
  }
}

bool DigitGroupPicture::IsSeparator(int position) const {
  // Positions outside the picture count as separators, which is what ends the loop in Group after
  // the last group.
  return position < 0 || position >= Length() || !IsPictureLetter(picture_[static_cast<size_t>(position)]);
}

std::optional<uint8_t> DigitGroupPicture::Accept(int position, uint8_t ch) const {
  if (IsSeparator(position) || !IsDigit(static_cast<char>(ch))) return std::nullopt;
  return ch;
}

bool DigitGroupPicture::HoldsOnlyItsCharacters(std::string_view content) const {
  if (static_cast<int>(content.size()) != Length()) return false;
  for (int position = 0; position < Length(); ++position) {
    const char ch = content[static_cast<size_t>(position)];
    if (IsSeparator(position) ? ch != picture_[static_cast<size_t>(position)] : !(IsDigit(ch) || ch == ' ')) {
      return false;
    }
  }
  return true;
}

bool DigitGroupPicture::AllBlank(std::string_view content) const {
  // Stops at the shorter of the two lengths, so an empty content counts as blank.
  for (int position = 0; position < Length() && position < static_cast<int>(content.size()); ++position) {
    if (!IsSeparator(position) && content[static_cast<size_t>(position)] != ' ') return false;
  }
  return true;
}

std::optional<int> DigitGroupPicture::Group(std::string_view content, int index) const {
  if (index < 0 || index >= static_cast<int>(groupStarts_.size())) return std::nullopt;
  int value = 0;
  for (int position = groupStarts_[static_cast<size_t>(index)]; !IsSeparator(position); ++position) {
    // A content shorter than the picture yields no value instead of being read past its end.
    if (position >= static_cast<int>(content.size())) return std::nullopt;
    const char ch = content[static_cast<size_t>(position)];
    if (!IsDigit(ch)) return std::nullopt;
    // Builds the value from the left: "12" gives 1, then 1 * 10 + 2 = 12.
    value = value * 10 + (ch - '0');
  }
  return value;
}

std::string DigitGroupPicture::Format(const std::vector<int>& groups) const {
  std::string content = Blank();
  // Groups without a value stay blank, and surplus values are ignored.
  for (size_t index = 0; index < groupStarts_.size() && index < groups.size(); ++index) {
    const int value = groups[index];
    const int start = groupStarts_[index];
    const bool fits = value >= 0 && value <= 99;
    content[static_cast<size_t>(start)] = fits ? static_cast<char>('0' + value / 10) : '*';
    // Relies on groups two letters wide: 95 puts '9' at start and '5' right after it.
    content[static_cast<size_t>(start) + 1] = fits ? static_cast<char>('0' + value % 10) : '*';
  }
  return content;
}

std::string DigitGroupPicture::Blank() const {
  std::string content = picture_;
  for (int position = 0; position < Length(); ++position) {
    if (!IsSeparator(position)) content[static_cast<size_t>(position)] = ' ';
  }
  return content;
}

}  // namespace kaliven::ui

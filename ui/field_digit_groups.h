// The pictures of dates and times: groups of two digits between separators
// ("mm/dd/yy", "hh:mm:ss"). What the date and the time fields share: which
// positions take digits, the check that a content holds nothing else, and
// reading and writing the groups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/field_type.h"

namespace kaliven::ui {

class DigitGroupPicture {
 public:
  // picture: letters stand for digit positions, anything else is a separator.
  explicit DigitGroupPicture(std::string_view picture);

  int Length() const { return static_cast<int>(picture_.size()); }
  bool IsSeparator(int position) const;
  // A digit at a digit position; nothing else.
  std::optional<uint8_t> Accept(int position, uint8_t ch) const;

  // True when content has the picture's length, its separators in place
  // and only digits or blanks elsewhere.
  bool HoldsOnlyItsCharacters(std::string_view content) const;
  // True when every digit position is blank.
  bool AllBlank(std::string_view content) const;
  // The value of group index (0-based), or nullopt when one of its
  // positions is not a digit.
  std::optional<int> Group(std::string_view content, int index) const;

  // The content showing these group values ("**" for a value outside 0..99,
  // which two digits cannot show).
  std::string Format(const std::vector<int>& groups) const;
  // The content with every digit position blank.
  std::string Blank() const;

 private:
  std::string picture_;
  std::vector<int> groupStarts_;  // first position of each group
};

// A field on such a picture: digits only, separators passed over, every
// position on its own (typing overwrites, deleting blanks).
template <typename Value>
class DigitGroupField : public BoundField<Value> {
 public:
  int PictureLength() const override { return picture_.Length(); }
  bool IsSeparator(int position) const override { return picture_.IsSeparator(position); }
  bool CharactersShift() const override { return false; }
  std::optional<uint8_t> Accept(int position, uint8_t ch) const override { return picture_.Accept(position, ch); }

 protected:
  DigitGroupField(std::string_view picture, typename BoundField<Value>::Getter get,
                  typename BoundField<Value>::Setter set)
      : BoundField<Value>(std::move(get), std::move(set)), picture_(picture) {}
  const DigitGroupPicture& picture() const { return picture_; }

 private:
  DigitGroupPicture picture_;
};

}  // namespace kaliven::ui

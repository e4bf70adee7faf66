// Number fields: a picture of n "9" (n digits, at most 18), a range
// min..max, bound to get/set of a 64-bit integer.
//
// The value is shown left-aligned as the sysop types it. Digits may be
// typed anywhere; a minus sign only where the range allows negatives (then
// it must come first). With zero as blank, a zero shows as a blank field and
// a blank field is taken as zero; without it a blank field is no number.
// A bound value that the picture could never show (more digits than the
// picture, or negative where the range allows none) is shown as n "*"
// or with its sign and refused with 27005 until the sysop types another.
#pragma once

#include "ui/field_type.h"

namespace kaliven::ui {

class NumberField : public BoundField<int64_t> {
 public:
  static constexpr int kMostDigits = 18;

  NumberField(int digits, int64_t min, int64_t max, Getter get, Setter set, bool zeroAsBlank = false);

  int PictureLength() const override { return digits_; }
  bool DefinitionUsable() const override;
  std::optional<uint8_t> Accept(int position, uint8_t ch) const override;
  std::string Load() const override;

 protected:
  FieldCheck Parse(std::string_view content, int64_t& value) const override;

 private:
  int digits_;
  int64_t min_;
  int64_t max_;
  bool zeroAsBlank_;
};

}  // namespace kaliven::ui

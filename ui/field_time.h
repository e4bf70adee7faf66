// Time fields: picture "hh:mm:ss" on a 24-hour clock, bound to get/set of
// seconds since midnight, with a range in seconds.
//
// A content that is no time of day (blanks left, 25:00:00, 12:61:00) is
// 27001 "Invalid time"; a time outside the range 27002. A bound value the
// picture cannot show (negative, or 100 hours and more) shows "**:**:**" and
// is refused with 27005 until the sysop types a time.
#pragma once

#include "ui/field_digit_groups.h"
#include "ui/field_type.h"

namespace kaliven::ui {

class TimeField : public FieldType {
 public:
  using Getter = std::function<int32_t()>;
  using Setter = std::function<void(int32_t)>;

  static constexpr int32_t kSecondsPerDay = 86400;

  // min..max in seconds since midnight, inside 0..86399.
  TimeField(int32_t min, int32_t max, Getter get, Setter set);

  int PictureLength() const override { return picture_.Length(); }
  bool DefinitionUsable() const override;
  bool IsSeparator(int position) const override { return picture_.IsSeparator(position); }
  bool CharactersShift() const override { return false; }
  std::optional<uint8_t> Accept(int position, uint8_t ch) const override { return picture_.Accept(position, ch); }
  std::string Load() const override;
  FieldCheck Check(std::string_view content) const override;
  FieldCheck Store(std::string_view content) override;

 private:
  FieldCheck Parse(std::string_view content, int32_t& seconds) const;

  DigitGroupPicture picture_{"hh:mm:ss"};
  int32_t min_;
  int32_t max_;
  Getter get_;
  Setter set_;
};

}  // namespace kaliven::ui

// Time fields: picture "hh:mm:ss" on a 24-hour clock, bound to get/set of
// seconds since midnight, with a range in seconds.
//
// A content that is no time of day (blanks left, 25:00:00, 12:61:00) is
// 27001 "Invalid time"; a time outside the range 27002. A bound value the
// picture cannot show (negative, or 100 hours and more) shows "**:**:**" and
// is refused with 27005 until the sysop types a time.
#pragma once

#include "ui/field_digit_groups.h"

namespace kaliven::ui {

class TimeField : public DigitGroupField<int32_t> {
 public:
  static constexpr int32_t kSecondsPerDay = 86400;

  // min..max in seconds since midnight, inside 0..86399.
  TimeField(int32_t min, int32_t max, Getter get, Setter set);

  bool DefinitionUsable() const override;
  std::string Load() const override;

 protected:
  FieldCheck Parse(std::string_view content, int32_t& seconds) const override;

 private:
  int32_t min_;
  int32_t max_;
};

}  // namespace kaliven::ui

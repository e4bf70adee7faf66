// Date fields: picture "mm/dd/yy", bound to get/set of an optional civil
// date (nullopt: no valid date, shown as blanks), a range of civil dates
// and a two-digit-year rule given as a pivot: yy >= pivot reads as 19yy,
// below it as 20yy (pivot 79: 79..99 are 1979..1999, 00..78 are
// 2000..2078).
//
// A content that is not a date (blanks left, month 13, 02/30/95) is 27001
// "Invalid date"; a date outside the range 27002. A bound date whose year
// the two digits cannot name under the pivot (1950 with pivot 79 would read
// back as 2050) shows "**" for the year and is refused with 27005 until the
// sysop types a year: it is never stored back as another date.
#pragma once

#include <compare>

#include "ui/field_digit_groups.h"

namespace kaliven::ui {

struct CivilDate {
  int year = 1900;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  auto operator<=>(const CivilDate&) const = default;
};

// True when the date exists in the Gregorian calendar.
bool IsValidCivilDate(const CivilDate& date);

class DateField : public DigitGroupField<std::optional<CivilDate>> {
 public:
  // pivot 0..100: 0 reads every year as 19yy, 100 every year as 20yy.
  DateField(CivilDate min, CivilDate max, int pivot, Getter get, Setter set);

  bool DefinitionUsable() const override;
  std::string Load() const override;

 protected:
  FieldCheck Parse(std::string_view content, std::optional<CivilDate>& date) const override;

 private:
  CivilDate min_;
  CivilDate max_;
  int pivot_;
};

}  // namespace kaliven::ui

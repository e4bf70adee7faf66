/*
 * Converts between the text of a date field and a civil date. Load formats the bound date through
 * the shared picture; Parse checks the characters, reads the three groups, applies the pivot and
 * only then tests calendar and range. Both directions use the same pivot, so a date shown with a
 * two-digit year reads back as itself.
 */
#include "ui/field_date.h"

#include <utility>

namespace kaliven::ui {

namespace {

FieldCheck InvalidDate() { return {kErrorInvalidValue, kInvalidDateText}; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month indexes the table, so it must already be 1..12; IsValidCivilDate tests that first
  // and relies on && stopping there.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool IsValidCivilDate(const CivilDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

DateField::DateField(CivilDate min, CivilDate max, int pivot, Getter get, Setter set)
    : DigitGroupField("mm/dd/yy", std::move(get), std::move(set)), min_(min), max_(max), pivot_(pivot) {}

bool DateField::DefinitionUsable() const {
  return IsValidCivilDate(min_) && IsValidCivilDate(max_) && min_ <= max_ && pivot_ >= 0 && pivot_ <= 100 &&
         DigitGroupField::DefinitionUsable();
}

std::string DateField::Load() const {
  std::optional<CivilDate> date = Get();
  if (!date) return picture().Blank();
  // The years two digits can name under the pivot; any other shows "**".
  const int firstYear = 1900 + pivot_;
  const bool nameable = date->year >= firstYear && date->year <= firstYear + 99;
  // With pivot 79 the window is 1979..2078: 2005 shows "05", while 1978 passes -1, which Format
  // draws as "**" and Parse refuses as an illegal character.
  return picture().Format({date->month, date->day, nameable ? date->year % 100 : -1});
}

FieldCheck DateField::Parse(std::string_view content, std::optional<CivilDate>& date) const {
  if (!picture().HoldsOnlyItsCharacters(content)) return IllegalCharacter();
  std::optional<int> month = picture().Group(content, 0);
  std::optional<int> day = picture().Group(content, 1);
  std::optional<int> year = picture().Group(content, 2);
  if (!month || !day || !year) return InvalidDate();
  const CivilDate read{*year >= pivot_ ? 1900 + *year : 2000 + *year, *month, *day};
  if (!IsValidCivilDate(read)) return InvalidDate();
  // The defaulted comparison goes by year, month, then day, and both limits are themselves
  // accepted.
  if (read < min_ || read > max_) return OutOfRange();
  date = read;
  return {};
}

}  // namespace kaliven::ui

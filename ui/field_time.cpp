/*
 * Converts between seconds since midnight and "hh:mm:ss", leaving the layout of the digit groups
 * to the picture. Load shows values that are no time of day as far as two digits allow, and Parse
 * refuses them when they come back.
 */
#include "ui/field_time.h"

#include <utility>

namespace kaliven::ui {

namespace {

FieldCheck InvalidTime() { return {kErrorInvalidValue, kInvalidTimeText}; }

}  // namespace

TimeField::TimeField(int32_t min, int32_t max, Getter get, Setter set)
    : DigitGroupField("hh:mm:ss", std::move(get), std::move(set)), min_(min), max_(max) {}

bool TimeField::DefinitionUsable() const {
  return min_ >= 0 && min_ <= max_ && max_ < kSecondsPerDay && DigitGroupField::DefinitionUsable();
}

std::string TimeField::Load() const {
  const int32_t seconds = Get();
  // Hours past 23 still show (25:00:00 is refused as no time of day); what
  // two digits cannot hold shows as "**".
  if (seconds < 0) return picture().Format({-1, -1, -1});
  // 3661 seconds give 1, 61 % 60 = 1 and 1, shown as 01:01:01.
  return picture().Format({seconds / 3600, seconds / 60 % 60, seconds % 60});
}

FieldCheck TimeField::Parse(std::string_view content, int32_t& seconds) const {
  if (!picture().HoldsOnlyItsCharacters(content)) return IllegalCharacter();
  std::optional<int> hours = picture().Group(content, 0);
  std::optional<int> minutes = picture().Group(content, 1);
  std::optional<int> secs = picture().Group(content, 2);
  // The missing groups are ruled out first, so the dereferences after them are reached only with
  // values. 24:00:00 stops here, before the range is looked at.
  if (!hours || !minutes || !secs || *hours > 23 || *minutes > 59 || *secs > 59) return InvalidTime();
  seconds = *hours * 3600 + *minutes * 60 + *secs;
  if (seconds < min_ || seconds > max_) return OutOfRange();
  return {};
}

}  // namespace kaliven::ui

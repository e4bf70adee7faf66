#include "ui/field_time.h"

#include <utility>

namespace kaliven::ui {

namespace {

FieldCheck InvalidTime() { return {kErrorInvalidValue, kInvalidTimeText}; }

}  // namespace

TimeField::TimeField(int32_t min, int32_t max, Getter get, Setter set)
    : min_(min), max_(max), get_(std::move(get)), set_(std::move(set)) {}

bool TimeField::DefinitionUsable() const {
  return min_ >= 0 && min_ <= max_ && max_ < kSecondsPerDay && get_ && set_;
}

std::string TimeField::Load() const {
  const int32_t seconds = get_();
  // Hours past 23 still show (25:00:00 is refused as no time of day); what
  // two digits cannot hold shows as "**".
  if (seconds < 0) return picture_.Format({-1, -1, -1});
  return picture_.Format({seconds / 3600, seconds / 60 % 60, seconds % 60});
}

FieldCheck TimeField::Parse(std::string_view content, int32_t& seconds) const {
  if (!picture_.HoldsOnlyItsCharacters(content)) return IllegalCharacter();
  std::optional<int> hours = picture_.Group(content, 0);
  std::optional<int> minutes = picture_.Group(content, 1);
  std::optional<int> secs = picture_.Group(content, 2);
  if (!hours || !minutes || !secs || *hours > 23 || *minutes > 59 || *secs > 59) return InvalidTime();
  seconds = *hours * 3600 + *minutes * 60 + *secs;
  if (seconds < min_ || seconds > max_) return OutOfRange();
  return {};
}

FieldCheck TimeField::Check(std::string_view content) const {
  int32_t seconds = 0;
  return Parse(content, seconds);
}

FieldCheck TimeField::Store(std::string_view content) {
  int32_t seconds = 0;
  FieldCheck check = Parse(content, seconds);
  if (check.Ok()) set_(seconds);
  return check;
}

}  // namespace kaliven::ui

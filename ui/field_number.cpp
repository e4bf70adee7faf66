/*
 * Converts between a bound integer and a left-aligned, blank-padded string of digits. Load writes
 * the value or, when it does not fit, asterisks that Parse later refuses, so an unshowable value
 * cannot be stored back by accident. Parse checks characters first, then form, then range, and the
 * first failure decides the error reported.
 */
#include "ui/field_number.h"

#include <utility>

namespace kaliven::ui {

namespace {

FieldCheck InvalidNumber() { return {kErrorInvalidValue, kInvalidNumberText}; }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

NumberField::NumberField(int digits, int64_t min, int64_t max, Getter get, Setter set, bool zeroAsBlank)
    : BoundField(std::move(get), std::move(set)), digits_(digits), min_(min), max_(max), zeroAsBlank_(zeroAsBlank) {}

bool NumberField::DefinitionUsable() const {
  return digits_ >= 1 && digits_ <= kMostDigits && min_ <= max_ && BoundField::DefinitionUsable();
}

std::optional<uint8_t> NumberField::Accept(int /*position*/, uint8_t ch) const {
  if (IsDigit(static_cast<char>(ch))) return ch;
  if (ch == '-' && min_ < 0) return ch;
  return std::nullopt;
}

std::string NumberField::Load() const {
  const int64_t value = Get();
  std::string content;
  if (!(zeroAsBlank_ && value == 0)) content = std::to_string(value);
  // The sign counts as a character: -100 needs four and shows as "***" in a picture of three.
  if (static_cast<int>(content.size()) > digits_) return std::string(static_cast<size_t>(digits_), '*');
  content.resize(static_cast<size_t>(digits_), ' ');
  return content;
}

FieldCheck NumberField::Parse(std::string_view content, int64_t& value) const {
  for (char ch : content) {
    // The whole content is scanned before its form is judged, so "1 a" is an illegal character and
    // not an invalid number.
    if (!IsDigit(ch) && ch != ' ' && !(ch == '-' && min_ < 0)) return IllegalCharacter();
  }
  const size_t first = content.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    if (!zeroAsBlank_) return InvalidNumber();
    value = 0;
  } else {
    std::string_view text = content.substr(first, content.find_last_not_of(' ') - first + 1);
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Empty here means a lone minus sign. Eighteen digits keep magnitude below 10^18, which
    // int64_t holds, so the loop cannot overflow.
    if (text.empty() || static_cast<int>(text.size()) > kMostDigits) return InvalidNumber();
    int64_t magnitude = 0;
    for (char ch : text) {
      if (!IsDigit(ch)) return InvalidNumber();  // a blank or a sign inside the number
      magnitude = magnitude * 10 + (ch - '0');
    }
    value = negative ? -magnitude : magnitude;
  }
  // A blank taken as zero is tested too: in a range of 1..9 it is out of range.
  if (value < min_ || value > max_) return OutOfRange();
  return {};
}

}  // namespace kaliven::ui

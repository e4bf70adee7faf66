// An entry field's type: its picture, what may be typed where, and the
// conversion between the bound value and what the field shows.
//
// The field's content is the text the sysop sees and edits: one character
// per picture position, the separators of dates and times included, blanks
// where nothing is filled in. A text field's content is longer than its
// picture when its bound value is (a path the directory tree filled in);
// every other content is exactly as long as its picture.
//
// Checking a content runs in a fixed order and stops at the first failure:
//   27005 "Illegal character entered": a character the type can never hold
//         there (a value set by the program that the picture could not show);
//   27001 "Invalid number" / "Invalid date" / "Invalid time": the content
//         does not convert (blanks where digits must be, 02/30/95, 25:00:00);
//   27002 "Value not in valid range": it converts, outside the field's range.
// The entry screen only moves between fields and edits contents
// (field_editor.h); everything about values lives in the types.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/toolkit_errors.h"

namespace kaliven::ui {

// The outcome of checking a content: 0, or a field error number and its text.
struct FieldCheck {
  int error = 0;
  std::string_view message;
  bool Ok() const { return error == 0; }
};

inline FieldCheck IllegalCharacter() { return {kErrorIllegalCharacter, kIllegalCharacterText}; }
inline FieldCheck OutOfRange() { return {kErrorOutOfRange, kOutOfRangeText}; }

class FieldType {
 public:
  virtual ~FieldType() = default;

  // Positions of the picture ("mm/dd/yy" has 8).
  virtual int PictureLength() const = 0;
  // Columns the field takes on screen; a text field may be narrower than
  // its picture and scrolls.
  virtual int Width() const { return PictureLength(); }
  // False when the definition cannot be used (a width wider than the
  // picture, a range whose minimum lies above its maximum ...).
  virtual bool DefinitionUsable() const { return true; }

  // A separator of the picture ("/" of a date, ":" of a time): the cursor
  // skips it and editing never changes it.
  virtual bool IsSeparator(int position) const {
    (void)position;
    return false;
  }
  // True when inserting and deleting move the characters after the cursor
  // (text, numbers); false when each position stands alone (dates, times,
  // yes/no), where typing always overwrites and deleting blanks.
  virtual bool CharactersShift() const { return true; }
  // False when a position may never be blank (a yes/no field is Y or N).
  virtual bool CanBlank() const { return true; }

  // The character that typing ch at position puts there (letters of a text
  // field upper-cased), or nullopt when the field cannot take it.
  virtual std::optional<uint8_t> Accept(int position, uint8_t ch) const = 0;

  // The content that shows the bound value.
  virtual std::string Load() const = 0;
  // Checks a content without storing anything.
  virtual FieldCheck Check(std::string_view content) const = 0;
  // Checks a content and, when it passes, stores its value through the
  // binding. Nothing is stored when the check fails.
  virtual FieldCheck Store(std::string_view content) = 0;
};

// A type bound to get/set functions of a value: Check and Store both run
// the type's Parse, and Store hands its value to the setter.
template <typename Value>
class BoundField : public FieldType {
 public:
  using Getter = std::function<Value()>;
  using Setter = std::function<void(Value)>;

  bool DefinitionUsable() const override { return get_ && set_; }
  FieldCheck Check(std::string_view content) const final {
    Value value{};
    return Parse(content, value);
  }
  FieldCheck Store(std::string_view content) final {
    Value value{};
    FieldCheck check = Parse(content, value);
    if (check.Ok()) set_(std::move(value));
    return check;
  }

 protected:
  BoundField(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}
  Value Get() const { return get_(); }
  // The value of content, or the first failure in the order above.
  virtual FieldCheck Parse(std::string_view content, Value& value) const = 0;

 private:
  Getter get_;
  Setter set_;
};

}  // namespace kaliven::ui

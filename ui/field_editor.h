// Editing one field's content: the cursor, typing in insert or overwrite
// mode, Backspace and Delete, and the sideways scroll of a field narrower
// than its content. Knows the field's type (what may go where) but nothing
// of the screen or of other fields; the entry screen moves between fields
// when a movement here reports the field's edge.
//
// The content is a fixed buffer of capacity positions: the type's content
// padded with blanks to the picture's length, or longer when the bound value
// was (capacity = max(picture length, loaded length)), so typing never makes
// a value longer than that. The cursor stands on one position 0..capacity-1,
// never on a separator; typing at the last position fills the field.
#pragma once

#include <string>

#include "ui/field_type.h"

namespace kaliven::ui {

class FieldEditor {
 public:
  enum class Typed : uint8_t {
    kRefused,  // the field cannot take the key (the error tone)
    kTyped,    // put there, the cursor moved on
    kFilled,   // put at the last position: the field is filled, the cursor stays
  };
  enum class Erased : uint8_t {
    kErased,
    kNothing,  // Backspace at the first position: nothing to do
    kRefused,  // the field may never be blank there
  };

  // An editor of content (as type.Load() gave it), cursor on the first position.
  FieldEditor(const FieldType& type, std::string content);

  const std::string& content() const { return content_; }
  int capacity() const { return static_cast<int>(content_.size()); }
  int cursor() const { return cursor_; }

  // The first and the last position the cursor may stand on.
  void Home();
  // After the last character of a text or number (on the last position when
  // the field is full); the last position of a date, time or yes/no field.
  void End();
  // One position left or right; false at the field's edge (the cursor stays).
  bool Left();
  bool Right();

  // insert: shift what follows the cursor right (text and number fields; a
  // field whose last position is taken refuses); otherwise overwrite.
  Typed Type(uint8_t ch, bool insert);
  // Erases the position left of the cursor and moves there.
  Erased Backspace();
  // Erases the position under the cursor.
  Erased Delete();

  // The first content position shown in a field width columns wide, moved
  // just far enough that the cursor is in view (kept between calls).
  int FirstShown(int width);

 private:
  bool IsEditable(int position) const;
  int NextEditable(int position) const;      // capacity when none follows
  int PreviousEditable(int position) const;  // -1 when none precedes
  int LastEditable() const;
  void EraseAt(int position);

  const FieldType& type_;
  std::string content_;
  int cursor_ = 0;
  int firstShown_ = 0;
};

}  // namespace kaliven::ui

// Text fields: a picture of n "!" (any character, letters upper-cased),
// shown in a width of at most n columns and scrolled sideways.
//
// Bound to get/set of a string, stored without trailing blanks. A bound
// value longer than the picture (a destination path of 79 characters in a
// field of 31) is shown scrolled and kept whole: passing through the field
// or editing it never cuts it, and typing never makes the content longer
// than the picture or than the value was when the field was entered.
// Control characters cannot be typed; one that reached the bound value is
// shown as it is and refused (27005) when the field is left.
#pragma once

#include "ui/field_type.h"

namespace kaliven::ui {

class TextField : public BoundField<std::string> {
 public:
  // pictureLength "!" characters shown in width columns (1 <= width <= pictureLength).
  TextField(int pictureLength, int width, Getter get, Setter set);

  int PictureLength() const override { return pictureLength_; }
  int Width() const override { return width_; }
  bool DefinitionUsable() const override;
  std::optional<uint8_t> Accept(int position, uint8_t ch) const override;
  std::string Load() const override { return Get(); }

 protected:
  FieldCheck Parse(std::string_view content, std::string& value) const override;

 private:
  int pictureLength_;
  int width_;
};

}  // namespace kaliven::ui

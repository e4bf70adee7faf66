// Yes/no fields: picture "Y", one position that shows Y or N, bound to
// get/set of a bool. Typing Y or y sets it, N or n clears it (either fills
// the field); every other key is refused, and the field is never blank.
#pragma once

#include "ui/field_type.h"

namespace kaliven::ui {

class YesNoField : public BoundField<bool> {
 public:
  YesNoField(Getter get, Setter set) : BoundField(std::move(get), std::move(set)) {}

  int PictureLength() const override { return 1; }
  bool CharactersShift() const override { return false; }
  bool CanBlank() const override { return false; }
  std::optional<uint8_t> Accept(int position, uint8_t ch) const override;
  std::string Load() const override { return Get() ? "Y" : "N"; }

 protected:
  FieldCheck Parse(std::string_view content, bool& value) const override;
};

}  // namespace kaliven::ui

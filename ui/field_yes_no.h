// Yes/no fields: picture "Y", one position that shows Y or N, bound to
// get/set of a bool. Typing Y or y sets it, N or n clears it (either fills
// the field); every other key is refused, and the field is never blank.
#pragma once

#include "ui/field_type.h"

namespace kaliven::ui {

class YesNoField : public FieldType {
 public:
  using Getter = std::function<bool()>;
  using Setter = std::function<void(bool)>;

  YesNoField(Getter get, Setter set);

  int PictureLength() const override { return 1; }
  bool DefinitionUsable() const override { return get_ && set_; }
  bool CharactersShift() const override { return false; }
  bool CanBlank() const override { return false; }
  std::optional<uint8_t> Accept(int position, uint8_t ch) const override;
  std::string Load() const override;
  FieldCheck Check(std::string_view content) const override;
  FieldCheck Store(std::string_view content) override;

 private:
  Getter get_;
  Setter set_;
};

}  // namespace kaliven::ui

#include "common/file_checks.h"

#include "platform/files.h"

namespace kaliven {

namespace {

// True when the attributes of dosPath can be read and show none of these bits.
bool ThereWithout(std::string_view dosPath, uint8_t excluded) {
  uint8_t attributes = 0;
  return platform::Files().GetAttributes(dosPath, attributes) == platform::dos::kOk && (attributes & excluded) == 0;
}

}  // namespace

bool FileThere(std::string_view dosPath) {
  return ThereWithout(dosPath, platform::kAttrDirectory | platform::kAttrVolume);
}

bool RegularFileThere(std::string_view dosPath) {
  return ThereWithout(dosPath, platform::kAttrDirectory | platform::kAttrVolume | platform::kAttrSystem);
}

}  // namespace kaliven

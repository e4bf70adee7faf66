/*
 * Turns a RotationSet into its index key strings: the set number as decimal text, or the
 * destination name packed six bits to a character. Callers with a typed record use BuildSetKey;
 * BuildSetKeyForStore takes raw bytes and goes through the same function, so both give identical
 * keys.
 */
#include "common/set_keys.h"

#include <cstring>

namespace kaliven {

namespace {

uint8_t SixBitCode(unsigned char character) {
  if (character >= 0x21 && character <= 0x5F) return static_cast<uint8_t>(character - 0x20);
  // 'a' is 61h and gives 21h, the code that 'A' (41h) gets by subtracting 20h.
  if (character >= 'a' && character <= 'z') return static_cast<uint8_t>(character - 0x40);
  return 0;
}

}  // namespace

std::string PackNameKey(std::string_view name) {
  constexpr std::size_t kKeyBytes = 9;
  constexpr std::size_t kCharacters = 12;  // 12 * 6 bits = 72 bits = 9 bytes
  std::string key(kKeyBytes, '\0');
  std::size_t bit = 0;  // next bit of the key to fill, 0 = top bit of byte 0
  for (std::size_t i = 0; i < name.size() && i < kCharacters; ++i) {
    uint8_t code = SixBitCode(static_cast<unsigned char>(name[i]));
    for (int b = 5; b >= 0; --b, ++bit) {
      if ((code >> b) & 1) key[bit / 8] = static_cast<char>(static_cast<uint8_t>(key[bit / 8]) | (0x80 >> (bit % 8)));
    }
  }
  return key;
}

std::string BuildSetKey(const RotationSet& record, uint16_t keyNumber) {
  if (keyNumber == SetKey) return std::to_string(static_cast<int32_t>(record.SetNumber));
  if (keyNumber == NameKey) return PackNameKey(record.DestName.View());
  return {};
}

void BuildSetKeyForStore(std::string& key, const void* record, uint16_t keyNumber) {
  RotationSet copy;
  // The copy is aligned for RotationSet whatever the alignment of record.
  std::memcpy(&copy, record, sizeof copy);
  key = BuildSetKey(copy, keyNumber);
}

}  // namespace kaliven

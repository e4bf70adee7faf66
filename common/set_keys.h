// The two keys of the rotation database and their builders.
//
// | Key | Name    | Length | Duplicates | Built from                                   |
// |-----|---------|--------|------------|----------------------------------------------|
// |   1 | SetKey  |      3 | no         | SetNumber in decimal, no leading zeros/blanks |
// |   2 | NameKey |      9 | yes        | PackNameKey(DestName)                        |
//
// The pack utility rebuilds the index with BuildSetKeyForStore, so the keys
// it writes are exactly the ones the editor and the engine look up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/rotation_set.h"
#include "store/store.h"

namespace kaliven {

constexpr uint16_t SetKey = 1;
constexpr uint16_t NameKey = 2;
constexpr uint16_t kRotationKeyCount = 2;
constexpr KeyDescriptor RotationSetKeys[kRotationKeyCount] = {{3, 0}, {9, 1}};

// Packs the first 12 characters of name six bits per character, most
// significant bit first, into exactly 9 bytes: "!".."_" give 1..63, "a".."z"
// the code of the upper-case letter, every other byte 0. So the key ignores
// letter case; "AB" gives 86h 20h and seven zero bytes.
std::string PackNameKey(std::string_view name);

// Key keyNumber (SetKey or NameKey) of record; "" for any other number.
std::string BuildSetKey(const RotationSet& record, uint16_t keyNumber);

// BuildSetKey in the shape of the store's BuildKeyFunction (record points to
// kRotationSetSize bytes).
void BuildSetKeyForStore(std::string& key, const void* record, uint16_t keyNumber);

}  // namespace kaliven

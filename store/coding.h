// Little-endian encoding of the fixed-width fields of the store's files.
//
// Every integer on disk is little-endian; a long is a signed 32-bit integer.
// Fields are encoded one by one with these helpers, never by casting structs.
#pragma once

#include <cstdint>

namespace kaliven::store {

inline void EncodeFixed16(uint8_t* destination, uint16_t value) {
  destination[0] = static_cast<uint8_t>(value);
  destination[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* destination, uint32_t value) {
  destination[0] = static_cast<uint8_t>(value);
  destination[1] = static_cast<uint8_t>(value >> 8);
  destination[2] = static_cast<uint8_t>(value >> 16);
  destination[3] = static_cast<uint8_t>(value >> 24);
}

inline void EncodeLong(uint8_t* destination, int32_t value) { EncodeFixed32(destination, static_cast<uint32_t>(value)); }

inline uint16_t DecodeFixed16(const uint8_t* source) {
  return static_cast<uint16_t>(source[0] | (source[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* source) {
  return static_cast<uint32_t>(source[0]) | (static_cast<uint32_t>(source[1]) << 8) |
         (static_cast<uint32_t>(source[2]) << 16) | (static_cast<uint32_t>(source[3]) << 24);
}

inline int32_t DecodeLong(const uint8_t* source) { return static_cast<int32_t>(DecodeFixed32(source)); }

}  // namespace kaliven::store

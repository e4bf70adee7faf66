// A string field of a stored record: one length byte followed by Capacity
// character bytes.
//
// Text longer than the field is cut, never rejected. Bytes after the text
// are don't-care on disk; Set writes them as zeros so that records built by
// the programs are byte-for-byte reproducible. A length byte above the
// capacity (a damaged or foreign record) is clamped on every read, so no read
// goes past the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kaliven {

template <std::size_t Capacity>
struct FixedString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds at most 255");

  uint8_t length;
  char text[Capacity];

  // Stores the first Capacity bytes of value, zero-filling the rest.
  void Set(std::string_view value) {
    std::size_t kept = value.size() < Capacity ? value.size() : Capacity;
    std::memset(text, 0, Capacity);
    if (kept > 0) std::memcpy(text, value.data(), kept);
    length = static_cast<uint8_t>(kept);
  }

  // The stored length, clamped to the capacity.
  std::size_t Length() const { return length < Capacity ? length : Capacity; }

  // The stored text, at most Capacity bytes.
  std::string Text() const { return std::string(text, Length()); }
  std::string_view View() const { return std::string_view(text, Length()); }

  bool Empty() const { return Length() == 0; }
};

static_assert(sizeof(FixedString<12>) == 13 && alignof(FixedString<12>) == 1);
static_assert(sizeof(FixedString<79>) == 80);

}  // namespace kaliven

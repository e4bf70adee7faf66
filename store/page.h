// An index page in memory, key comparison and the search within a page.
//
// In memory a page holds up to 62 entries of fixed size, numbered 1..count
// as on disk (entries[0] is unused); index_file.h packs and unpacks the disk
// form. Key strings are kept with their length byte first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaliven::store {

constexpr int kPageEntries = 62;     // most entries in a page
constexpr int kHalfPage = 31;        // entries on each side of a split; minimum of a non-root page
constexpr int kUnderflowLimit = 30;  // a non-root page with this many or fewer is repaired
constexpr int kMaxKeyLen = 30;
constexpr int kMaxHeight = 8;        // deepest tree; levels of a search path

// A key string: byte 0 its length (0..30), bytes 1.. its characters.
using KeyString = std::array<uint8_t, kMaxKeyLen + 1>;

KeyString MakeKeyString(std::string_view text);  // cut to 30 characters
std::string KeyText(const KeyString& key);

struct PageEntry {
  int32_t record = 0;
  int32_t child = 0;  // subtree of keys above this entry and below the next; 0 in a leaf
  KeyString key{};
};

struct Page {
  uint16_t count = 0;
  int32_t leftChild = 0;  // subtree below entry 1; 0 in a leaf
  std::array<PageEntry, kPageEntries + 1> entries{};

  // Child page left of entry position+1: position 0 is the leftmost child.
  int32_t ChildAt(int position) const { return position == 0 ? leftChild : entries[position].child; }
  void SetChildAt(int position, int32_t page) {
    if (position == 0) {
      leftChild = page;
    } else {
      entries[position].child = page;
    }
  }
};

// Compares search key (key, record) with an entry: bytes as unsigned values,
// a prefix before the longer string; equal strings of a key with duplicates
// are ordered by record number. <0, 0 or >0.
int CompareKey(const KeyString& key, int32_t record, const PageEntry& entry, bool allowDuplicates);

// Binary search of a page. found: entry mid matches exactly. Otherwise hi
// (0..count) entries are smaller than the search key and the descent goes
// into ChildAt(hi).
struct PageSearch {
  bool found = false;
  int mid = 0;
  int hi = 0;
};
PageSearch SearchPage(const Page& page, const KeyString& key, int32_t record, bool allowDuplicates);

}  // namespace kaliven::store

/*
 * Converts between text and length-prefixed key strings, orders search keys against page entries,
 * and finds a key's place in one page. SearchPage relies on the entries being sorted by the order
 * CompareKey defines.
 */
#include "store/page.h"

#include <algorithm>
#include <cstring>

namespace kaliven::store {

KeyString MakeKeyString(std::string_view text) {
  KeyString key{};
  const size_t length = std::min<size_t>(text.size(), kMaxKeyLen);
  key[0] = static_cast<uint8_t>(length);
  std::memcpy(key.data() + 1, text.data(), length);
  return key;
}

std::string KeyText(const KeyString& key) {
  return std::string(reinterpret_cast<const char*>(key.data() + 1), std::min<size_t>(key[0], kMaxKeyLen));
}

int CompareKey(const KeyString& key, int32_t record, const PageEntry& entry, bool allowDuplicates) {
  const int keyLength = key[0];
  const int entryLength = entry.key[0];
  const int common = std::min(keyLength, entryLength);
  for (int i = 1; i <= common; ++i) {
    if (key[i] != entry.key[i]) return key[i] < entry.key[i] ? -1 : 1;
  }
  if (keyLength != entryLength) return keyLength < entryLength ? -1 : 1;
  // Without duplicates the string alone decides, so the record number passed in has no effect.
  if (!allowDuplicates) return 0;
  // The sign of record - entry.record, as a 32-bit difference.
  const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(record) - static_cast<uint32_t>(entry.record));
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

PageSearch SearchPage(const Page& page, const KeyString& key, int32_t record, bool allowDuplicates) {
  int lo = 1;
  int hi = page.count;
  int mid = 0;
  while (hi >= lo) {
    mid = (lo + hi) / 2;
    const int result = CompareKey(key, record, page.entries[mid], allowDuplicates);
    if (result <= 0) hi = mid - 1;
    if (result >= 0) lo = mid + 1;
  }
  PageSearch search;
  // A match moves both bounds past mid, while a miss ends with lo = hi + 1. With three entries and
  // a match at entry 2, hi becomes 1 and lo 3, a gap of 2.
  search.found = lo - hi == 2;
  search.mid = mid;
  search.hi = hi;
  return search;
}

}  // namespace kaliven::store

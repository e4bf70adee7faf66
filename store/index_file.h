// The index file's key headers and pages in their disk form (layout and
// invariants at the top of index_file.cpp).
#pragma once

#include <cstdint>

#include "store/page.h"

namespace kaliven::store {

constexpr int kKeyHeaderSize = 26;
constexpr int kPageHeaderSize = 6;

// Page size on disk of a key of the given length: 62 * (length + 9) + 6.
constexpr int32_t PageSizeForKeyLength(int keyLength) { return kPageEntries * (keyLength + 9) + kPageHeaderSize; }
constexpr int EntrySizeOnDisk(int keyLength) { return keyLength + 9; }

// A section header in the 26-byte layout of a key header. The data section
// uses it in journal entries: root page holds the key count, the rest 0.
struct HeaderImage {
  int32_t freeHead = -1;
  int32_t freeCount = 0;
  int32_t slotCount = 0;
  int32_t slotSize = 0;  // key: page size; data: record length
  int32_t rootPage = 0;
  uint8_t allowDuplicates = 0;
  int32_t entryCount = 0;
};

void EncodeHeaderImage(const HeaderImage& header, uint8_t* destination);  // 26 bytes
HeaderImage DecodeHeaderImage(const uint8_t* source);

// Bytes of a page on disk with count entries: count * (length + 9) + 6.
inline uint32_t PackedPageSize(int count, int keyLength) {
  return static_cast<uint32_t>(count * EntrySizeOnDisk(keyLength) + kPageHeaderSize);
}
// Packs page into its disk form (PackedPageSize bytes); unused key bytes 0.
void PackPage(const Page& page, int keyLength, uint8_t* destination);
// Unpacks a page; false when the entry count is above 62 or a key string
// is longer than the key (a damaged page).
bool UnpackPage(const uint8_t* source, int keyLength, Page& page);

// Packs just the entries 1..count (used by journal page entries).
void PackEntries(const Page& page, int keyLength, uint8_t* destination);
bool UnpackEntries(const uint8_t* source, int count, int keyLength, Page& page);

}  // namespace kaliven::store

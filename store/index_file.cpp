// The index file.
//
// A sequence of index records of equal size S, the sum of the page sizes of
// all keys. Key k (1..n) has key length l(k) (1..30), page size
// P(k) = 62 * (l(k) + 9) + 6 and section offset B(k) = P(1) + ... + P(k-1).
// Page n (n >= 1) of key k lies at n * S + B(k), P(k) bytes. Index record 0
// holds the key headers, key k's at B(k):
//
//   offset size  field
//        0    4  first free page, -1 if none
//        4    4  number of free pages
//        8    4  page slots handed out (highest page number)
//       12    4  page size P(k)
//       16    4  root page, 0 when the index is empty
//       20    1  allow duplicates (0 or 1)
//       21    1  reserved, 0
//       22    4  number of entries in the index
//
// A page on disk:
//
//   offset size                 field
//        0    2                 entry count c (1..62; the root may hold fewer than 31)
//        2    4                 leftmost child page, 0 in a leaf
//        6    c * (l + 9)       entries 1..c: record number (4), child page
//                               (4, 0 in a leaf), key string (length byte
//                               + l bytes)
//
// Bytes after entry c are left over and ignored; a free page holds its
// free-list link in its first 4 bytes. The file grows a whole zero-filled
// index record at a time, when any key needs a page beyond the records
// present.
//
// Invariants of each key's B-tree (store/check.cpp verifies them):
//   1. every page other than the root holds 31..62 entries;
//   2. entries ascend by (key string, record number for keys with
//      duplicates) within a page and across pages (in-order);
//   3. all leaves lie at the same depth (at most 8);
//   4. every page 1..slot count is either in the tree or in the free list,
//      exactly once; the free list has free-count pages and no cycle;
//   5. the header's entry count is the number of entries in the tree;
//   6. every entry's record number lies in 1..data slot count.
//
// Checks on reading (a damaged or foreign index gives a store error, never a
// crash, an endless loop or a file extended to a nonsense size):
//   at open     index file missing or unreadable: 10010; page size P with
//               P - 6 not a multiple of 62: 10120; key length outside 1..30:
//               10121; slot count negative, 2147483647 or beyond the index
//               records the file holds, free count or free head out of range
//               (as for the data file), root page outside 0..slot count,
//               entry count negative, or a root without entries (or entries
//               without a root): 10010
//   page fetch  page number outside 1..slot count, entry count above 62 or
//               a key string longer than the key length: 10170
//   tree walk   deeper than 8 levels (a cycle of child pages, say): 10170;
//               an inner page without entries met by an insertion or a
//               deletion (no separator to rotate, borrow or merge through):
//               10170
//   allocate    free-list links as for the data file: 10170
//   journal     a header image with counts out of range or with pages
//               beyond the file: 10180 (the replay is refused)
// NextKey steps through what the pages hold; a damaged tree may repeat
// entries, and callers that walk a whole key bound the walk.
#include "store/index_file.h"

#include <cstring>

#include "store/coding.h"

namespace kaliven::store {

void EncodeHeaderImage(const HeaderImage& header, uint8_t* destination) {
  EncodeLong(destination + 0, header.freeHead);
  EncodeLong(destination + 4, header.freeCount);
  EncodeLong(destination + 8, header.slotCount);
  EncodeLong(destination + 12, header.slotSize);
  EncodeLong(destination + 16, header.rootPage);
  destination[20] = header.allowDuplicates;
  destination[21] = 0;
  EncodeLong(destination + 22, header.entryCount);
}

HeaderImage DecodeHeaderImage(const uint8_t* source) {
  HeaderImage header;
  header.freeHead = DecodeLong(source + 0);
  header.freeCount = DecodeLong(source + 4);
  header.slotCount = DecodeLong(source + 8);
  header.slotSize = DecodeLong(source + 12);
  header.rootPage = DecodeLong(source + 16);
  header.allowDuplicates = source[20];
  header.entryCount = DecodeLong(source + 22);
  return header;
}

void PackEntries(const Page& page, int keyLength, uint8_t* destination) {
  const int entrySize = EntrySizeOnDisk(keyLength);
  for (int i = 1; i <= page.count; ++i) {
    uint8_t* entry = destination + (i - 1) * entrySize;
    const PageEntry& source = page.entries[i];
    EncodeLong(entry + 0, source.record);
    EncodeLong(entry + 4, source.child);
    const int length = source.key[0] > keyLength ? keyLength : source.key[0];
    entry[8] = static_cast<uint8_t>(length);
    std::memcpy(entry + 9, source.key.data() + 1, static_cast<size_t>(length));
    std::memset(entry + 9 + length, 0, static_cast<size_t>(keyLength - length));
  }
}

bool UnpackEntries(const uint8_t* source, int count, int keyLength, Page& page) {
  if (count < 0 || count > kPageEntries) return false;
  const int entrySize = EntrySizeOnDisk(keyLength);
  for (int i = 1; i <= count; ++i) {
    const uint8_t* entry = source + (i - 1) * entrySize;
    PageEntry& target = page.entries[i];
    target.record = DecodeLong(entry + 0);
    target.child = DecodeLong(entry + 4);
    const int length = entry[8];
    if (length > keyLength) return false;
    target.key.fill(0);
    target.key[0] = static_cast<uint8_t>(length);
    std::memcpy(target.key.data() + 1, entry + 9, static_cast<size_t>(length));
  }
  page.count = static_cast<uint16_t>(count);
  return true;
}

void PackPage(const Page& page, int keyLength, uint8_t* destination) {
  EncodeFixed16(destination + 0, page.count);
  EncodeLong(destination + 2, page.leftChild);
  PackEntries(page, keyLength, destination + kPageHeaderSize);
}

bool UnpackPage(const uint8_t* source, int keyLength, Page& page) {
  const int count = DecodeFixed16(source);
  page.leftChild = DecodeLong(source + 2);
  return UnpackEntries(source + kPageHeaderSize, count, keyLength, page);
}

}  // namespace kaliven::store

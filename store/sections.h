// Section headers on disk, slot allocation and write-back of a fileblock.
//
// A section is the data file (0) or one key (1..n); each hands out slots
// (records or pages) from its free list or by extending the file.
#pragma once

#include <cstdint>

#include "store/fileblock.h"

namespace kaliven::store {

uint64_t SlotOffset(const Fileblock* fb, int section, int32_t slot);

// Allocation and freeing of slots (records and pages alike). Freeing writes
// the free-list link into the slot's first 4 bytes.
uint16_t AllocateSlot(Fileblock* fb, int section, int32_t& slot);
uint16_t FreeSlot(Fileblock* fb, int section, int32_t slot);

// Headers: key k's 26 bytes at its section offset of index record 0; the
// data file's 21 bytes with the given update flag.
uint16_t WriteKeyHeader(Fileblock* fb, int key);
uint16_t WriteDataHeader(Fileblock* fb, uint8_t updateFlag);
uint16_t ReadDataHeader(Fileblock* fb, DataHeader& header);
uint16_t ReadKeyHeader(Fileblock* fb, int key);
// Re-reads a section's header from disk (another station changed it).
uint16_t RereadSectionHeader(Fileblock* fb, int section);

// Whether a section header read from a file could have been written by the
// store (the checks stated at the top of data_file.cpp and index_file.cpp):
// counts within their ranges, a free head that is -1 exactly when nothing is
// free, and room for one more slot. A key header's root page lies among its
// slots, which lie inside the recordsInFile index records after record 0.
bool PlausibleSlots(int32_t freeHead, int32_t freeCount, int32_t slotCount);
bool PlausibleKeyHeader(const HeaderImage& image, int32_t recordsInFile);

// The first change after open, lock or flush: sets updated and, outside
// save mode, writes 1 into the data file's update flag.
uint16_t MarkUpdated(Fileblock* fb);

// Writes every changed page and changed key header of fb (pages released
// when release is true).
uint16_t WriteChangedPagesAndKeyHeaders(Fileblock* fb, bool release);

}  // namespace kaliven::store

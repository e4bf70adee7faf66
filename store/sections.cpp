/*
 * Slots are taken from and returned to a linked list threaded through the free slots themselves,
 * while its head and the counts live in fb->sections. Allocation and freeing mark that in-memory
 * header as changed; the header writers later encode it, store it and clear the mark. Undo data
 * goes to the journal before a free slot is taken or a header is written, so a running sequence
 * can still be rolled back. Rereading replaces the cached header with the disk's, after which it
 * counts as unchanged.
 */
#include "store/sections.h"

#include "store/coding.h"
#include "store/journal.h"
#include "store/page_stack.h"
#include "store/store_errors.h"

namespace kaliven::store {

HeaderImage SectionHeader::Image() const {
  HeaderImage image;
  image.freeHead = freeHead;
  image.freeCount = freeCount;
  image.slotCount = slotCount;
  image.slotSize = slotSize;
  image.rootPage = rootPage;
  image.allowDuplicates = allowDuplicates;
  image.entryCount = entryCount;
  return image;
}

// Copies only what an image carries; sectionOffset, headerChanged and the other in-memory fields
// keep their values, so a caller restoring a header must reset those itself, as RollBack does.
void SectionHeader::SetFromImage(const HeaderImage& image) {
  freeHead = image.freeHead;
  freeCount = image.freeCount;
  slotCount = image.slotCount;
  slotSize = image.slotSize;
  rootPage = image.rootPage;
  allowDuplicates = image.allowDuplicates;
  entryCount = image.entryCount;
}

bool PlausibleSlots(int32_t freeHead, int32_t freeCount, int32_t slotCount) {
  // INT32_MAX is refused because AllocateSlot increments slotCount, which would overflow.
  if (slotCount < 0 || slotCount == INT32_MAX) return false;
  if (freeCount < 0 || freeCount > slotCount) return false;
  if (freeHead == -1) return freeCount == 0;
  // Slot numbers start at 1, so a head of 0 is refused. With slotCount 5, a head of 5 and a
  // freeCount of 1 pass, a head of 6 does not.
  return freeHead >= 1 && freeHead <= slotCount && freeCount >= 1;
}

bool PlausibleKeyHeader(const HeaderImage& image, int32_t recordsInFile) {
  if (!PlausibleSlots(image.freeHead, image.freeCount, image.slotCount)) return false;
  if (image.slotCount > recordsInFile) return false;
  if (image.rootPage < 0 || image.rootPage > image.slotCount) return false;
  if (image.entryCount < 0 || image.entryCount == INT32_MAX) return false;
  // Root page 0 means an empty tree, so it must coincide with an entry count of 0.
  return (image.rootPage == 0) == (image.entryCount == 0);
}

uint64_t SlotOffset(const Fileblock* fb, int section, int32_t slot) {
  // The operands are widened before multiplying so that large files do not overflow 32 bits. Data
  // slot 0 is the start of the file, where the data header lies.
  if (section == 0) return static_cast<uint64_t>(slot) * static_cast<uint64_t>(fb->sections[0].slotSize);
  // Keys share index records, each at its own offset within them: with 512-byte records and a
  // section offset of 26, slot 3 starts at 3 * 512 + 26 = 1562.
  return static_cast<uint64_t>(slot) * static_cast<uint64_t>(fb->indexRecordSize) +
         static_cast<uint64_t>(fb->sections[section].sectionOffset);
}

uint16_t AllocateSlot(Fileblock* fb, int section, int32_t& slot) {
  SectionHeader& header = fb->sections[section];
  header.headerChanged = true;
  if (header.freeHead == -1) {
    header.takenFromFreeList = false;
    ++header.slotCount;
    // Another key may already have extended the index this far, and then the record is simply
    // shared. Otherwise one zeroed record is appended: going from 5 to 6 slots fills record 6, as
    // record 0 holds the key headers. The data file is not extended here.
    if (section != 0 && header.slotCount > fb->indexRecordsInFile) {
      const uint16_t error = ZeroFillStoreFile(fb->indexFile, SlotOffset(fb, 0, 0) +
                                                                  static_cast<uint64_t>(header.slotCount) *
                                                                      static_cast<uint64_t>(fb->indexRecordSize),
                                               static_cast<uint64_t>(fb->indexRecordSize));
      if (error != kNoError) {
        // The slot was never handed out, so the count goes back to match the file.
        --header.slotCount;
        return error;
      }
      fb->indexRecordsInFile = header.slotCount;
    }
    slot = header.slotCount;
    return kNoError;
  }
  if (header.freeHead < 1 || header.freeHead > header.slotCount) return kConsistencyEndangered;
  uint8_t bytes[4];
  uint16_t error = ReadStoreFile(section == 0 ? fb->dataFile : fb->indexFile, SlotOffset(fb, section, header.freeHead),
                                 bytes, 4);
  if (error != kNoError) return error;
  const int32_t link = DecodeLong(bytes);
  // The link becomes the next free head, so it is checked before anything in the header changes;
  // -1 ends the list.
  if (link != -1 && (link < 1 || link > header.slotCount)) return kConsistencyEndangered;
  error = JournalSlotTaken(fb, section, link);
  if (error != kNoError) return error;
  // If the head is 7 and slot 7 links to 4, the caller gets 7 and 4 becomes the head.
  slot = header.freeHead;
  header.freeHead = link;
  header.takenFromFreeList = true;
  --header.freeCount;
  return kNoError;
}

// Pushes the slot onto the front of the free list, so the slot freed last is reused first. The
// caller must pass a slot in use: freeing the current head again would link it to itself.
uint16_t FreeSlot(Fileblock* fb, int section, int32_t slot) {
  SectionHeader& header = fb->sections[section];
  uint8_t bytes[4];
  EncodeLong(bytes, header.freeHead);
  const uint16_t error =
      WriteStoreFile(section == 0 ? fb->dataFile : fb->indexFile, SlotOffset(fb, section, slot), bytes, 4);
  if (error != kNoError) return error;
  // The head moves only once the link is written; after a failed write the list is as before.
  header.freeHead = slot;
  ++header.freeCount;
  header.headerChanged = true;
  return kNoError;
}

uint16_t WriteKeyHeader(Fileblock* fb, int key) {
  SectionHeader& header = fb->sections[key];
  uint16_t error = JournalHeader(fb, key);
  if (error != kNoError) return error;
  uint8_t bytes[kKeyHeaderSize];
  EncodeHeaderImage(header.Image(), bytes);
  error = WriteStoreFile(fb->indexFile, static_cast<uint64_t>(header.sectionOffset), bytes, kKeyHeaderSize);
  if (error != kNoError) return error;
  // Cleared only after a successful write, so a header that failed to write still counts as
  // changed.
  header.headerChanged = false;
  header.announce = true;
  return kNoError;
}

uint16_t WriteDataHeader(Fileblock* fb, uint8_t updateFlag) {
  SectionHeader& header = fb->sections[0];
  uint16_t error = JournalHeader(fb, 0);
  if (error != kNoError) return error;
  DataHeader disk;
  disk.freeHead = header.freeHead;
  disk.freeCount = header.freeCount;
  disk.slotCount = header.slotCount;
  disk.recordLength = header.slotSize;
  disk.keyCount = fb->keyCount;
  disk.updateFlag = updateFlag;
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(disk, bytes);
  error = WriteStoreFile(fb->dataFile, 0, bytes, kDataHeaderSize);
  if (error != kNoError) return error;
  header.headerChanged = false;
  header.announce = true;
  return kNoError;
}

uint16_t ReadDataHeader(Fileblock* fb, DataHeader& header) {
  uint8_t bytes[kDataHeaderSize];
  const uint16_t error = ReadStoreFile(fb->dataFile, 0, bytes, kDataHeaderSize);
  if (error != kNoError) return error;
  // The caller's header is assigned only after a successful read; fb->sections is not touched.
  header = DecodeDataHeader(bytes);
  return kNoError;
}

uint16_t ReadKeyHeader(Fileblock* fb, int key) {
  SectionHeader& header = fb->sections[key];
  uint8_t bytes[kKeyHeaderSize];
  const uint16_t error = ReadStoreFile(fb->indexFile, static_cast<uint64_t>(header.sectionOffset), bytes, kKeyHeaderSize);
  if (error != kNoError) return error;
  const HeaderImage image = DecodeHeaderImage(bytes);
  header.SetFromImage(image);
  // Any nonzero byte on disk becomes 1 in memory.
  header.allowDuplicates = image.allowDuplicates != 0 ? 1 : 0;
  return kNoError;
}

uint16_t RereadSectionHeader(Fileblock* fb, int section) {
  SectionHeader& header = fb->sections[section];
  if (section != 0) {
    const uint16_t error = ReadKeyHeader(fb, section);
    if (error != kNoError) return error;
    // Another station may have extended the index: its size is not checked.
    if (!PlausibleKeyHeader(header.Image(), INT32_MAX)) return kConsistencyEndangered;
  } else {
    // Read into a local first, so an implausible data header leaves the cached one alone. Only the
    // free list and slot count are taken over; the record length and key count are not compared.
    DataHeader disk;
    const uint16_t error = ReadDataHeader(fb, disk);
    if (error != kNoError) return error;
    if (!PlausibleSlots(disk.freeHead, disk.freeCount, disk.slotCount)) return kConsistencyEndangered;
    header.freeHead = disk.freeHead;
    header.freeCount = disk.freeCount;
    header.slotCount = disk.slotCount;
  }
  header.headerChanged = false;
  return kNoError;
}

uint16_t MarkUpdated(Fileblock* fb) {
  if (fb->updated) return kNoError;
  fb->updated = true;
  // In save mode only the in-memory flag is set, and the data file is not touched.
  if (fb->saveMode) return kNoError;
  const uint8_t one = 1;
  return WriteStoreFile(fb->dataFile, kUpdateFlagOffset, &one, 1);
}

uint16_t WriteChangedPagesAndKeyHeaders(Fileblock* fb, bool release) {
  uint16_t error = ThePageStack().WriteBack(fb, release);
  if (error != kNoError) return error;
  // Starts at key 1: a changed data header is left to the caller, which writes it with
  // WriteDataHeader. An error ends the loop, and the headers not yet written stay marked as
  // changed.
  for (int key = 1; key <= fb->keyCount; ++key) {
    if (!fb->sections[key].headerChanged) continue;
    error = WriteKeyHeader(fb, key);
    if (error != kNoError) return error;
  }
  return kNoError;
}

}  // namespace kaliven::store

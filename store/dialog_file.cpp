// The dialog file and the save-mode journal.
//
// Dialog file (extension "DIA"), with slot size s = (key count + 1) div 8 + 1
// bytes and maximum NodeId M (0 without network, 250 with DOS locks):
//
//   offset     size  content
//        0        1  filler byte, content irrelevant
//        1        2  2000: the slot area is valid
//   3 + n*s       s  change bits of station n (n = 0..M); bit i (byte i div 8,
//                    value 1 shl (i mod 8)): section i changed (0 data, 1..n
//                    keys); bit key count + 1: anything changed
//
// Slot 0 belongs to no station; its first byte (offset 3) is the open lock.
// Total size 3 + (M + 1) * s: with DOS locks 254 bytes for a fileblock of up
// to six keys. The lock regions on this file are listed at the top of
// network.cpp.
//
// States of the file as an open finds it:
//   fresh         the filler byte alone (new, or a save-mode station stopped
//                 in a lock before its first change): with Network the slot
//                 area is written, every slot but the own one all ones
//   valid         exactly the size above, 2000 at offset 1: used as it is
//   needs repair  anything else (a journal left by a stopped station, a
//                 slot area cut short, a slot area with the tail of a
//                 journal behind it): the journal is replayed, then the slot
//                 area written as for a fresh file
// A read-only open accepts only a valid file (or, when it keeps no dialog
// file, the filler byte alone); anything else fails with 10440.
//
// In save mode the same file holds the journal of the running sequence
// (sequence.cpp), appended from offset 1. With network: LockFileblock cuts
// the file to its filler byte, the calls under the lock append their
// images, and UnlockFileblock, once the changes are on the disk, writes the
// slot area over the journal with all ones for every other station and
// cuts the file to the slot area. A station that finds no 2000 marker when
// it takes a lock (its refresh) replays what is there before it reads
// anything. Without network the file is the filler byte plus, during a
// call, the journal.
//
// Journal entries (integers little-endian):
//
//   header entry, 34 bytes
//        0   2  1000
//        2   2  section (0 data, k key k)
//        4  26  section header image in the key-header layout (data: free
//               head, free count, slot count, record length, key count, 0)
//       30   4  free-list link to put back into the slot the image's free
//               head names, or -2 when no slot was taken
//   page entry, 14 + c * (key length + 9) bytes: an index page before its
//   first change in the sequence
//        0   2  entry count c (1..62)
//        2   2  key number
//        4   2  0 (high half of the leftmost child)
//        6      c entries in the disk layout of index_file.cpp
//   6 + c*e  4  page number
//  10 + c*e  4  leftmost child
//   record entry, 10 + m bytes: the first m bytes of a data record before
//   PutRecord or DeleteRecord overwrote them
//        0   2  3000
//        2   4  record number
//        6   4  m
//       10   m  the old bytes
//   checkpoint, 10 bytes: the entries before it reached the disk whole
//        0   2  4000
//        2   4  n: the journal bytes it covers (offsets 1 .. n)
//        6   4  CRC-32 (the zlib polynomial) of those n bytes
//
// The journal ends at the end of the file or at a word 2000 (a slot area).
//
// Journal rules (the write-ahead protocol):
//   1. Every image is appended before its change reaches a data or index
//      file, and a checkpoint covering it reaches the disk (fdatasync of the
//      dialog file) before that change is written.
//   2. Replay applies the entries that the last valid checkpoint covers and
//      nothing else. Entries after it were never flushed, so none of their
//      changes reached a file; and a power cut may leave any part of an
//      unflushed append on the disk, torn at any 512-byte sector (a gap of
//      old bytes or zeros inside an entry, a later entry without the one
//      before): the CRC refuses every such mix, so a journal that never
//      reached the disk is never taken for one that did.
//   3. The first header entry of a section in a sequence holds the header
//      from before the sequence; every slot taken from a free list gets a
//      header entry of its own with that slot's old link. Replay puts the
//      links back from the last entry to the first, so a slot taken, freed
//      and taken again gets the link it had before the sequence.
//   4. Pages allocated by the sequence get no image: the restored header no
//      longer hands them out. Records appended by the sequence get none
//      either, for the same reason.
//   5. Replay puts back free-list links first, then the page images, then
//      the record bytes (the oldest image of a record last) and headers: a
//      page freed and reused within one sequence gets its page image, not a
//      link.
//   6. A word that starts no entry, or an entry cut short by the end of the
//      file, ends the journal (the torn tail of an append; what a checkpoint
//      covers was checked by its CRC). A covered entry that names no section,
//      key or slot of the fileblock makes the replay fail with 10180.
#include <algorithm>
#include <array>
#include <vector>

#include "store/coding.h"
#include "store/fileblock.h"
#include "store/journal.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven::store {

namespace {

constexpr uint16_t kHeaderEntry = 1000;
constexpr uint16_t kSlotAreaMarker = 2000;
constexpr uint16_t kRecordEntry = 3000;
constexpr uint16_t kCheckpointEntry = 4000;
constexpr int32_t kNoLink = -2;
constexpr uint32_t kHeaderEntrySize = 34;
constexpr uint32_t kCheckpointSize = 10;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The running CRC-32: start with 0, feed the bytes in order.
uint32_t ExtendCrc(uint32_t crc, const uint8_t* bytes, size_t count) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint16_t Append(Fileblock* fb, const std::vector<uint8_t>& entry) {
  JournalState& journal = fb->journal;
  const uint16_t error = WriteStoreFile(fb->dialogFile, journal.end, entry.data(), static_cast<uint32_t>(entry.size()));
  if (error != kNoError) return error;
  journal.end += entry.size();
  journal.crc = ExtendCrc(journal.crc, entry.data(), entry.size());
  return kNoError;
}

uint16_t AppendHeaderEntry(Fileblock* fb, int section, const HeaderImage& image, int32_t link) {
  std::vector<uint8_t> entry(kHeaderEntrySize);
  EncodeFixed16(entry.data(), kHeaderEntry);
  EncodeFixed16(entry.data() + 2, static_cast<uint16_t>(section));
  EncodeHeaderImage(image, entry.data() + 4);
  EncodeLong(entry.data() + 30, link);
  return Append(fb, entry);
}

HeaderImage ImageOf(const Fileblock* fb, const SectionHeader& header, int section) {
  HeaderImage image = header.Image();
  if (section == 0) {
    image.rootPage = fb->keyCount;
    image.allowDuplicates = 0;
    image.entryCount = 0;
  }
  return image;
}

bool SameImage(const HeaderImage& a, const HeaderImage& b) {
  return a.freeHead == b.freeHead && a.freeCount == b.freeCount && a.slotCount == b.slotCount &&
         a.rootPage == b.rootPage && a.entryCount == b.entryCount;
}

void Touch(Fileblock* fb, int section) { fb->journal.touched[static_cast<size_t>(section)] = true; }

}  // namespace

// ---------------------------------------------------------------------------
// Writing the journal

bool JournalActive(const Fileblock* fb) { return fb->journal.active; }

uint16_t JournalSlotTaken(Fileblock* fb, int section, int32_t link) {
  if (!fb->journal.active) return kNoError;
  Touch(fb, section);
  SectionHeader& header = fb->sections[section];
  const HeaderImage now = ImageOf(fb, header, section);
  if (!header.journaled) {
    const HeaderImage before = ImageOf(fb, fb->journal.before[static_cast<size_t>(section)], section);
    header.journaled = true;
    if (SameImage(before, now)) return AppendHeaderEntry(fb, section, before, link);
    const uint16_t error = AppendHeaderEntry(fb, section, before, kNoLink);
    if (error != kNoError) return error;
  }
  return AppendHeaderEntry(fb, section, now, link);
}

uint16_t JournalHeader(Fileblock* fb, int section) {
  if (!fb->journal.active) return kNoError;
  Touch(fb, section);
  SectionHeader& header = fb->sections[section];
  if (header.journaled) return kNoError;
  header.journaled = true;
  return AppendHeaderEntry(fb, section, ImageOf(fb, fb->journal.before[static_cast<size_t>(section)], section),
                           kNoLink);
}

uint16_t JournalPage(Fileblock* fb, PageNode* node) {
  JournalState& journal = fb->journal;
  if (!journal.active) return kNoError;
  const std::pair<uint16_t, int32_t> id{node->keyNumber, node->pageNumber};
  if (journal.journaledPages.count(id) != 0 || journal.newPages.count(id) != 0) return kNoError;
  Touch(fb, node->keyNumber);
  const int keyLength = fb->sections[node->keyNumber].keyLength;
  const Page& page = node->page;
  if (page.count < 1) return kConsistencyEndangered;  // a page in a tree is never empty
  const size_t entries = static_cast<size_t>(page.count) * static_cast<size_t>(EntrySizeOnDisk(keyLength));
  std::vector<uint8_t> entry(14 + entries);
  EncodeFixed16(entry.data(), page.count);
  EncodeFixed16(entry.data() + 2, node->keyNumber);
  EncodeFixed16(entry.data() + 4, 0);
  PackEntries(page, keyLength, entry.data() + 6);
  EncodeLong(entry.data() + 6 + entries, node->pageNumber);
  EncodeLong(entry.data() + 10 + entries, page.leftChild);
  const uint16_t error = Append(fb, entry);
  if (error != kNoError) return error;
  journal.journaledPages.insert(id);
  return kNoError;
}

void NotePageAllocated(Fileblock* fb, uint16_t keyNumber, int32_t pageNumber) {
  if (!fb->journal.active) return;
  Touch(fb, keyNumber);
  fb->journal.newPages.emplace(keyNumber, pageNumber);
}

uint16_t JournalRecordBytes(Fileblock* fb, int32_t record, uint32_t length) {
  JournalState& journal = fb->journal;
  if (!journal.active) return kNoError;
  Touch(fb, 0);
  // A record appended by the sequence lies beyond the restored slot count.
  if (record > journal.before[0].slotCount) return kNoError;
  const auto known = journal.journaledRecords.find(record);
  if (known != journal.journaledRecords.end() && known->second >= length) return kNoError;
  std::vector<uint8_t> entry(10 + length);
  uint32_t got = 0;
  const uint16_t error = ReadStoreFileSome(fb->dataFile, SlotOffset(fb, 0, record), entry.data() + 10, length, got);
  if (error != kNoError) return error;
  entry.resize(10 + got);
  EncodeFixed16(entry.data(), kRecordEntry);
  EncodeLong(entry.data() + 2, record);
  EncodeLong(entry.data() + 6, static_cast<int32_t>(got));
  journal.journaledRecords[record] = length;
  return Append(fb, entry);
}

uint16_t CheckpointJournal(Fileblock* fb) {
  JournalState& journal = fb->journal;
  if (journal.end == journal.checkpointed) return kNoError;
  std::vector<uint8_t> entry(kCheckpointSize);
  EncodeFixed16(entry.data(), kCheckpointEntry);
  EncodeLong(entry.data() + 2, static_cast<int32_t>(journal.end - 1));
  EncodeLong(entry.data() + 6, static_cast<int32_t>(journal.crc));
  uint16_t error = Append(fb, entry);
  if (error == kNoError) error = FlushStoreFile(fb->dialogFile, IsNetworked(fb));
  if (error != kNoError) return error;
  journal.checkpointed = journal.end;
  return kNoError;
}

uint16_t EmptyJournal(Fileblock* fb) {
  fb->journal.end = 1;
  fb->journal.checkpointed = 1;
  fb->journal.crc = 0;
  return TruncateStoreFile(fb->dialogFile, 1);
}

// ---------------------------------------------------------------------------
// Replaying the journal

namespace {

struct HeaderEntry {
  uint16_t section;
  HeaderImage image;
  int32_t link;
};

struct PageImage {
  uint16_t key;
  int32_t page;
  std::vector<uint8_t> disk;  // the page in its disk layout
};

struct RecordImage {
  int32_t record;
  std::vector<uint8_t> bytes;
};

struct ParsedJournal {
  std::vector<HeaderEntry> headers;
  std::vector<PageImage> pages;
  std::vector<RecordImage> records;
};

// Parses the journal and keeps the entries the last valid checkpoint
// covers; false when a covered entry names no section, key or slot of this
// fileblock (or a word before the last checkpoint starts no entry).
bool ParseJournal(const Fileblock* fb, const std::vector<uint8_t>& bytes, ParsedJournal& parsed) {
  ParsedJournal pending;  // entries not yet covered by a checkpoint
  bool wellFormed = true; // every word so far started an entry that fits the fileblock
  size_t at = 0;
  auto coverPending = [&] {
    parsed.headers.insert(parsed.headers.end(), pending.headers.begin(), pending.headers.end());
    for (auto& page : pending.pages) parsed.pages.push_back(std::move(page));
    for (auto& record : pending.records) parsed.records.push_back(std::move(record));
    pending = ParsedJournal{};
  };
  while (at + 2 <= bytes.size()) {
    const uint16_t word = DecodeFixed16(bytes.data() + at);
    const size_t left = bytes.size() - at;
    if (word == kSlotAreaMarker) break;
    if (word == kCheckpointEntry) {
      if (left < kCheckpointSize) break;
      const uint32_t covered = static_cast<uint32_t>(DecodeLong(bytes.data() + at + 2));
      const uint32_t crc = static_cast<uint32_t>(DecodeLong(bytes.data() + at + 6));
      // A checkpoint covers everything before it: a mix of old and new
      // sectors fails the CRC.
      if (covered != at || ExtendCrc(0, bytes.data(), at) != crc) break;
      if (!wellFormed) return false;
      coverPending();
      at += kCheckpointSize;
    } else if (word == kHeaderEntry) {
      if (left < kHeaderEntrySize) break;
      HeaderEntry entry{DecodeFixed16(bytes.data() + at + 2), DecodeHeaderImage(bytes.data() + at + 4),
                        DecodeLong(bytes.data() + at + 30)};
      bool plausible = entry.section <= fb->keyCount;
      const HeaderImage& image = entry.image;
      if (plausible) {
        plausible = PlausibleSlots(image.freeHead, image.freeCount, image.slotCount) &&
                    image.slotSize == fb->sections[entry.section].slotSize;
      }
      // A key's image names pages inside the file and a root among them (the
      // entry count may be in the middle of its change).
      if (plausible && entry.section != 0 &&
          (image.slotCount > fb->indexRecordsInFile || image.rootPage < 0 || image.rootPage > image.slotCount)) {
        plausible = false;
      }
      if (plausible && entry.link != kNoLink &&
          (image.freeHead < 1 || image.freeHead > image.slotCount || (entry.link != -1 && entry.link < 1))) {
        plausible = false;
      }
      if (!plausible) wellFormed = false;
      pending.headers.push_back(entry);
      at += kHeaderEntrySize;
    } else if (word >= 1 && word <= kPageEntries) {
      if (left < 6) break;
      const uint16_t key = DecodeFixed16(bytes.data() + at + 2);
      if (key < 1 || key > fb->keyCount) {
        wellFormed = false;
        break;
      }
      const size_t entries = static_cast<size_t>(word) * static_cast<size_t>(EntrySizeOnDisk(fb->sections[key].keyLength));
      if (left < 14 + entries) break;
      PageImage image;
      image.key = key;
      image.page = DecodeLong(bytes.data() + at + 6 + entries);
      image.disk.resize(6 + entries);
      EncodeFixed16(image.disk.data(), word);
      std::copy_n(bytes.data() + at + 10 + entries, 4, image.disk.data() + 2);
      std::copy_n(bytes.data() + at + 6, entries, image.disk.data() + 6);
      Page check;
      if (image.page < 1 || !UnpackPage(image.disk.data(), fb->sections[key].keyLength, check)) wellFormed = false;
      pending.pages.push_back(std::move(image));
      at += 14 + entries;
    } else if (word == kRecordEntry) {
      if (left < 10) break;
      RecordImage image;
      image.record = DecodeLong(bytes.data() + at + 2);
      const int32_t length = DecodeLong(bytes.data() + at + 6);
      if (image.record < 1 || length < 0 || length > fb->recordLength()) {
        wellFormed = false;
        break;
      }
      if (left < 10 + static_cast<size_t>(length)) break;
      image.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 10),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 10 + static_cast<size_t>(length)));
      pending.records.push_back(std::move(image));
      at += 10 + static_cast<size_t>(length);
    } else {
      // No entry starts here: the torn tail of an append that never reached
      // the disk whole (what a checkpoint covers was checked by its CRC).
      break;
    }
  }
  return true;
}

uint16_t ApplyJournal(Fileblock* fb, const ParsedJournal& parsed) {
  // Free-list links first, from the last taken to the first (rules 3, 5).
  std::vector<bool> restored(fb->sections.size(), false);
  for (auto it = parsed.headers.rbegin(); it != parsed.headers.rend(); ++it) {
    const HeaderEntry& entry = *it;
    if (entry.link == kNoLink) continue;
    if (entry.section != 0 && entry.image.freeHead > fb->indexRecordsInFile) continue;  // the slot never existed
    uint8_t link[4];
    EncodeLong(link, entry.link);
    const uint16_t error = WriteStoreFile(entry.section == 0 ? fb->dataFile : fb->indexFile,
                                          SlotOffset(fb, entry.section, entry.image.freeHead), link, 4);
    if (error != kNoError) return error;
  }
  for (const PageImage& image : parsed.pages) {
    if (image.page > fb->indexRecordsInFile) return kRepairFailed;
    const uint16_t error = WriteStoreFile(fb->indexFile, SlotOffset(fb, image.key, image.page), image.disk.data(),
                                          static_cast<uint32_t>(image.disk.size()));
    if (error != kNoError) return error;
  }
  // The oldest image of a record is the one to keep: apply in reverse.
  for (auto it = parsed.records.rbegin(); it != parsed.records.rend(); ++it) {
    const uint16_t error = WriteStoreFile(fb->dataFile, SlotOffset(fb, 0, it->record), it->bytes.data(),
                                          static_cast<uint32_t>(it->bytes.size()));
    if (error != kNoError) return error;
  }
  for (const HeaderEntry& entry : parsed.headers) {
    if (restored[entry.section]) continue;
    restored[entry.section] = true;
    SectionHeader& header = fb->sections[entry.section];
    header.freeHead = entry.image.freeHead;
    header.freeCount = entry.image.freeCount;
    header.slotCount = entry.image.slotCount;
    if (entry.section != 0) {
      header.rootPage = entry.image.rootPage;
      header.entryCount = entry.image.entryCount;
    }
    header.positionValid = false;
    header.journaled = false;
  }
  for (size_t section = 1; section < restored.size(); ++section) {
    if (!restored[section]) continue;
    const uint16_t error = WriteKeyHeader(fb, static_cast<int>(section));
    if (error != kNoError) return error;
  }
  if (restored[0]) {
    const uint16_t error = WriteDataHeader(fb, 0);
    if (error != kNoError) return error;
  }
  // The restored files reach the disk before the journal is forgotten.
  const bool applied = !parsed.headers.empty() || !parsed.pages.empty() || !parsed.records.empty();
  if (applied) {
    uint16_t error = FlushStoreFile(fb->dataFile, IsNetworked(fb));
    if (error == kNoError && fb->keyCount > 0) error = FlushStoreFile(fb->indexFile, IsNetworked(fb));
    if (error != kNoError) return error;
  }
  return kNoError;
}

}  // namespace

uint16_t ReplayJournal(Fileblock* fb) {
  if (fb->readOnly) return kNoRepairReadOnly;
  ThePageStack().ReleaseAll(fb);
  uint64_t size = 0;
  uint16_t error = kNoError;
  if (fb->keyCount > 0 && fb->indexRecordSize > 0) {
    // A station replaying another's journal may know fewer index records
    // than the other had written: the file itself tells.
    error = StoreFileSize(fb->indexFile, size);
    if (error != kNoError) return kRepairFailed;
    const uint64_t records = size / static_cast<uint64_t>(fb->indexRecordSize);
    if (records > 1 && records - 1 > static_cast<uint64_t>(fb->indexRecordsInFile)) {
      fb->indexRecordsInFile = static_cast<int32_t>(records - 1);
    }
  }
  error = StoreFileSize(fb->dialogFile, size);
  if (error != kNoError) return kRepairFailed;
  std::vector<uint8_t> bytes(size > 1 ? static_cast<size_t>(size - 1) : 0);
  if (!bytes.empty()) {
    error = ReadStoreFile(fb->dialogFile, 1, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (error != kNoError) return kRepairFailed;
  }
  ParsedJournal parsed;
  if (!ParseJournal(fb, bytes, parsed)) return kRepairFailed;
  error = ApplyJournal(fb, parsed);
  if (error != kNoError) return kRepairFailed;
  if (EmptyJournal(fb) != kNoError) return kRepairFailed;
  fb->journal.repairPending = false;
  return kNoError;
}

}  // namespace kaliven::store

// The open fileblock and its section headers (in memory).
//
// Section 0 is the data file, sections 1..key count the keys. The store's
// public calls (store.h) find everything they need here; the disk forms
// are in data_file.h and index_file.h.
#pragma once

#include <array>
#include <map>
#include <set>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "store/data_file.h"
#include "store/file_layer.h"
#include "store/index_file.h"
#include "store/page.h"
#include "store/pending_writes.h"

namespace kaliven {

namespace store {

struct SearchLevel {
  int32_t page = 0;
  uint8_t index = 0;  // 0 = before the first entry
};

struct SectionHeader {
  int32_t entryCount = 0;  // keys: entries in the index
  int32_t freeHead = -1;
  int32_t freeCount = 0;
  int32_t slotCount = 0;
  int32_t slotSize = 0;  // data: record length; key: page size on disk
  int32_t rootPage = 0;
  uint8_t allowDuplicates = 0;
  bool headerChanged = false;      // must be written back
  bool announce = false;           // written during the current lock: tell the other stations
  bool journaled = false;          // the image is in the journal of the running sequence
  bool takenFromFreeList = false;  // the last slot handed out came from the free list
  bool sequentialAllowed = true;
  bool positionValid = false;
  uint8_t keyLength = 0;
  int32_t sectionOffset = 0;  // keys: offset of the key's page slot in an index record
  std::array<SearchLevel, kMaxHeight> path{};
  uint8_t depth = 0;

  bool AllowsDuplicates() const { return allowDuplicates != 0; }
  HeaderImage Image() const;
  void SetFromImage(const HeaderImage& image);
};

// Per-fileblock network state (networked or not: a fileblock opened with
// Network true has one).
struct NetworkDescriptor {
  bool locked = false;
  bool readLocked = false;
  bool temporaryReadLock = false;
  bool allReadOnly = false;
  bool refreshEverything = false;
  bool slotRewritePending = false;
  uint32_t slotAreaSize = 0;
  uint16_t slotSize = 1;
  uint16_t nodeId = 0;
};

// The save-mode sequence that runs (rules at the top of sequence.cpp): from
// the first change to the end of the call, or, while a fileblock with a
// network descriptor is locked, to UnlockFileblock.
struct JournalState {
  bool active = false;
  bool ownedByLock = false;     // ends at UnlockFileblock, not with the call
  uint64_t end = 1;             // where the next entry goes in the dialog file
  uint64_t checkpointed = 1;    // end of the part a checkpoint covers (on the disk)
  uint32_t crc = 0;             // CRC-32 of the dialog file's bytes 1..end
  bool spilled = false;         // runs went to the files before the commit
  bool dataWritten = false;     // the sequence wrote to the data file (to be flushed)
  bool indexWritten = false;
  bool repairPending = false;   // a rollback failed: the journal waits for a replay
  int32_t indexRecordsBefore = 0;
  std::vector<SectionHeader> before;  // section headers at the start
  std::vector<bool> touched;          // sections the sequence changed
  std::set<std::pair<uint16_t, int32_t>> journaledPages;  // (key, page) in the journal
  std::set<std::pair<uint16_t, int32_t>> newPages;        // pages the sequence allocated
  std::map<int32_t, uint32_t> journaledRecords;           // record -> bytes in the journal
  PendingWrites dataWrites;   // the sequence's writes, held until the commit
  PendingWrites indexWrites;
};

constexpr uint32_t kOpenTag = 0x4B4C5642;  // validity tag of an open fileblock

}  // namespace store

struct Fileblock {
  uint32_t tag = 0;
  store::StoreFile dataFile;
  store::StoreFile indexFile;
  store::StoreFile dialogFile;
  uint8_t keyCount = 0;
  int32_t indexRecordSize = 0;
  int32_t indexRecordsInFile = 0;
  std::vector<store::SectionHeader> sections;  // 0 data, 1..keyCount keys
  bool updated = false;
  bool readOnly = false;
  bool saveMode = false;
  std::unique_ptr<store::NetworkDescriptor> network;
  store::JournalState journal;

  store::SectionHeader& data() { return sections[0]; }
  int32_t recordLength() const { return sections[0].slotSize; }
};

}  // namespace kaliven

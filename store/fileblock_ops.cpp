// Creating, opening, flushing and closing fileblocks.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/file_names.h"
#include "store/journal.h"
#include "store/network.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven {

using namespace store;

// ---------------------------------------------------------------------------
// CreateFileblock

void CreateFileblock(std::string_view baseName, int32_t recordLength, uint16_t keyCount, const KeyDescriptor* keys) {
  StoreCall call;
  if (!call.CheckInitialised()) return;
  uint16_t error = kNoError;
  if (recordLength < kMinRecordLength) error = kBadRecordLength;
  if (keyCount > kMaxKeys) error = kBadKeyCount;
  if (error != kNoError) return call.Fail(error);
  // Key lengths are checked before anything is deleted or created, so that
  // an invalid call leaves the files of that name as they were.
  for (uint16_t i = 0; i < keyCount; ++i) {
    if (keys[i].length < 1 || keys[i].length > kMaxKeyLength) return call.Fail(kKeyLengthInvalid);
  }

  const BaseNameParts parts = SplitBaseName(baseName);
  const std::string dataName = FileNameWithExtension(parts.data, "DAT");
  const std::string indexName = FileNameWithExtension(parts.index, "IX");
  const std::string dialogName = FileNameWithExtension(parts.data, "DIA");
  DeleteStoreFile(indexName);
  DeleteStoreFile(dialogName);
  DeleteStoreFile(dataName);

  StoreFile dataFile;
  error = CreateStoreFile(dataFile, dataName);
  if (error != kNoError) return call.Fail(error);
  DataHeader header;
  header.recordLength = recordLength;
  header.keyCount = keyCount;
  uint8_t headerBytes[kDataHeaderSize];
  EncodeDataHeader(header, headerBytes);
  error = ZeroFillStoreFile(dataFile, 0, static_cast<uint64_t>(recordLength));
  if (error == kNoError) error = WriteStoreFile(dataFile, 0, headerBytes, kDataHeaderSize);
  const uint16_t closeError = CloseStoreFile(dataFile);
  if (error == kNoError) error = closeError;
  if (error != kNoError) {
    DeleteStoreFile(dataName);
    return call.Fail(error);
  }
  if (keyCount == 0) return;

  StoreFile indexFile;
  error = CreateStoreFile(indexFile, indexName);
  if (error == kNoError) {
    int32_t recordSize = 0;
    std::vector<uint8_t> headers;
    for (uint16_t i = 0; i < keyCount; ++i) recordSize += PageSizeForKeyLength(keys[i].length);
    headers.assign(static_cast<size_t>(recordSize), 0);
    int32_t offset = 0;
    for (uint16_t i = 0; i < keyCount; ++i) {
      HeaderImage image;
      image.slotSize = PageSizeForKeyLength(keys[i].length);
      image.allowDuplicates = keys[i].allowDuplicates != 0 ? 1 : 0;
      EncodeHeaderImage(image, headers.data() + offset);
      offset += image.slotSize;
    }
    error = WriteStoreFile(indexFile, 0, headers.data(), static_cast<uint32_t>(headers.size()));
    const uint16_t indexCloseError = CloseStoreFile(indexFile);
    if (error == kNoError) error = indexCloseError;
  }
  if (error != kNoError) {
    DeleteStoreFile(indexName);
    DeleteStoreFile(dataName);
    call.Fail(error);
  }
}

// ---------------------------------------------------------------------------
// OpenFileblock

namespace {

// Closes and frees what an open took so far (in reverse order).
void AbandonOpen(std::unique_ptr<Fileblock>& fb, DialogOpen& dialog) {
  ThePageStack().ReleaseAll(fb.get());
  CloseStoreFile(fb->indexFile);
  CloseStoreFile(fb->dataFile);
  OpenDialogCleanup(fb.get(), dialog);
  fb.reset();
}

// The counts of every header could have been written by the store (the
// checks at the top of data_file.cpp and index_file.cpp).
uint16_t CheckHeaderCounts(Fileblock* fb) {
  const SectionHeader& data = fb->data();
  if (!PlausibleSlots(data.freeHead, data.freeCount, data.slotCount)) return kFileDefect;
  if (fb->keyCount == 0) return kNoError;
  // Every key's pages lie in the index records the file holds: a slot
  // count beyond them (a cut file, a damaged header) would make the next
  // page allocation extend the file up to there.
  uint64_t indexSize = 0;
  const uint16_t error = StoreFileSize(fb->indexFile, indexSize);
  if (error != kNoError) return error;
  const uint64_t records = indexSize / static_cast<uint64_t>(fb->indexRecordSize);
  const int32_t pagesInFile = records == 0 ? 0 : static_cast<int32_t>(std::min<uint64_t>(records - 1, INT32_MAX));
  for (int key = 1; key <= fb->keyCount; ++key) {
    if (!PlausibleKeyHeader(fb->sections[key].Image(), pagesInFile)) return kFileDefect;
  }
  return kNoError;
}

// After the journal was replayed at open: the headers as the files hold
// them now.
uint16_t RereadHeaders(Fileblock* fb) {
  DataHeader header;
  uint16_t error = ReadDataHeader(fb, header);
  if (error != kNoError) return error == kFileReadError ? kFileDefect : error;
  SectionHeader& data = fb->data();
  data.freeHead = header.freeHead;
  data.freeCount = header.freeCount;
  data.slotCount = header.slotCount;
  fb->indexRecordsInFile = 0;
  for (int key = 1; key <= fb->keyCount; ++key) {
    error = ReadKeyHeader(fb, key);
    if (error != kNoError) return error == kFileReadError ? kFileDefect : error;
    fb->indexRecordsInFile = std::max(fb->indexRecordsInFile, fb->sections[key].slotCount);
  }
  return CheckHeaderCounts(fb);
}

// Opens both files and reads their headers. countsPlausible tells whether
// the counts pass CheckHeaderCounts: a journal left by a stopped station
// (replayed later in the open) may be what puts them right.
uint16_t OpenDataAndIndex(Fileblock* fb, const BaseNameParts& parts, bool denyNone, bool& countsPlausible) {
  uint16_t error = OpenStoreFile(fb->dataFile, FileNameWithExtension(parts.data, "DAT"), fb->readOnly, denyNone);
  if (error != kNoError) return error;
  DataHeader header;
  error = ReadDataHeader(fb, header);
  // A data file shorter than its header is damaged, not unreadable.
  if (error == kFileReadError) return kFileDefect;
  if (error != kNoError) return error;
  if ((header.keyCount & 0xFF) > kMaxKeys) return kTooManyKeys;
  // A record length outside 22.. cannot come from CreateFileblock: the
  // header is damaged, and record access would address nonsense.
  if (header.recordLength < kMinRecordLength) return kFileDefect;
  fb->keyCount = static_cast<uint8_t>(header.keyCount);
  fb->sections.assign(static_cast<size_t>(fb->keyCount) + 1, SectionHeader{});
  SectionHeader& data = fb->sections[0];
  data.freeHead = header.freeHead;
  data.freeCount = header.freeCount;
  data.slotCount = header.slotCount;
  data.slotSize = header.recordLength;
  if (fb->keyCount > 0) {
    error = OpenStoreFile(fb->indexFile, FileNameWithExtension(parts.index, "IX"), fb->readOnly, denyNone);
    if (error != kNoError) return error == kTooManyOpenFiles || error == kDriveNotReady ? error : kFileDefect;
    int32_t offset = 0;
    for (int key = 1; key <= fb->keyCount; ++key) {
      SectionHeader& section = fb->sections[key];
      section.sectionOffset = offset;
      error = ReadKeyHeader(fb, key);
      // An index cut inside its key headers: the rebuild makes it anew.
      if (error == kFileReadError) return kFileDefect;
      if (error != kNoError) return error;
      const int32_t pageSize = section.slotSize;
      if (pageSize < 6 || (pageSize - 6) % kPageEntries != 0) return kPageSizeIncompatible;
      const int32_t keyLength = (pageSize - 6) / kPageEntries - 9;
      if (keyLength < 1 || keyLength > kMaxKeyLen) return kMaxKeyLenTooSmall;
      section.keyLength = static_cast<uint8_t>(keyLength);
      offset += pageSize;
      if (section.slotCount > fb->indexRecordsInFile) fb->indexRecordsInFile = section.slotCount;
      section.depth = 0;
      section.headerChanged = false;
      section.journaled = false;
      section.positionValid = false;
      section.sequentialAllowed = Globals().sequentialDefault;
    }
    fb->indexRecordSize = offset;
  }
  error = CheckHeaderCounts(fb);
  if (error != kNoError && error != kFileDefect) return error;
  countsPlausible = error == kNoError;
  if (header.updateFlag == 1) return kFileDefect;
  MapStoreFile(fb->dataFile);
  if (fb->keyCount > 0) MapStoreFile(fb->indexFile);
  return kNoError;
}

}  // namespace

void OpenFileblock(Fileblock*& fileblock, std::string_view baseName, bool readOnly, bool allReadOnly, bool saveMode,
                   bool network) {
  StoreCall call;
  if (!call.CheckInitialised()) return;
  if (allReadOnly) readOnly = true;
  if (readOnly) saveMode = false;
  const bool effectiveNetwork = Globals().networkType != 0 && network;

  const BaseNameParts parts = SplitBaseName(baseName);
  auto fb = std::make_unique<Fileblock>();
  fb->readOnly = readOnly;
  fb->saveMode = saveMode;
  DialogOpen dialog;
  dialog.needed = (network && !allReadOnly) || (!network && saveMode);
  dialog.effectiveNetwork = effectiveNetwork;
  dialog.lockingNeeded = effectiveNetwork && !allReadOnly;
  const std::string dialogName = FileNameWithExtension(parts.data, "DIA");
  bool countsPlausible = true;
  uint16_t error = OpenDialogFirst(fb.get(), dialogName.c_str(), network, allReadOnly, dialog);
  if (error == kNoError) error = OpenDataAndIndex(fb.get(), parts, effectiveNetwork, countsPlausible);
  if (error == kNoError) {
    fb->updated = false;
    Globals().openList.insert(Globals().openList.begin(), fb.get());
    error = OpenDialogFinish(fb.get(), network, allReadOnly, dialog);
    if (error == kNoError && !countsPlausible) error = RereadHeaders(fb.get());
    if (error != kNoError) Globals().openList.erase(Globals().openList.begin());
  }
  if (error != kNoError) {
    if (effectiveNetwork && error == kAccessNotPossible) error = kOpenLockPrevents;
    AbandonOpen(fb, dialog);
    return call.Fail(error);
  }
  fb->tag = kOpenTag;
  fileblock = fb.release();
}

// ---------------------------------------------------------------------------
// CloseFileblock and FlushFileblock

void CloseFileblock(Fileblock*& fileblock) {
  StoreCall call;
  if (!call.CheckInitialised()) return;
  Fileblock* fb = fileblock;
  // A pointer that is not in the open list is never read: it may point
  // anywhere (a fileblock closed before, say).
  if (!IsOpenFileblock(fb)) return call.Fail(kInvalidFileblock);
  if (fb->network != nullptr) {
    if (ReleaseLocksForClose(fb) != kNoError) return call.Fail(kCloseBlockedByLock);
  }
  if (!IsNetworked(fb) && !fb->saveMode && !fb->readOnly) {
    uint16_t error = WriteChangedPagesAndKeyHeaders(fb, true);
    if (error == kNoError && fb->updated) error = WriteDataHeader(fb, 0);
    if (error != kNoError) return call.Fail(error);
  }
  bool clean = true;
  fb->network.reset();
  if (CloseStoreFile(fb->dialogFile) != kNoError) clean = false;
  ThePageStack().ReleaseAll(fb);
  if (CloseStoreFile(fb->indexFile) != kNoError) clean = false;
  if (CloseStoreFile(fb->dataFile) != kNoError) clean = false;
  auto& open = Globals().openList;
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (*it == fb) {
      open.erase(it);
      break;
    }
  }
  fb->tag = 0;
  delete fb;
  fileblock = nullptr;
  if (!clean) call.Fail(kNotCorrectlyClosed);
}

void FlushFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  uint16_t error = kNoError;
  if (fb->updated && !fb->saveMode) {
    if (IsNetworked(fb)) {
      if (fb->network->locked) {
        error = WriteBackAndAnnounce(fb);
        if (error == kNoError) error = FlushStoreFile(fb->dataFile, true);
        if (error == kNoError && fb->dialogFile.IsOpen()) error = FlushStoreFile(fb->dialogFile, true);
      }
    } else {
      error = WriteChangedPagesAndKeyHeaders(fb, false);
      if (error == kNoError) error = WriteDataHeader(fb, 0);
      if (error == kNoError) error = FlushStoreFile(fb->dataFile, false);
    }
  }
  if (error == kNoError && fb->keyCount > 0) error = FlushStoreFile(fb->indexFile, IsNetworked(fb));
  if (error != kNoError) return call.Fail(error);
  fb->updated = false;
}

}  // namespace kaliven

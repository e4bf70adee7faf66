// Records by number: AddRecord, GetRecord, ReadRecord, PutRecord,
// DeleteRecord, UsedRecords, RecordSlots.
#include "store/journal.h"
#include "store/sections.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven {

using namespace store;

namespace {

uint64_t RecordOffset(const Fileblock* fb, int32_t record) {
  return static_cast<uint64_t>(record) * static_cast<uint64_t>(fb->recordLength());
}

uint32_t RecordLength(const Fileblock* fb) { return static_cast<uint32_t>(fb->recordLength()); }

}  // namespace

void AddRecord(Fileblock* fb, int32_t& recordNumber, const void* source) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.changes = true})) return;
  uint16_t error = MarkUpdated(fb);
  if (error != kNoError) return call.Fail(error);
  error = BeginOperation(fb);
  if (error != kNoError) return call.Fail(error);
  SectionHeader& data = fb->data();
  const int32_t previousHead = data.freeHead;
  int32_t slot = 0;
  error = AllocateSlot(fb, 0, slot);
  // The journal holds the header (and the reused slot's link) before the
  // record overwrites anything.
  if (error == kNoError) error = JournalHeader(fb, 0);
  if (error == kNoError) {
    error = WriteStoreFile(fb->dataFile, RecordOffset(fb, slot), source, RecordLength(fb));
    if (error != kNoError) {
      // Undo the allocation in memory: the header stays as it was.
      if (data.takenFromFreeList) {
        data.freeHead = previousHead;
        ++data.freeCount;
      } else {
        --data.slotCount;
      }
    }
  }
  error = EndOperation(fb, error, kSaveModeAddRecord);
  if (error != kNoError) return call.Fail(error);
  recordNumber = slot;
}

void GetRecord(Fileblock* fb, int32_t recordNumber, void* destination) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (recordNumber < 0) return call.Fail(kFileReadError);
  uint16_t error = ReadStoreFile(fb->dataFile, RecordOffset(fb, recordNumber), destination, RecordLength(fb));
  if (error == kAccessNotPossible) {
    // Another station may hold a lock on the record's first 4 bytes.
    ResetDosDiagnostics();
    error = ReadStoreFile(fb->dataFile, RecordOffset(fb, recordNumber) + 4, static_cast<uint8_t*>(destination) + 4,
                          RecordLength(fb) - 4);
    if (error == kNoError) error = kRecordLocked;
  }
  if (error != kNoError) call.Fail(error);
}

void ReadRecord(Fileblock* fb, int32_t recordNumber, void* destination, bool noReadLock) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.readLock = !noReadLock})) return;
  if (recordNumber < 0) return call.Fail(kFileReadError);
  const uint16_t error = ReadStoreFile(fb->dataFile, RecordOffset(fb, recordNumber), destination, RecordLength(fb));
  if (error != kNoError) call.Fail(error);
}

void PutRecord(Fileblock* fb, int32_t recordNumber, const void* source, bool noLockCheck) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.changes = !noLockCheck})) return;
  if (recordNumber == 0) return call.Fail(kRecordZeroPut);
  if (recordNumber < 0) return call.Fail(kRecordOutOfRange);
  // In save mode the record's old contents go to the journal first, so that
  // a station stopped in the middle of the write leaves the old record.
  uint16_t error = BeginOperation(fb);
  if (error != kNoError) return call.Fail(error);
  const bool journaled = JournalActive(fb);
  error = JournalRecordBytes(fb, recordNumber, RecordLength(fb));
  if (error == kNoError) error = WriteStoreFile(fb->dataFile, RecordOffset(fb, recordNumber), source, RecordLength(fb));
  // Without a sequence (a networked fileblock written without its lock) the
  // write goes straight to the file, flushed unless networked.
  if (error == kNoError && fb->saveMode && !journaled && !IsNetworked(fb)) error = FlushStoreFile(fb->dataFile, false);
  error = EndOperation(fb, error, kSaveModePutRecord);
  if (error != kNoError) call.Fail(error);
}

void DeleteRecord(Fileblock* fb, int32_t recordNumber) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.changes = true})) return;
  if (recordNumber < 1 || recordNumber > fb->data().slotCount) return call.Fail(kRecordOutOfRange);
  uint16_t error = MarkUpdated(fb);
  if (error != kNoError) return call.Fail(error);
  error = BeginOperation(fb);
  if (error != kNoError) return call.Fail(error);
  error = JournalHeader(fb, 0);
  if (error == kNoError) error = JournalRecordBytes(fb, recordNumber, 4);
  if (error == kNoError) error = FreeSlot(fb, 0, recordNumber);
  error = EndOperation(fb, error, kSaveModeDeleteRecord);
  if (error != kNoError) call.Fail(error);
}

int32_t UsedRecords(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.readLock = true})) return 0;
  return fb->data().slotCount - fb->data().freeCount;
}

int32_t RecordSlots(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.readLock = true})) return 0;
  return fb->data().slotCount;
}

}  // namespace kaliven

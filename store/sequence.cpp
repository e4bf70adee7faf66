// Save-mode sequences: what the journal makes atomic, and when changes
// reach the disk.
//
// A sequence is what a stopped station or a power cut leaves either whole
// or not at all:
//   - outside a lock, each changing call (AddRecord, DeleteRecord,
//     PutRecord, AddKey, DeleteKey) is a sequence of its own;
//   - while a fileblock with a network descriptor is locked, every change
//     from LockFileblock to UnlockFileblock (or to the close or the
//     ReadLockFileblock that ends the lock) is one sequence: the editor's
//     add, update and delete, the engine's marker write.
//
// While a sequence runs, nothing it changes is written to the data or index
// file: the writes wait in the files' pending runs (pending_writes.h), and
// reads see them there. Each undo image goes to the journal in the dialog
// file before its change is made. The commit (at the end of the call, or at
// UnlockFileblock):
//   1. the changed pages and headers join the pending runs (the headers'
//      images join the journal);
//   2. a checkpoint is appended and the dialog file flushed: the journal is
//      on the disk before anything it protects is overwritten;
//   3. the runs are written to the files, and each file written is flushed;
//   4. the journal is dropped and the dialog file flushed: without network
//      by cutting it to its filler byte; with network UnlockFileblock writes
//      the slot area over it.
// So a change is on the disk when its call (outside a lock) or
// UnlockFileblock returns, and the editor's add (a record and two keys
// under one lock) costs four flushes (fdatasync): journal, data file, index
// file, dialog file. The engine's marker write costs three; a sequence that
// changed nothing, a refused duplicate key or a key not found costs none.
// Fewer are not possible with an undo journal over two files: the journal
// must be on the disk before the files change (1), both files before the
// journal goes (2, 3), and the journal's end before the call returns (4).
//
// A power cut leaves, whatever part of the unflushed writes reached the
// disk: before step 2 completes, a journal without a valid checkpoint
// (which replay ignores) and files as they were; from step 2 to step 4, the
// journal on the disk, which the next open or lock replays to the state at
// the start; after step 4, the new state.
//
// A failure inside the sequence (any error but a duplicate key or a key not
// found, which change nothing) rolls the whole sequence back: the pending
// runs and the cached pages are dropped, the section headers are those of
// the start again, and whatever reached the files (only after a spill,
// below) is replayed from the journal. The call reports 10001..10005 (class
// 3, "Serious I/O error occurred while in save mode"); a locked fileblock
// stays locked, and a new sequence starts from the restored state. A failed
// commit at UnlockFileblock rolls back the same way and reports 10006; the
// lock is released. When even the rollback fails, the journal stays in the
// dialog file and the slot area is not written over it: the next station to
// lock the fileblock replays it.
//
// Spill: a sequence whose pending runs pass kSpillBytes (thousands of
// changes under one lock) checkpoints the journal and writes its runs out
// early; the commit then covers only what came after.
#include <algorithm>

#include "store/fileblock.h"
#include "store/journal.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven::store {

namespace {

constexpr uint64_t kSpillBytes = uint64_t{4} << 20;

bool IsUnchangedFailure(uint16_t error) { return error == kDuplicateKey || error == kKeyToDeleteNotFound; }

void Attach(Fileblock* fb) {
  fb->dataFile.pending = &fb->journal.dataWrites;
  if (fb->indexFile.IsOpen()) fb->indexFile.pending = &fb->journal.indexWrites;
}

void Detach(Fileblock* fb) {
  fb->dataFile.pending = nullptr;
  fb->indexFile.pending = nullptr;
}

// What a sequence knows of the images it journaled and the runs it holds.
void ForgetImagesAndRuns(Fileblock* fb) {
  JournalState& journal = fb->journal;
  journal.journaledPages.clear();
  journal.newPages.clear();
  journal.journaledRecords.clear();
  journal.dataWrites.Clear();
  journal.indexWrites.Clear();
  for (SectionHeader& section : fb->sections) section.journaled = false;
}

void Start(Fileblock* fb, bool ownedByLock) {
  JournalState& journal = fb->journal;
  journal.active = true;
  journal.ownedByLock = ownedByLock;
  journal.end = journal.checkpointed = 1;
  journal.crc = 0;
  journal.spilled = false;
  journal.dataWritten = journal.indexWritten = false;
  journal.indexRecordsBefore = fb->indexRecordsInFile;
  journal.before = fb->sections;
  journal.touched.assign(fb->sections.size(), false);
  ForgetImagesAndRuns(fb);
  Attach(fb);
}

// The sequence is over (the journal's place in the dialog file stays known
// until it is dropped).
void Stop(Fileblock* fb) {
  fb->journal.active = false;
  Detach(fb);
  ForgetImagesAndRuns(fb);
}

// The runs go to the files; after a checkpoint only.
uint16_t WriteRuns(Fileblock* fb) {
  JournalState& journal = fb->journal;
  if (!journal.dataWrites.Empty()) journal.dataWritten = true;
  if (!journal.indexWrites.Empty()) journal.indexWritten = true;
  uint16_t error = WritePendingRuns(fb->dataFile);
  if (error == kNoError) error = WritePendingRuns(fb->indexFile);
  return error;
}

// Steps 1 to 3 of the commit.
uint16_t WriteOut(Fileblock* fb) {
  JournalState& journal = fb->journal;
  uint16_t error = WriteChangedPagesAndKeyHeaders(fb, false);
  if (error == kNoError && fb->data().headerChanged) error = WriteDataHeader(fb, 0);
  if (error == kNoError) error = CheckpointJournal(fb);
  if (error == kNoError) error = WriteRuns(fb);
  if (error == kNoError && journal.dataWritten) error = FlushStoreFile(fb->dataFile, IsNetworked(fb));
  if (error == kNoError && journal.indexWritten) error = FlushStoreFile(fb->indexFile, IsNetworked(fb));
  return error;
}

// Step 4 without network: the journal cut away.
uint16_t DropOwnJournal(Fileblock* fb) {
  if (fb->journal.end == 1) return kNoError;
  uint16_t error = EmptyJournal(fb);
  if (error == kNoError) error = FlushStoreFile(fb->dialogFile, IsNetworked(fb));
  return error;
}

// Puts everything back as it was at the start of the sequence. A locked
// sequence starts again when restart is true.
uint16_t RollBack(Fileblock* fb, bool restart) {
  JournalState& journal = fb->journal;
  const bool ownedByLock = journal.ownedByLock;
  const bool onFiles = journal.checkpointed > 1;
  Stop(fb);
  for (size_t i = 0; i < fb->sections.size(); ++i) {
    SectionHeader& now = fb->sections[i];
    now.SetFromImage(journal.before[i].Image());
    now.headerChanged = false;
    // Only the keys the sequence changed lose their position.
    if (journal.touched[i]) now.positionValid = false;
  }
  fb->indexRecordsInFile = journal.indexRecordsBefore;
  ThePageStack().ReleaseAll(fb);
  const uint16_t error = onFiles ? ReplayJournal(fb) : EmptyJournal(fb);
  journal.repairPending = error != kNoError;
  if (error == kNoError && restart && ownedByLock) Start(fb, true);
  return error;
}

}  // namespace

uint16_t BeginOperation(Fileblock* fb) {
  if (fb->journal.active) return kNoError;  // part of the locked sequence
  const bool locked = fb->network != nullptr && fb->network->locked;
  if (!fb->saveMode || fb->readOnly || !fb->dialogFile.IsOpen() || (fb->network != nullptr && !locked)) {
    return kNoError;
  }
  if (fb->journal.repairPending) {
    // The dialog file holds a journal to replay, not to extend.
    const uint16_t error = ReplayJournal(fb);
    if (error != kNoError) return error;
  }
  Start(fb, locked);
  return kNoError;
}

uint16_t EndOperation(Fileblock* fb, uint16_t error, uint16_t rolledBackError) {
  JournalState& journal = fb->journal;
  if (!journal.active) return error;
  if (error == kNoError || IsUnchangedFailure(error)) {
    uint16_t commit = kNoError;
    if (journal.ownedByLock) {
      if (journal.dataWrites.Bytes() + journal.indexWrites.Bytes() <= kSpillBytes) return error;
      commit = CheckpointJournal(fb);
      if (commit == kNoError) commit = WriteRuns(fb);
      if (commit == kNoError) {
        journal.spilled = true;
        return error;
      }
    } else {
      commit = WriteOut(fb);
      if (commit == kNoError) commit = DropOwnJournal(fb);
      if (commit == kNoError) {
        Stop(fb);
        return error;
      }
    }
    error = commit;
  }
  const uint16_t rollback = RollBack(fb, true);
  return rollback != kNoError ? rollback : rolledBackError;
}

uint16_t CommitLockedSequence(Fileblock* fb) {
  if (!fb->journal.active) return kNoError;
  const uint16_t error = WriteOut(fb);
  if (error == kNoError) {
    Stop(fb);
    return kNoError;
  }
  const uint16_t rollback = RollBack(fb, false);
  return rollback != kNoError ? rollback : kSaveModeUnlock;
}

uint16_t DropJournalForSlotArea(Fileblock* fb, uint64_t slotAreaSize) {
  JournalState& journal = fb->journal;
  if (journal.end == 1) return kNoError;
  journal.end = journal.checkpointed = 1;
  journal.crc = 0;
  uint16_t error = TruncateStoreFile(fb->dialogFile, slotAreaSize);
  if (error == kNoError) error = FlushStoreFile(fb->dialogFile, IsNetworked(fb));
  return error;
}

}  // namespace kaliven::store

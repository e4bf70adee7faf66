// The save-mode journal and the sequences it protects (the rules at the top
// of sequence.cpp; the entries and their replay at the top of
// dialog_file.cpp).
#pragma once

#include <cstdint>

namespace kaliven {
struct Fileblock;
}

namespace kaliven::store {

struct PageNode;

// True while a save-mode sequence of fb runs.
bool JournalActive(const Fileblock* fb);

// A changing call begins: in save mode it joins the running sequence (a
// locked fileblock with a network descriptor) or starts its own. A journal
// left by a failed rollback is replayed first (10180 when it still cannot
// be: the call changes nothing).
uint16_t BeginOperation(Fileblock* fb);
// Ends the call. Success, or a failure that changed nothing (a duplicate
// key, a key not found): a sequence of its own commits, a locked one goes
// on. Any other failure rolls the whole sequence back to its start; the
// result is then rolledBackError (10001..10005), or the error of a failed
// rollback. Returns the call's final error.
uint16_t EndOperation(Fileblock* fb, uint16_t error, uint16_t rolledBackError);
// UnlockFileblock (and a close or downgrade while locked): writes the
// locked sequence to the files and makes it durable, up to the point where
// the journal may be dropped; the caller then writes the slot area over it
// (DropJournalForSlotArea). On failure the sequence is rolled back and the
// result is 10006, or the error of a failed rollback.
uint16_t CommitLockedSequence(Fileblock* fb);
// After the slot area was written over the journal at offset 1: cuts the
// file to the slot area and flushes it, when a journal was there.
uint16_t DropJournalForSlotArea(Fileblock* fb, uint64_t slotAreaSize);

// The undo images, each appended before its change (all of them stay in
// memory until the sequence commits).
// A slot of section is being taken from its free list; link is the slot's
// free-list link.
uint16_t JournalSlotTaken(Fileblock* fb, int section, int32_t link);
// The header of section is about to be written: its image from before the
// sequence, once.
uint16_t JournalHeader(Fileblock* fb, int section);
// The page of node is about to change for the first time in the sequence.
uint16_t JournalPage(Fileblock* fb, PageNode* node);
// A page was allocated by the sequence (its old contents need no image).
void NotePageAllocated(Fileblock* fb, uint16_t keyNumber, int32_t pageNumber);
// length bytes of record at its start are about to be overwritten.
uint16_t JournalRecordBytes(Fileblock* fb, int32_t record, uint32_t length);

// Appends a checkpoint for every entry not yet covered by one and brings
// the dialog file to the disk; nothing when all are covered.
uint16_t CheckpointJournal(Fileblock* fb);
// Replays the checkpointed part of the journal found in the dialog file
// (after a crash or a failed sequence) and empties it.
uint16_t ReplayJournal(Fileblock* fb);
// Forgets the journal: the dialog file cut to its filler byte.
uint16_t EmptyJournal(Fileblock* fb);

}  // namespace kaliven::store

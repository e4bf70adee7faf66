// The save-mode journal: undo images of the running operation, written to
// the dialog file ahead of the changes they protect, and their replay
// (layout and rules at the top of dialog_file.cpp).
#pragma once

#include <cstdint>

namespace kaliven {
struct Fileblock;
}

namespace kaliven::store {

struct PageNode;

// True while a save-mode operation of fb keeps its journal.
bool JournalActive(const Fileblock* fb);

// Starts a changing operation: in save mode (and, on a fileblock with a
// network descriptor, while locked) its undo images go to the journal.
void BeginOperation(Fileblock* fb);
// A slot of section is being taken from its free list; link is the slot's
// free-list link. Journals the header as it is now together with the link.
uint16_t JournalSlotTaken(Fileblock* fb, int section, int32_t link);
// The header of section is about to be written: journal its image from
// before the operation, once.
uint16_t JournalHeader(Fileblock* fb, int section);
// The page of node is about to change for the first time in the operation.
uint16_t JournalPage(Fileblock* fb, PageNode* node);
// A page was allocated by the operation (its old contents need no image).
void NotePageAllocated(Fileblock* fb, uint16_t keyNumber, int32_t pageNumber);
// length bytes of record at its start are about to be overwritten.
uint16_t JournalRecordBytes(Fileblock* fb, int32_t record, uint32_t length);
// Write-ahead: brings the journal to the disk (when not networked) before
// a change it protects; clears the journaled marks of the page stack.
uint16_t SyncJournal(Fileblock* fb);
// Ends the operation. With error 0 the journal is emptied; otherwise the
// fileblock is restored from it and the result is rolledBackError, or the
// replay's own error. Returns the operation's final error.
uint16_t EndOperation(Fileblock* fb, uint16_t error, uint16_t rolledBackError);
// Replays the journal found in the dialog file (after a crash or a failed
// operation) and empties it.
uint16_t ReplayJournal(Fileblock* fb);

}  // namespace kaliven::store

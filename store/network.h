// Network support: the lock primitive, the dialog file's slot area, refresh
// and announce, and the dialog-file steps of opening and closing (dialog
// file layout at the top of dialog_file.cpp; lock regions and the states of
// a station at the top of network.cpp).
#pragma once

#include <cstdint>

namespace kaliven {
struct Fileblock;
}

namespace kaliven::store {

// StoreInit / StoreExit: the lock primitives of a network type (0 or 2).
uint16_t StartNetwork(uint8_t networkType);
uint16_t EndNetwork();

// The lock primitive: tries to lock the region, retrying every retry step
// until timeoutMs has passed (0: one attempt). 0 or 10140.
uint16_t LockRegionWithRetry(Fileblock* fb, uint32_t offset, uint32_t length, uint32_t timeoutMs);
uint16_t UnlockRegion(Fileblock* fb, uint32_t offset, uint32_t length);

// Entry and exit of reading operations: a read lock (with its refresh)
// for the length of one call when the station holds no lock (10399 when
// another station's lock prevents it); its release fails with 10341.
uint16_t TakeTemporaryReadLock(Fileblock* fb);
uint16_t EndTemporaryReadLock(Fileblock* fb);

// OpenFileblock's dialog-file steps before and after the data and index
// files are opened; OpenDialogCleanup undoes the first on failure.
struct DialogOpen {
  bool needed = false;            // the fileblock keeps its dialog file open
  bool effectiveNetwork = false;  // Network on a network type other than 0
  bool lockingNeeded = false;     // effective network, not AllReadOnly
  bool existed = false;           // the dialog file was there before
  bool created = false;           // this open created it
  bool openLocked = false;        // the open lock is held
};
uint16_t OpenDialogFirst(Fileblock* fb, const char* dialogName, bool network, bool allReadOnly, DialogOpen& state);
uint16_t OpenDialogFinish(Fileblock* fb, bool network, bool allReadOnly, DialogOpen& state);
void OpenDialogCleanup(Fileblock* fb, DialogOpen& state);

// Releases an exclusive or read lock still held at close (the caller
// reports a failure as 10322).
uint16_t ReleaseLocksForClose(Fileblock* fb);
// Writes back a locked networked fileblock and announces its changes
// (UnlockFileblock's write-back; in save mode the slot area is written
// again with all ones for every other station).
uint16_t WriteBackAndAnnounce(Fileblock* fb);
// Ends the exclusive lock: write-back and announcement, then the release.
uint16_t WriteBackAndReleaseExclusive(Fileblock* fb);

}  // namespace kaliven::store

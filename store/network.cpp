// Network support: region locks on the dialog file, change notification
// through the stations' slots, and the dialog-file steps of opening,
// locking, unlocking and closing a fileblock.
//
// Lock regions on the dialog file (s = slot size, n = own NodeId, M =
// maximum NodeId; the slot area is bytes 3 .. 3 + (M + 1) * s - 1, slot 0
// belongs to no station and its first byte is the open lock):
//
//   purpose                         offset                 length            timeout
//   open lock                       3                      1                 3072 ms
//   exclusive fileblock lock        3                      (M + 1) * s       3072 ms
//   read lock                       3 + n * s              s                 768 ms
//   repair during a read lock       3 and 3 + (n + 1) * s  n * s, (M - n) * s one attempt
//   initialising the slots at open  3 + s                  M * s             one attempt
//   station n's fileblock is open   2^30 + n               1                 one attempt
//
// The exclusive lock conflicts with every other lock of another station;
// read locks of different stations conflict neither with each other nor
// with the open lock; two open locks conflict. The station lock lies far
// beyond the slot area and the journal: a station holds it from the open of
// its fileblock to the close (or the end of the process), so that a second
// process that opens with the same NodeId gets a class-2 error (10355) and
// retries until the first is gone. Read-only stations take none (they
// write nothing, and refresh everything at each read lock instead of
// trusting their slot). Two processes of one NodeId would share
// a slot: neither would hear of the other's changes, and the second would
// overwrite what the first had written (a record handed out twice, a key
// lost). A lock attempt that fails is
// retried every 123 ms (a sleep on the process clock) until the timeout.
//
// A station's life with a networked fileblock:
//
//   unlocked --LockFileblock--> locked --UnlockFileblock--> unlocked
//   unlocked --ReadLockFileblock / reading operation--> read-locked
//            --UnlockFileblock / end of the operation--> unlocked
//   locked   --ReadLockFileblock--> read-locked
//
// Taking a lock refreshes the station: it reads its own slot and drops what
// it caches of the sections other stations changed (re-read headers, pages
// of changed keys released). Giving up the exclusive lock writes back and
// announces the changed sections in every other station's slot. In save
// mode the dialog file holds the journal while a station holds the
// exclusive lock, so the slot area is gone (no 2000 marker) until unlock
// writes it again with every bit set; a station that finds it gone (its
// writer stopped) replays the journal before it uses anything.
#include "store/network.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "store/coding.h"
#include "store/fileblock.h"
#include "store/journal.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven::store {

namespace {

constexpr uint32_t kSlotAreaStart = 3;
constexpr uint32_t kStationLockBase = uint32_t{1} << 30;
constexpr uint16_t kSlotAreaMarker = 2000;
// The one-piece read of a refresh under the exclusive lock is kept to what
// DOS reads in one go into a small buffer.
constexpr uint32_t kOnePieceLimit = 512;

using Slot = std::vector<uint8_t>;

uint32_t ReadLockTimeout() { return Globals().timeoutBase; }
uint32_t ExclusiveTimeout() { return Globals().timeoutBase * Globals().timeoutFactor; }

uint32_t SlotSizeFor(const Fileblock* fb) { return static_cast<uint32_t>((fb->keyCount + 1) / 8 + 1); }
uint64_t SlotAreaFileSize(const Fileblock* fb) { return kSlotAreaStart + (Globals().maxNodeId + 1ull) * SlotSizeFor(fb); }

uint32_t OwnSlotOffset(const Fileblock* fb) {
  return kSlotAreaStart + static_cast<uint32_t>(fb->network->nodeId) * fb->network->slotSize;
}

Slot AllOnes(const Fileblock* fb) { return Slot(fb->network->slotSize, 0xFF); }

bool HasBit(const Slot& slot, int bit) {
  const size_t byte = static_cast<size_t>(bit / 8);
  return byte < slot.size() && (slot[byte] & (1u << (bit % 8))) != 0;
}

void SetBit(Slot& slot, int bit) { slot[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8)); }

// ---------------------------------------------------------------------------
// The regions

uint16_t LockExclusive(Fileblock* fb) {
  return LockRegionWithRetry(fb, kSlotAreaStart, fb->network->slotAreaSize, ExclusiveTimeout());
}
uint16_t UnlockExclusive(Fileblock* fb) { return UnlockRegion(fb, kSlotAreaStart, fb->network->slotAreaSize); }

uint16_t LockOwnSlot(Fileblock* fb) {
  return LockRegionWithRetry(fb, OwnSlotOffset(fb), fb->network->slotSize, ReadLockTimeout());
}
uint16_t UnlockOwnSlot(Fileblock* fb) { return UnlockRegion(fb, OwnSlotOffset(fb), fb->network->slotSize); }

// All slots but the own one, in the two regions around it.
struct OtherSlots {
  uint32_t lowLength;
  uint32_t highOffset;
  uint32_t highLength;
};
OtherSlots OtherSlotsOf(const Fileblock* fb) {
  const NetworkDescriptor& net = *fb->network;
  return {static_cast<uint32_t>(net.nodeId) * net.slotSize, OwnSlotOffset(fb) + net.slotSize,
          static_cast<uint32_t>(Globals().maxNodeId - net.nodeId) * net.slotSize};
}

uint16_t LockOtherSlots(Fileblock* fb) {
  const OtherSlots others = OtherSlotsOf(fb);
  uint16_t error = LockRegionWithRetry(fb, kSlotAreaStart, others.lowLength, 0);
  if (error != kNoError) return error;
  error = LockRegionWithRetry(fb, others.highOffset, others.highLength, 0);
  if (error != kNoError) UnlockRegion(fb, kSlotAreaStart, others.lowLength);
  return error;
}

uint16_t UnlockOtherSlots(Fileblock* fb) {
  const OtherSlots others = OtherSlotsOf(fb);
  const uint16_t low = UnlockRegion(fb, kSlotAreaStart, others.lowLength);
  const uint16_t high = UnlockRegion(fb, others.highOffset, others.highLength);
  return low != kNoError ? low : high;
}

uint32_t StationSlotsOffset(const Fileblock* fb) { return kSlotAreaStart + fb->network->slotSize; }
uint32_t StationSlotsLength(const Fileblock* fb) { return Globals().maxNodeId * static_cast<uint32_t>(fb->network->slotSize); }

// ---------------------------------------------------------------------------
// The slot area

// Reads the marker and the own slot. valid tells whether the slot area is
// there (word 2000 at offset 1 and the own slot complete); a file cut
// shorter (a journal, a fresh file) is not valid, which is no error.
uint16_t ReadOwnSlot(Fileblock* fb, bool exclusive, Slot& slot, bool& valid) {
  const uint32_t own = OwnSlotOffset(fb);
  const uint32_t size = fb->network->slotSize;
  valid = false;
  slot.assign(size, 0);
  uint8_t head[kSlotAreaStart] = {0, 0, 0};
  uint32_t got = 0;
  if (exclusive && own + size <= kOnePieceLimit) {
    std::vector<uint8_t> bytes(own + size);
    const uint16_t error = ReadStoreFileSome(fb->dialogFile, 0, bytes.data(), own + size, got);
    if (error != kNoError) return error;
    if (got < own + size) return kNoError;
    std::copy_n(bytes.begin(), kSlotAreaStart, head);
    std::copy_n(bytes.begin() + own, size, slot.begin());
  } else {
    uint16_t error = ReadStoreFileSome(fb->dialogFile, 0, head, kSlotAreaStart, got);
    if (error != kNoError) return error;
    if (got < kSlotAreaStart) return kNoError;
    error = ReadStoreFileSome(fb->dialogFile, own, slot.data(), size, got);
    if (error != kNoError) return error;
    if (got < size) return kNoError;
  }
  valid = DecodeFixed16(head + 1) == kSlotAreaMarker;
  return kNoError;
}

// Drops what the station caches of the sections whose bits are set.
void ApplySlot(Fileblock* fb, const Slot& slot) {
  NetworkDescriptor& net = *fb->network;
  if (!HasBit(slot, fb->keyCount + 1)) return;  // nothing changed
  bool failed = false;
  if (!fb->readOnly) {
    const Slot zeros(net.slotSize, 0);
    if (WriteStoreFile(fb->dialogFile, OwnSlotOffset(fb), zeros.data(), net.slotSize) != kNoError) failed = true;
  }
  for (int section = 0; section <= fb->keyCount; ++section) {
    if (!HasBit(slot, section)) continue;
    if (RereadSectionHeader(fb, section) != kNoError) failed = true;
    if (section == 0) continue;
    SectionHeader& key = fb->sections[static_cast<size_t>(section)];
    key.positionValid = false;
    if (key.slotCount > fb->indexRecordsInFile) fb->indexRecordsInFile = key.slotCount;
    ThePageStack().ReleaseKey(fb, static_cast<uint16_t>(section));
  }
  // An incomplete refresh leaves stale headers behind: the next one treats
  // every section as changed.
  if (failed) net.refreshEverything = true;
}

// Writes the slot area: the own slot cleared, bits ORed into every other.
uint16_t Announce(Fileblock* fb, const Slot& bits) {
  const NetworkDescriptor& net = *fb->network;
  const uint32_t size = net.slotSize;
  const uint32_t slots = Globals().maxNodeId + 1u;
  std::vector<uint8_t> bytes(2 + static_cast<size_t>(slots) * size, 0);
  bool everything = true;
  for (int bit = 0; bit <= fb->keyCount + 1; ++bit) everything = everything && HasBit(bits, bit);
  if (!everything) {
    // The other stations' bits not yet seen must survive.
    uint32_t got = 0;
    const uint16_t error =
        ReadStoreFileSome(fb->dialogFile, kSlotAreaStart, bytes.data() + 2, slots * size, got);
    if (error != kNoError) return error;
  }
  EncodeFixed16(bytes.data(), kSlotAreaMarker);
  for (uint32_t n = 0; n < slots; ++n) {
    uint8_t* slot = bytes.data() + 2 + static_cast<size_t>(n) * size;
    for (uint32_t i = 0; i < size; ++i) slot[i] = n == net.nodeId ? 0 : static_cast<uint8_t>(slot[i] | bits[i]);
  }
  return WriteStoreFile(fb->dialogFile, 1, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// ---------------------------------------------------------------------------
// Refresh and write-back

// After a lock is taken (exclusive: the whole slot area is held; else the
// read lock is taken here and kept on success).
uint16_t Refresh(Fileblock* fb, bool exclusive) {
  NetworkDescriptor& net = *fb->network;
  if (!exclusive) {
    const uint16_t error = LockOwnSlot(fb);
    if (error != kNoError) return error;
  }
  Slot slot;
  bool valid = false;
  uint16_t error = ReadOwnSlot(fb, exclusive, slot, valid);
  if (error != kNoError) {
    if (!exclusive) UnlockOwnSlot(fb);
    return error;
  }
  if (valid) {
    if (net.refreshEverything || fb->readOnly) {
      slot = AllOnes(fb);
      net.refreshEverything = false;
    }
    ApplySlot(fb, slot);
    return kNoError;
  }
  // No slot area: the file is new, or a station stopped while it held the
  // exclusive lock in save mode and left its journal behind.
  bool othersLocked = false;
  if (!exclusive) {
    if (LockOtherSlots(fb) != kNoError) {
      UnlockOwnSlot(fb);
      return kLockFailed;
    }
    othersLocked = true;
  }
  error = ReplayJournal(fb);
  if (error == kNoError) {
    ApplySlot(fb, AllOnes(fb));
    if (exclusive && fb->saveMode) {
      net.slotRewritePending = true;  // the journal takes the file now; unlock writes the slots
    } else {
      error = Announce(fb, AllOnes(fb));
    }
  }
  if (othersLocked) {
    const uint16_t unlockError = UnlockOtherSlots(fb);
    if (error == kNoError) error = unlockError;
  }
  if (error != kNoError && !exclusive) UnlockOwnSlot(fb);
  return error;
}

// UnlockFileblock's write-back of a locked fileblock and its announcement.
uint16_t WriteBackLocked(Fileblock* fb) {
  NetworkDescriptor& net = *fb->network;
  if (fb->readOnly) return kNoError;
  if (fb->saveMode) {
    // The lock's sequence reaches the files and the disk; then the slot
    // area, written again in full, takes the journal's place.
    const uint16_t error = CommitLockedSequence(fb);
    if (error != kNoError) {
      // What this station caches may be ahead of the files now.
      net.refreshEverything = true;
      ThePageStack().ReleaseAll(fb);
    }
    // A journal that could not be replayed stays for the next station.
    if (fb->journal.repairPending) return error;
    net.slotRewritePending = false;
    uint16_t announced = Announce(fb, AllOnes(fb));
    if (announced == kNoError) announced = DropJournalForSlotArea(fb, SlotAreaFileSize(fb));
    return error != kNoError ? error : announced;
  }
  if (!fb->updated) return kNoError;
  Slot bits(net.slotSize, 0);
  if (net.slotRewritePending) {
    bits = AllOnes(fb);
    net.slotRewritePending = false;
  } else {
    SetBit(bits, fb->keyCount + 1);
    for (int section = 0; section <= fb->keyCount; ++section) {
      const SectionHeader& header = fb->sections[static_cast<size_t>(section)];
      if (header.headerChanged || header.announce) SetBit(bits, section);
    }
  }
  const bool dataHeaderChanged = fb->data().headerChanged;
  uint16_t error = WriteChangedPagesAndKeyHeaders(fb, false);
  if (error != kNoError) return error;
  if (dataHeaderChanged) {
    error = WriteDataHeader(fb, 0);
  } else {
    const uint8_t zero = 0;
    error = WriteStoreFile(fb->dataFile, kUpdateFlagOffset, &zero, 1);
  }
  if (error != kNoError) return error;
  return Announce(fb, bits);
}

}  // namespace

// ---------------------------------------------------------------------------
// Start, the lock primitive, temporary read locks

uint16_t StartNetwork(uint8_t networkType) {
  StoreGlobals& g = Globals();
  switch (networkType) {
    case 0:
      g.maxNodeId = 0;
      return kNoError;
    case 2:
      g.maxNodeId = 250;
      return kNoError;
    default:
      return kNetworkInitError;
  }
}

uint16_t EndNetwork() { return kNoError; }

uint16_t LockRegionWithRetry(Fileblock* fb, uint32_t offset, uint32_t length, uint32_t timeoutMs) {
  if (Globals().networkType == 0) return kNoError;
  const uint32_t step = Globals().retryStepMs;
  uint32_t elapsed = 0;
  for (;;) {
    elapsed += step;
    const uint16_t error = LockStoreFileRegion(fb->dialogFile, offset, length);
    if (error == kNoError) return kNoError;
    if (error != kAccessNotPossible || timeoutMs == 0 || elapsed >= timeoutMs) return error;
    platform::CurrentClock().SleepMs(step);
  }
}

uint16_t UnlockRegion(Fileblock* fb, uint32_t offset, uint32_t length) {
  if (Globals().networkType == 0) return kNoError;
  return UnlockStoreFileRegion(fb->dialogFile, offset, length);
}

uint16_t TakeTemporaryReadLock(Fileblock* fb) {
  NetworkDescriptor& net = *fb->network;
  if (net.locked || net.readLocked || net.allReadOnly || net.temporaryReadLock) return kNoError;
  const uint16_t error = Refresh(fb, false);
  if (error != kNoError) return error == kAccessNotPossible ? kTemporaryLockPrevents : error;
  net.temporaryReadLock = true;
  return kNoError;
}

uint16_t EndTemporaryReadLock(Fileblock* fb) {
  fb->network->temporaryReadLock = false;
  return UnlockOwnSlot(fb) == kNoError ? kNoError : kTemporaryUnlockFailed;
}

// ---------------------------------------------------------------------------
// Opening and closing

uint16_t OpenDialogFirst(Fileblock* fb, const char* dialogName, bool /*network*/, bool /*allReadOnly*/,
                         DialogOpen& state) {
  uint16_t error = OpenStoreFile(fb->dialogFile, dialogName, fb->readOnly, state.effectiveNetwork);
  if (error == kNoError) {
    state.existed = true;
  } else {
    if (error != kFileNotFound) return error;
    if (!state.needed) return kNoError;
    if (fb->readOnly) return kNoDialogReadOnly;
    error = CreateStoreFile(fb->dialogFile, dialogName);
    if (error != kNoError) return error;
    state.created = true;
    const uint8_t filler = 0;
    error = WriteStoreFile(fb->dialogFile, 0, &filler, 1);
    CloseStoreFile(fb->dialogFile);
    if (error != kNoError) return error;
    error = OpenStoreFile(fb->dialogFile, dialogName, fb->readOnly, state.effectiveNetwork);
    if (error != kNoError) return error;
  }
  if (state.lockingNeeded) {
    // The network descriptor does not exist yet: the open lock is taken on
    // the file directly.
    if (LockRegionWithRetry(fb, kSlotAreaStart, 1, ExclusiveTimeout()) != kNoError) return kOpenLockPrevents;
    state.openLocked = true;
  }
  return kNoError;
}

uint16_t OpenDialogFinish(Fileblock* fb, bool network, bool allReadOnly, DialogOpen& state) {
  // The dialog file's state: fresh (the filler byte alone), valid (a full
  // slot area) or in need of repair (a journal left by a stopped station).
  enum class State { Fresh, Valid, NeedsRepair };
  State dialogState = state.needed ? State::Fresh : State::Valid;
  uint64_t size = 1;
  if (state.existed) {
    uint16_t error = StoreFileSize(fb->dialogFile, size);
    if (error != kNoError) return error;
    dialogState = State::NeedsRepair;
    if (size == 1) {
      dialogState = State::Fresh;
    } else if (size == SlotAreaFileSize(fb)) {
      uint8_t marker[2];
      error = ReadStoreFile(fb->dialogFile, 1, marker, 2);
      if (error != kNoError) return error;
      if (DecodeFixed16(marker) == kSlotAreaMarker) dialogState = State::Valid;
    }
  }
  if (fb->readOnly && dialogState != State::Valid && (state.needed || size != 1)) return kNoDialogReadOnly;

  if (network) {
    fb->network.reset(new (std::nothrow) NetworkDescriptor());
    if (fb->network == nullptr) return kNoMemoryForNetwork;
    NetworkDescriptor& net = *fb->network;
    net.allReadOnly = allReadOnly;
    net.slotSize = static_cast<uint16_t>(SlotSizeFor(fb));
    net.slotAreaSize = (Globals().maxNodeId + 1u) * net.slotSize;
    if (state.effectiveNetwork && !allReadOnly) {
      // A station number outside the slot area would take a read lock that
      // no exclusive lock covers: refused like 0.
      if (NodeId == 0 || NodeId > Globals().maxNodeId) return kTooManyAccesses;
      net.nodeId = NodeId;
      // A read-only station writes nothing into the slot area, so it may
      // share its NodeId with a station that writes (a plan of the engine
      // beside that node's run): it takes no station lock, and Refresh
      // treats every section as changed for it, because the other station
      // clears the shared slot of its own changes.
      if (!fb->readOnly && LockRegionWithRetry(fb, kStationLockBase + NodeId, 1, 0) != kNoError) {
        return kOpenLockPrevents;
      }
    }
  }

  if (dialogState != State::Valid) {
    bool slotsLocked = false;
    if (state.lockingNeeded) {
      if (LockRegionWithRetry(fb, StationSlotsOffset(fb), StationSlotsLength(fb), 0) != kNoError) {
        return kOpenLockPrevents;
      }
      slotsLocked = true;
    }
    uint16_t error = kNoError;
    if (dialogState == State::NeedsRepair) error = ReplayJournal(fb);
    // An AllReadOnly open keeps no dialog file: it writes none.
    if (error == kNoError && network && state.needed) {
      error = Announce(fb, AllOnes(fb));
      if (error == kNoError && fb->saveMode && Globals().networkType == 0) {
        error = FlushStoreFile(fb->dialogFile, false);
      }
    }
    if (slotsLocked) {
      const uint16_t unlockError = UnlockRegion(fb, StationSlotsOffset(fb), StationSlotsLength(fb));
      if (error == kNoError && unlockError != kNoError) error = kOpenLockPrevents;
    }
    if (error != kNoError) return error;
  }

  if (state.openLocked) {
    if (UnlockRegion(fb, kSlotAreaStart, 1) != kNoError) return kOpenUnlockFailed;
    state.openLocked = false;
  }
  if (!state.needed && fb->dialogFile.IsOpen()) {
    CloseStoreFile(fb->dialogFile);
    if (!fb->readOnly && state.existed) DeleteStoreFile(fb->dialogFile.name);
  }
  return kNoError;
}

void OpenDialogCleanup(Fileblock* fb, DialogOpen& state) {
  fb->network.reset();
  CloseStoreFile(fb->dialogFile);  // drops the locks the open took
  if (state.created) DeleteStoreFile(fb->dialogFile.name);
}

uint16_t WriteBackAndAnnounce(Fileblock* fb) { return WriteBackLocked(fb); }

// Unlock, a downgrade to a read lock and a close all end the exclusive lock
// the same way: write back and announce, then release the slot area. In
// save mode the lock is released even when the write-back failed: the
// sequence was rolled back (or its journal waits for the next station).
uint16_t WriteBackAndReleaseExclusive(Fileblock* fb) {
  const uint16_t error = WriteBackLocked(fb);
  if (error != kNoError && !fb->saveMode) return error;
  if (UnlockExclusive(fb) != kNoError) return error != kNoError ? error : kUnlockFailed;
  fb->network->locked = false;
  if (Globals().networkType != 0) fb->updated = false;
  return error;
}

uint16_t ReleaseLocksForClose(Fileblock* fb) {
  NetworkDescriptor& net = *fb->network;
  if (net.allReadOnly) return kNoError;
  if (net.locked) {
    const uint16_t error = WriteBackAndReleaseExclusive(fb);
    if (error != kNoError) return error;
  }
  if (net.readLocked) {
    if (UnlockOwnSlot(fb) != kNoError) return kUnlockFailed;
    net.readLocked = false;
  }
  return kNoError;
}

}  // namespace kaliven::store

// ---------------------------------------------------------------------------
// The public lock calls

namespace kaliven {

using namespace store;

void LockFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (fb->network == nullptr || fb->network->allReadOnly || fb->network->locked) return;
  NetworkDescriptor& net = *fb->network;
  bool releasedReadLock = false;
  if (net.readLocked) {
    if (UnlockOwnSlot(fb) != kNoError) return call.Fail(kUnlockFailed);
    net.readLocked = false;
    releasedReadLock = true;
  }
  uint16_t error = LockExclusive(fb) == kNoError ? kNoError : kLockFailed;
  if (error == kNoError) {
    error = Refresh(fb, true);
    if (error != kNoError) UnlockExclusive(fb);
  }
  if (error == kNoError && fb->saveMode) {
    // The journal of this lock's changes takes the place of the slots. No
    // flush: until a checkpoint reaches the disk, a lost cut is harmless.
    error = TruncateStoreFile(fb->dialogFile, 1);
    if (error != kNoError) UnlockExclusive(fb);
  }
  if (error == kNoError) {
    net.locked = true;
    for (SectionHeader& section : fb->sections) section.announce = false;
    return;
  }
  if (releasedReadLock && Refresh(fb, false) == kNoError) net.readLocked = true;
  call.Fail(error);
}


void UnlockFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (fb->network == nullptr || fb->network->allReadOnly) return;
  NetworkDescriptor& net = *fb->network;
  if (net.locked) {
    const uint16_t error = WriteBackAndReleaseExclusive(fb);
    if (error != kNoError) return call.Fail(error);
  } else if (net.readLocked) {
    if (UnlockOwnSlot(fb) != kNoError) return call.Fail(kUnlockFailed);
    net.readLocked = false;
  }
}

void ReadLockFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (fb->network == nullptr || fb->network->allReadOnly || fb->network->readLocked) return;
  NetworkDescriptor& net = *fb->network;
  if (net.locked) {
    const uint16_t error = WriteBackAndReleaseExclusive(fb);
    if (error != kNoError) return call.Fail(error);
  }
  const uint16_t error = Refresh(fb, false);
  if (error != kNoError) return call.Fail(error == kAccessNotPossible ? kReadLockFailed : error);
  net.readLocked = true;
}

}  // namespace kaliven

// Network support (stage: single-user behaviour; the region locks, refresh
// and announce of shared fileblocks come with the dialog file).
#include "store/network.h"

#include "platform/clock.h"
#include "store/fileblock.h"
#include "store/journal.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven::store {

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

uint16_t TakeTemporaryReadLock(Fileblock*) { return kNoError; }
uint16_t EndTemporaryReadLock(Fileblock* fb) {
  fb->network->temporaryReadLock = false;
  return kNoError;
}

uint16_t OpenDialogFirst(Fileblock* fb, const char* dialogName, bool /*network*/, bool /*allReadOnly*/,
                         DialogOpen& state) {
  uint16_t error = OpenStoreFile(fb->dialogFile, dialogName, fb->readOnly, state.lockingNeeded);
  if (error == kNoError) {
    state.existed = true;
    return kNoError;
  }
  if (error != kFileNotFound || !state.needed) return error == kFileNotFound ? kNoError : error;
  if (fb->readOnly) return kNoDialogReadOnly;
  error = CreateStoreFile(fb->dialogFile, dialogName);
  if (error != kNoError) return error;
  state.created = true;
  const uint8_t filler = 0;
  error = WriteStoreFile(fb->dialogFile, 0, &filler, 1);
  CloseStoreFile(fb->dialogFile);
  if (error != kNoError) return error;
  return OpenStoreFile(fb->dialogFile, dialogName, fb->readOnly, state.lockingNeeded);
}

uint16_t OpenDialogFinish(Fileblock* fb, bool network, bool allReadOnly, DialogOpen& state) {
  if (network) {
    fb->network = std::make_unique<NetworkDescriptor>();
    fb->network->allReadOnly = allReadOnly;
    fb->network->slotSize = static_cast<uint16_t>((fb->keyCount + 1) / 8 + 1);
    fb->network->slotAreaSize = (Globals().maxNodeId + 1u) * fb->network->slotSize;
  }
  // The dialog file's state: fresh (the filler byte alone), valid (a full
  // slot area) or in need of repair (a journal left by a stopped station).
  if (state.existed && fb->dialogFile.IsOpen()) {
    uint64_t size = 0;
    uint16_t error = StoreFileSize(fb->dialogFile, size);
    if (error != kNoError) return error;
    const uint32_t slotSize = static_cast<uint32_t>((fb->keyCount + 1) / 8 + 1);
    const uint64_t validSize = 3 + (Globals().maxNodeId + 1u) * slotSize;
    bool valid = false;
    if (size == validSize) {
      uint8_t marker[2];
      error = ReadStoreFile(fb->dialogFile, 1, marker, 2);
      if (error != kNoError) return error;
      valid = marker[0] == 0xD0 && marker[1] == 0x07;  // 2000
    }
    if (size != 1 && !valid) {
      if (fb->readOnly) {
        if (state.needed || size != 1) return kNoDialogReadOnly;
      } else {
        error = ReplayJournal(fb);
        if (error != kNoError) return error;
      }
    }
  }
  if (!state.needed && fb->dialogFile.IsOpen()) {
    CloseStoreFile(fb->dialogFile);
    if (!fb->readOnly && state.existed) DeleteStoreFile(fb->dialogFile.name);
  }
  return kNoError;
}

void OpenDialogCleanup(Fileblock* fb, DialogOpen& state) {
  fb->network.reset();
  CloseStoreFile(fb->dialogFile);
  if (state.created) DeleteStoreFile(fb->dialogFile.name);
}

uint16_t WriteBackAndAnnounce(Fileblock* fb) {
  if (fb->readOnly || !fb->updated) return kNoError;
  uint16_t error = WriteChangedPagesAndKeyHeaders(fb, false);
  if (error == kNoError) error = WriteDataHeader(fb, 0);
  return error;
}

uint16_t ReleaseLocksForClose(Fileblock* fb) {
  NetworkDescriptor& net = *fb->network;
  if (net.locked) {
    const uint16_t error = WriteBackAndAnnounce(fb);
    if (error != kNoError) return error;
    net.locked = false;
  }
  net.readLocked = false;
  return kNoError;
}

}  // namespace kaliven::store

namespace kaliven {

using namespace store;

void LockFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (fb->network == nullptr || fb->network->allReadOnly || fb->network->locked) return;
  fb->network->readLocked = false;
  fb->network->locked = true;
  for (SectionHeader& section : fb->sections) section.announce = false;
}

void UnlockFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (fb->network == nullptr || fb->network->allReadOnly) return;
  if (fb->network->locked) {
    const uint16_t error = WriteBackAndAnnounce(fb);
    if (error != kNoError) return call.Fail(error);
    fb->network->locked = false;
    if (Globals().networkType != 0) fb->updated = false;
  } else {
    fb->network->readLocked = false;
  }
}

void ReadLockFileblock(Fileblock* fb) {
  StoreCall call;
  if (!call.Enter(fb, Entry{})) return;
  if (fb->network == nullptr || fb->network->allReadOnly || fb->network->readLocked) return;
  if (fb->network->locked) {
    const uint16_t error = WriteBackAndAnnounce(fb);
    if (error != kNoError) return call.Fail(error);
    fb->network->locked = false;
  }
  fb->network->readLocked = true;
}

}  // namespace kaliven

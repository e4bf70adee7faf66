// The store's global state, StoreInit, StoreExit, the program-exit step and
// the entry checks that frame every public call.
#include "store/store_state.h"

#include <algorithm>
#include <cstdlib>

#include "store/network.h"
#include "store/page_stack.h"
#include "store/store.h"
#include "store/store_errors.h"

namespace kaliven {

uint16_t NodeId = 0;
ReorganizeProgressFunction ReorganizeProgress = nullptr;

namespace store {

namespace {

StoreGlobals globals;

void SetStatus(uint16_t error) {
  StoreOk = error == kNoError;
  StoreError = error;
}

void ResetStatus() {
  StoreOk = true;
  StoreError = 0;
  ResetDosDiagnostics();
}

// Program exit: the engine never closes its fileblock, so the store does.
void CloseAllAtExit() {
  if (!globals.initialised) return;
  while (!globals.openList.empty()) {
    Fileblock* fb = globals.openList.front();
    CloseFileblock(fb);
    if (!StoreOk && !globals.openList.empty() && globals.openList.front() == fb) {
      globals.openList.erase(globals.openList.begin());  // give up on it; keep closing the others
    }
  }
}

// Closes every open fileblock; the first error is reported at the end.
uint16_t CloseAllFileblocks() {
  uint16_t firstError = kNoError;
  std::vector<Fileblock*> open = globals.openList;
  for (Fileblock* fb : open) {
    Fileblock* handle = fb;
    CloseFileblock(handle);
    if (!StoreOk && firstError == kNoError) firstError = StoreError;
  }
  return firstError;
}

}  // namespace

StoreGlobals& Globals() { return globals; }

bool IsOpenFileblock(const Fileblock* fb) {
  if (fb == nullptr) return false;
  // The open list is searched first so that a stale pointer is never read.
  if (std::find(globals.openList.begin(), globals.openList.end(), fb) == globals.openList.end()) return false;
  return fb->tag == kOpenTag;
}

bool IsNetworked(const Fileblock* fb) { return fb->network != nullptr && globals.networkType != 0; }

StoreCall::StoreCall() { ResetStatus(); }

StoreCall::~StoreCall() {
  if (fb_ == nullptr) return;
  if (fb_->network != nullptr && fb_->network->temporaryReadLock) {
    const uint16_t error = EndTemporaryReadLock(fb_);
    if (error != kNoError && StoreOk) SetStatus(error);
  }
  if (!StoreOk && StoreError == kAccessNotPossible && (fb_->network != nullptr || fb_->readOnly)) {
    StoreError = kAccessLockPrevents;
  }
}

bool StoreCall::CheckInitialised() {
  if (!globals.initialised) {
    SetStatus(kNotInitialised);
    return false;
  }
  return true;
}

bool StoreCall::Enter(Fileblock* fb, const Entry& entry) {
  if (!CheckInitialised()) return false;
  if (!IsOpenFileblock(fb)) {
    SetStatus(kInvalidFileblock);
    return false;
  }
  if (entry.changes && fb->network != nullptr && !fb->network->locked) {
    SetStatus(kMustBeLocked);
    return false;
  }
  if (entry.keyNumber != -1 && (entry.keyNumber < 1 || entry.keyNumber > fb->keyCount)) {
    SetStatus(kInvalidKeyNumber);
    return false;
  }
  fb_ = fb;
  if (entry.readLock && fb->network != nullptr) {
    const uint16_t error = TakeTemporaryReadLock(fb);
    if (error != kNoError) {
      SetStatus(error);
      return false;
    }
  }
  return true;
}

void StoreCall::Fail(uint16_t error) {
  StoreOk = false;
  if (error != kNoError) StoreError = error;
}

bool StoreCall::Succeeded() const { return StoreOk; }

}  // namespace store

using namespace store;

int32_t StoreInit(uint8_t networkType, int32_t memoryToKeepFree, uint16_t /*reserved*/) {
  StoreCall call;
  if (globals.initialised) {
    call.Fail(kAlreadyInitialised);
    return 0;
  }
  globals.openList.clear();
  ReorganizeProgress = nullptr;
  if (!globals.exitHookInstalled) {
    // Everything the hook uses exists before it is registered and is never
    // destroyed: destructors registered after the hook would run before it.
    ThePageStack();
    std::atexit(CloseAllAtExit);
    globals.exitHookInstalled = true;
  }
  uint16_t error = StartNetwork(networkType);
  if (error != kNoError) {
    call.Fail(error);
    return 0;
  }
  globals.networkType = networkType;
  globals.singleUser = networkType == 0;
  // Buffers are made as pages are first needed, so a store that asks for
  // as many as fit costs memory only for the pages it uses; the cap keeps
  // that below 2.5 MB. 0x40000000 or more asks for exactly MaxHeight.
  const int32_t memory = std::max<int32_t>(memoryToKeepFree, 0);
  const int32_t buffers = memory >= 0x40000000 ? kMinPageBuffers : kMaxPageBuffers;
  ThePageStack().Reset(static_cast<size_t>(buffers));
  globals.initialised = true;
  return buffers;
}

void StoreExit() {
  StoreCall call;
  if (!call.CheckInitialised()) return;
  const uint16_t closeError = CloseAllFileblocks();
  if (closeError != kNoError) {
    call.Fail(closeError);
    return;
  }
  globals.initialised = false;
  ThePageStack().Reset(0);
  if (EndNetwork() != kNoError) call.Fail(kNetworkExitError);
}

}  // namespace kaliven

// The store's global state and the frame of every public call.
#pragma once

#include <cstdint>
#include <vector>

#include "store/fileblock.h"

namespace kaliven::store {

struct StoreGlobals {
  bool initialised = false;
  uint8_t networkType = 0;
  bool singleUser = true;
  uint16_t maxNodeId = 0;
  std::vector<Fileblock*> openList;  // open fileblocks, newest first
  bool sequentialDefault = true;
  bool addEmptyKeys = true;
  uint32_t retryStepMs = 123;
  uint32_t timeoutBase = 768;
  uint32_t timeoutFactor = 4;
  bool exitHookInstalled = false;
};

StoreGlobals& Globals();

// The page buffers StoreInit allows: exactly 8 when the memory argument is
// 0x40000000 or more, otherwise kMaxPageBuffers (made lazily).
constexpr int32_t kMaxPageBuffers = 1024;
constexpr int32_t kMinPageBuffers = kMaxHeight;

bool IsOpenFileblock(const Fileblock* fb);
// A fileblock with a network descriptor on a network type other than 0.
bool IsNetworked(const Fileblock* fb);

// What a public call needs of its fileblock (entry checks 2..5).
struct Entry {
  bool changes = false;      // must be locked when it has a network descriptor
  int keyNumber = -1;        // -1: no key; else must be 1..key count
  bool readLock = false;     // take a temporary read lock when no lock is held
};

// The frame of a public call: resets the status on construction, runs the
// entry checks in their order, and at the end releases a temporary read
// lock and turns 10140 on a shared or read-only fileblock into 10397.
class StoreCall {
 public:
  StoreCall();
  ~StoreCall();
  StoreCall(const StoreCall&) = delete;
  StoreCall& operator=(const StoreCall&) = delete;

  bool CheckInitialised();                  // check 1
  bool Enter(Fileblock* fb, const Entry& entry);  // checks 1..5
  void Fail(uint16_t error);                // StoreOk false with error (0: keeps the current one)
  bool Succeeded() const;

 private:
  Fileblock* fb_ = nullptr;
};

}  // namespace kaliven::store

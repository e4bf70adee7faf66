#include "ui/num_lock.h"

namespace kaliven::ui {

namespace {
bool numLockOn = false;
}

bool SwitchNumLock(bool on) {
  const bool before = numLockOn;
  numLockOn = on;
  return before;
}

bool NumLockOn() { return numLockOn; }

}  // namespace kaliven::ui

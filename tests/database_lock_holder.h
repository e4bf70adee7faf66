// Another node that holds the rotation database's lock, for tests of what a
// program does meanwhile: the common tests' helper process
// (RotationDatabaseHelper.HoldLockForAnotherTest) opens the database in a
// folder as node 2, locks it, says so with the file LOCKED and holds the
// lock until the file RELEASE appears.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "tests/engine_spawn.h"
#include "tests/support/test_support.h"

namespace kaliven::test {

class DatabaseLockHolder {
 public:
  explicit DatabaseLockHolder(const std::string& folder)
      : folder_(folder),
        holder_(std::string(KALIVEN_TEST_BIN_DIR) + "/kaliven_common_tests",
                {"--gtest_filter=RotationDatabaseHelper.*"}, folder, {{"KALIVEN_TEST_HOLD_LOCK_IN", folder}}) {
    for (int i = 0; i < 5000 && !FileExists(folder_ + "/LOCKED"); ++i) {
      holder_.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Lets the holder go on every way out of a test.
  ~DatabaseLockHolder() {
    if (!released_) WriteFile(folder_ + "/RELEASE", "");
  }
  DatabaseLockHolder(const DatabaseLockHolder&) = delete;
  DatabaseLockHolder& operator=(const DatabaseLockHolder&) = delete;

  // True once the holder has the lock.
  bool Holding() const { return FileExists(folder_ + "/LOCKED"); }
  // Gives the lock back and waits for the holder's end.
  ProcessResult Release() {
    released_ = true;
    WriteFile(folder_ + "/RELEASE", "");
    return holder_.Wait();
  }

 private:
  std::string folder_;
  SpawnedProcess holder_;
  bool released_ = false;
};

}  // namespace kaliven::test

// Test hook of the engine program: a crash in the middle of writing a
// sequential marker back, to show that the next run repairs the database.
//
//   KALIVEN_TEST_CRASH_IN_MARKER_WRITE=n
//
// makes the n-th file write (Write, WriteAt or Truncate, any file) of the
// run's first marker write-back end the process with SIGKILL before it
// reaches the disk. Read once at start-up; never set in production.
#pragma once

namespace kaliven {

// Installs the crash point's file system wrapper when the environment asks.
void InstallCrashHookFromEnvironment();
// Brackets a marker write-back (no-ops without the hook).
void EnterMarkerWrite();
void LeaveMarkerWrite();

}  // namespace kaliven

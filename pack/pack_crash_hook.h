// Test hooks of prundex. A crash at a chosen point of the pack, to show that
// a killed run never loses a rotation set, and a chosen free disk space.
//
//   KALIVEN_TEST_CRASH_IN_PACK=n
//
// makes the n-th changing file call of the run (Create, Write, WriteAt,
// Truncate, Rename or Delete, any file) end the process with SIGKILL before
// it reaches the disk. Read once at start-up; never set in production.
#pragma once

namespace kaliven {

// Installs the crash point's file system wrapper when the environment asks.
void InstallPackCrashHookFromEnvironment();

// KALIVEN_TEST_FREE_SPACE=bytes: the free space the run finds on its drive,
// to show the check before the move without filling a disk.
void InstallFreeSpaceHookFromEnvironment();

}  // namespace kaliven

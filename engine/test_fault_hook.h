// Test hooks of the engine program: file faults and a crash, set from the
// environment, to show what a run does when the disk fails it.
//
//   KALIVEN_TEST_FAIL=Op[@text][#n],...
//       the file operation Op (Open, OpenForRewrite, Create, CreateUnique,
//       Close, Read, Write, BeginRewrite, FinishRewrite, Rename) fails with
//       DOS error 5: every call, or only its n-th call; with @text only
//       calls on files whose DOS path contains text (for Read, Write, Close
//       and the rewrite steps: the path the handle was opened with).
//   KALIVEN_TEST_CRASH_IN_MARKER_WRITE=n
//       the n-th file write (Write, WriteAt or Truncate) of the run's first
//       sequential-marker write-back ends the process with SIGKILL before it
//       reaches the disk.
//   KALIVEN_TEST_LARGE_ARRAY_MEMORY=bytes
//       the memory the candidate list may take (0 puts it on its disk file).
//
// Read once at start-up; never set in production.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaliven {

struct FaultRule {
  std::string operation;
  std::string pathPart;  // "" for any file
  long nth = 0;          // 0: every call
};

// Parses a KALIVEN_TEST_FAIL value; malformed entries are dropped.
std::vector<FaultRule> ParseFaultRules(std::string_view text);

// Installs the faulting file system wrapper when the environment asks.
void InstallFaultHooksFromEnvironment();
// Brackets a marker write-back (no-ops without the crash hook).
void EnterMarkerWrite();
void LeaveMarkerWrite();

}  // namespace kaliven

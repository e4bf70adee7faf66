// Copying one candidate: the checks before a destination screen is rewritten
// and the rewrite itself.
//
// A destination that exists is test-opened with the platform's open for
// rewrite, which refuses while any other process (a BBS node showing the
// screen, another engine) holds the file open. The handle of a successful
// test is kept for the copy, so no one can open the screen between the test
// and the rewrite, and a reader that opens it during the rewrite sees the old
// screen or the new one, never half of each. A destination that does not
// exist yet is written under a unique temporary name in its folder and then
// renamed into place, for the same reason.
//
// A failure at any step leaves neither file open and the old destination in
// place as far as the platform can keep it; the entry is retried in a later
// pass, unless the failure is one that no retry changes: a source this user
// may not read, a destination (or its folder) this user may not write, or
// a source that is no regular file. Those are logged with the file's name
// and the entry is finished without a copy. Nothing here ends the run.
#pragma once

#include <string>

#include "engine/copy_candidate.h"
#include "platform/files.h"

namespace kaliven {

// The state a test-opened destination was left in.
enum class OpenState { ReadWrite, WriteOnly, ReadOnly, Closed, Unassigned };

// True for the states in which the file may be rewritten; otherwise writes
// the console line of the state ("* File open in read-only  mode" and so on).
bool CheckOpenState(OpenState state);

// The directory part of a destination: everything before the last
// backslash, keeping the backslash right after a drive's colon ("C:\").
std::string DirectoryOf(const std::string& dosPath);

// What became of one entry.
enum class CopyOutcome {
  Copied,         // the source was copied over the destination
  NothingToCopy,  // finished without a copy: missing source or folder, no permission, already in place
  Retry,          // not done: the destination was open, or a copy failed; tried again next pass
};

// Checks and copies one entry.
CopyOutcome SafeCopy(const CopyCandidate& entry);

// Copies the source over the destination as text. rewriteHandle is the
// handle of the destination's successful open test (kNoHandle for a
// destination that does not exist yet); it is consumed either way.
CopyOutcome CopyScreenFile(const CopyCandidate& entry, platform::Handle rewriteHandle);

}  // namespace kaliven

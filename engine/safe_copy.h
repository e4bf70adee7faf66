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
// pass. Nothing here ends the run.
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

// Checks and copies one entry: true when the entry is finished (copied, or
// impossible because the source or the destination folder is missing).
bool SafeCopy(const CopyCandidate& entry);

// Copies the source over the destination as text. rewriteHandle is the
// handle of the destination's successful open test (kNoHandle for a
// destination that does not exist yet); it is consumed either way.
bool CopyScreenFile(const CopyCandidate& entry, platform::Handle rewriteHandle);

}  // namespace kaliven

// The real Linux file services behind Files() and RealFiles(), and their
// test hooks.
#pragma once

#include "platform/files.h"

namespace kaliven::platform {

// Test hook: with leases disabled, OpenForRewrite behaves as on a file system
// without leases (or a file the process does not own and may not lease): it
// looks for other open descriptors through /proc and probes flock, and the
// rewrite goes through a temporary file renamed over the destination.
void SetLeasesDisabledForTesting(bool disabled);

// How the last successful OpenForRewrite protected the file (for tests and
// diagnostics): true for a write lease, false for the fallback.
bool LastRewriteUsedLease();

}  // namespace kaliven::platform

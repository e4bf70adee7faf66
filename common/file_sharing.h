// The start-up check of the engine and the editor that file sharing works:
// the region locks every node's share of the database relies on.
#pragma once

namespace kaliven {

// A region lock on a temporary file in the current directory can be taken
// and given back.
bool FileSharingWorks();

}  // namespace kaliven

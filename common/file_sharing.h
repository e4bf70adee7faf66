// The start-up check of the engine and the editor that file sharing works:
// the region locks every node's share of the database relies on.
#pragma once

namespace kaliven {

// What the probe found. A folder in which this user may not create the
// probe file says nothing about file sharing: it is told apart, so that the
// programs name the real reason ("No write permission in the start
// directory.") instead of asking for SHARE.
enum class SharingProbe { Works, Missing, NoWritePermission };

// A region lock on a temporary file in the current directory can be taken
// and given back.
SharingProbe ProbeFileSharing();
bool FileSharingWorks();

}  // namespace kaliven

// Phase 2 of an engine run: the copy passes over the candidate list.
//
// Each pass walks entries 1..count and hands every entry that is not empty
// to SafeCopy; finished entries are emptied. The first pass is not
// announced; each further pass (at most Settings.Passes of them) is
// announced by a two-second notice " COPY PASS #n ", the pause that gives
// other nodes time to close their screens. The run of passes ends as soon as
// every entry is finished.
#pragma once

#include <cstdint>

namespace kaliven {

// Settings.Passes bounded to what the 16-bit pass number reaches: 0..32767.
int32_t BoundedPasses(int32_t passes);

void RunCopyPasses(int32_t count);

}  // namespace kaliven

// What the editor holds for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "common/rotation_set.h"

namespace kaliven {

// The set shown on the entry screen: every field is bound to a field of this
// record, so editing changes it in place and a redraw shows it.
extern RotationSet CurrentSet;
// The set number the next new set receives (FindFreeSetNumber sets it,
// BeginNewSet keeps it).
extern int32_t NextSetNumber;
// The folder in which screens were last selected, "" at start: a selection
// on the same drive starts there.
extern std::string LastSourceDir;

}  // namespace kaliven

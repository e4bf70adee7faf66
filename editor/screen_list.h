// The source screen list of a set as the editor keeps it.
//
// Invariants: Screens 1..ScreenCount are non-empty names, in the order they
// were marked, without gaps; ScreenCount is 0..SetLimit; ScreenSummary is
// "NONE" for an empty list, else the count and " SELECTED" ("3 SELECTED"),
// cut to 12 characters. All screens of a set live in SourceDir.
#pragma once

#include <string>
#include <vector>

#include "common/rotation_set.h"

namespace kaliven {

// "NONE", or the count followed by " SELECTED".
std::string ScreenSummaryText(int screenCount);
void RenewScreenSummary(RotationSet& set);

// Replaces the set's list with the first SetLimit names of marked (list
// order), its source folder with directory, and renews the summary.
void StoreMarkedScreens(RotationSet& set, const std::string& directory, const std::vector<std::string>& marked);

// Closes the gaps that emptied names leave: drops empty names from the end,
// then moves each name after the first gap one place forward, until no gap
// is left. The order of the remaining names does not change.
void CompactScreenList(RotationSet& set);

}  // namespace kaliven

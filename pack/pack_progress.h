// The pack utility's progress row and result.
//
//   row 5, column 1   DestName of the record in hand, padded to 12     0Fh
//   row 5, column 14  its SetNumber in decimal, padded to 3 (a longer
//                     number is written in full)                      0Fh
//   row 5, column 18  spinner: "|" "/" C4h "\" in turn, one step per
//                     call; "*" when the pack has succeeded            0Eh
//   row 6, column 1   "DONE" when the pack has succeeded               0Eh
//
// These attributes are the same on every kind of screen. The row shows the
// record of the latest key built; nothing of a longer earlier name remains.
#pragma once

#include "common/rotation_set.h"

namespace kaliven {

// Sets the spinner back to its first character ("|").
void ResetSpinner();
// Paints the record's name and number and turns the spinner one step.
void PaintProgress(const RotationSet& record);
// Paints "*" at the spinner's place and "DONE" on row 6.
void PaintDone();

}  // namespace kaliven

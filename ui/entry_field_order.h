// Which field the cursor goes to: the order of the fields (Tab, Shift-Tab,
// Ctrl-PgUp, Ctrl-PgDn) and their places on the screen (Up, Down). Fields
// the cursor may not enter (protected ones) are passed over from every
// direction; nothing wraps at the edges.
//
// Up and Down: the nearest row above (below) the current field that holds a
// field the cursor may enter, and on that row the field whose first column
// is nearest to the current field's first column; a tie goes to the field
// that comes first in the order.
#pragma once

#include <vector>

namespace kaliven::ui {

struct FieldSpot {
  int row = 1;
  int column = 1;
  bool enterable = true;  // false: protected, the cursor never stands there
};

// Each returns the number of the field to go to, or -1 when there is none
// in that direction (the cursor then stays where it is).
int NextFieldAfter(const std::vector<FieldSpot>& fields, int from);
int FieldBefore(const std::vector<FieldSpot>& fields, int from);
int FirstEnterableField(const std::vector<FieldSpot>& fields);
int LastEnterableField(const std::vector<FieldSpot>& fields);
int FieldAbove(const std::vector<FieldSpot>& fields, int from);
int FieldBelow(const std::vector<FieldSpot>& fields, int from);

}  // namespace kaliven::ui

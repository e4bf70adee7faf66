/*
 * Finds the number of the field a cursor move leads to, from the list of field places alone,
 * keeping no state. Moves in order scan the indexes one way until they meet an enterable field,
 * and the first and last field come from the same scans started one step outside the list. Moves
 * up and down compare rows and columns over the whole list, whatever its order.
 */
#include "ui/entry_field_order.h"

#include <cstdlib>

namespace kaliven::ui {

namespace {

int Count(const std::vector<FieldSpot>& fields) { return static_cast<int>(fields.size()); }

bool Enterable(const std::vector<FieldSpot>& fields, int index) {
  return index >= 0 && index < Count(fields) && fields[static_cast<size_t>(index)].enterable;
}

// direction -1: the nearest row above; +1: below.
int FieldOnNearestRow(const std::vector<FieldSpot>& fields, int from, int direction) {
  if (from < 0 || from >= Count(fields)) return -1;
  const FieldSpot& here = fields[static_cast<size_t>(from)];
  int best = -1;
  for (int index = 0; index < Count(fields); ++index) {
    if (!Enterable(fields, index)) continue;
    const FieldSpot& there = fields[static_cast<size_t>(index)];
    // The factor makes distances on the wanted side positive. Going up from row 5, row 3 gives (3
    // - 5) * -1 = 2, row 6 gives -1 and row 5 itself 0; the last two are dropped.
    const int rowDistance = (there.row - here.row) * direction;
    if (rowDistance <= 0) continue;
    if (best < 0) {
      best = index;
      continue;
    }
    const FieldSpot& chosen = fields[static_cast<size_t>(best)];
    const int chosenRowDistance = (chosen.row - here.row) * direction;
    // Both comparisons are strict, so a field equal in both distances does not displace the one
    // found earlier.
    if (rowDistance < chosenRowDistance ||
        (rowDistance == chosenRowDistance &&
         std::abs(there.column - here.column) < std::abs(chosen.column - here.column))) {
      best = index;
    }
  }
  return best;
}

}  // namespace

int NextFieldAfter(const std::vector<FieldSpot>& fields, int from) {
  for (int index = from + 1; index < Count(fields); ++index) {
    if (Enterable(fields, index)) return index;
  }
  return -1;
}

int FieldBefore(const std::vector<FieldSpot>& fields, int from) {
  for (int index = from - 1; index >= 0; --index) {
    if (Enterable(fields, index)) return index;
  }
  return -1;
}

int FirstEnterableField(const std::vector<FieldSpot>& fields) { return NextFieldAfter(fields, -1); }

int LastEnterableField(const std::vector<FieldSpot>& fields) { return FieldBefore(fields, Count(fields)); }

int FieldAbove(const std::vector<FieldSpot>& fields, int from) { return FieldOnNearestRow(fields, from, -1); }

int FieldBelow(const std::vector<FieldSpot>& fields, int from) { return FieldOnNearestRow(fields, from, +1); }

}  // namespace kaliven::ui

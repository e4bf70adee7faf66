// The commands that move rotation sets between the entry screen and the
// rotation database: add (F10), update (F8), delete (Alt-D), new (F9),
// previous (F5) and next (F6).
//
// Sets are found by their set number (key 1). Browsing walks set numbers
// 1, 2, 3 ... up to SetLimit, not the key order. Every command reports its
// outcome in a notice box and leaves CurrentSet as the entry screen then
// shows it. The database lock is taken only inside add, update and delete,
// from their first change to their end, and every way out of them gives it
// back; browsing and the existence checks read without it.
#pragma once

namespace kaliven {

// Validates CurrentSet, stores it with both keys and shows a fresh new set.
// A record or key that cannot be stored ends the program (exit code 30).
void AddSet();
// Rewrites the stored set of CurrentSet's number with what the screen holds.
void UpdateSet();
// Removes the stored set of CurrentSet's number, both keys included, and
// shows a fresh new set.
void DeleteSet();
// A fresh new set: the lowest free number when the shown set is stored,
// otherwise the same unsaved number with its edits dropped.
void BeginNewSet();
void PreviousSet();
void NextSet();

}  // namespace kaliven

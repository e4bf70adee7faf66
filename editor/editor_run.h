// One run of the definition editor morvdata: the start-up checks in their
// order, the screen it builds, the command loop until Esc, and the way out.
//
// Exit codes: 0 normal end by Esc, and file sharing missing; 1 the entry
// screen cannot be built; 10 a fatal notice (KALIVEN.CFG missing, a start
// directory without a DOS name that fits); 20 a node number outside
// 1..250; 30 the database cannot be opened or created, the start directory
// cannot be written, the store does not start, or a set or its keys cannot
// be stored; 50 the removal list cannot be made.
#pragma once

namespace kaliven {

// The editor's commands, handed back by the entry screen to the command
// loop (all above the toolkit's own numbers).
enum EditorCommand : int {
  cmdPick = 201,          // F2
  cmdPrevious = 202,      // F5
  cmdNext = 203,          // F6
  cmdDelete = 204,        // Alt-D
  cmdUpdate = 205,        // F8
  cmdAdd = 206,           // F10
  cmdNew = 207,           // F9
  cmdEditList = 208,      // F4
  cmdNoFirstField = 209,  // Ctrl-PgUp: takes away the jump to the first field
  cmdNoLastField = 210,   // Ctrl-PgDn: takes away the jump to the last field
};

// Runs the editor; returns the exit code of its end (fatal conditions end
// the process from inside with their own codes).
int EditorRun();

}  // namespace kaliven

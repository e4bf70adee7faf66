// How the sysop fills the path and file fields of a set without typing
// them: the destination folder from a directory tree (F2 in Destination
// Path), the source screens by marking them in a directory list with a
// preview of each (F2 in Screens To Rotate), and the removal of screens
// from the list (F4). All three change CurrentSet in memory only; nothing
// reaches the database before the sysop adds or updates the set.
//
// Keys are read through the given command processor's hooks (the entry
// screen's), so the inactivity blanker works in every window.
#pragma once

#include "ui/command_processor.h"

namespace kaliven {

// The command number the directory list hands back for F10 (preview).
constexpr int kCmdPreview = 211;

// Drive prompt, then the directory tree of that drive: Enter puts the
// highlighted folder into DestPath, Esc empties DestPath. Esc at the drive
// prompt leaves DestPath as it was.
void PickDestinationPath(ui::CommandProcessor& keys);

// Drive prompt, then the directory list (in the folder of the last
// selection when the same drive is chosen, else at the drive's root):
// Enter on a file with files marked replaces the set's whole screen list
// with the marked files (the first 100, in list order) and SourceDir with
// the listed folder; Esc, or Enter without marks, changes nothing.
void SelectScreens(ui::CommandProcessor& keys);

// A pick list of the set's screens: the marked ones are removed (after
// Enter or Esc alike) and the list closed up. Ends the program with exit
// code 50 when the list cannot be made.
void RemoveScreens(ui::CommandProcessor& keys);

}  // namespace kaliven

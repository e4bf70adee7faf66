// What a rebuild of the database needs, checked before anything is moved.
//
// The reorganization renames the data file to the save file first and only
// then creates the new files; a condition that makes it fail after that
// step (a file or the folder this user may not write, too little room for
// the copy) left a site on which the engine stops (no KALIVEN.DAT, or a
// missing index). So the run is refused before the move, and the site stays
// as it was:
//
//   check                                              error  detail line
//   KALIVEN.DAT, .IX or .DIA there but not writable    10140  "No write permission for " + file
//   the folder: no file can be created in it           10140  "No write permission in the start directory."
//   free space below the data and index files' size    10075  "Not enough free space: n bytes needed, m free."
//
// Without a data file and a save file nothing is checked: the store reports
// 10410 itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaliven {

struct PackRefusal {
  uint16_t error = 0;  // the store's number for it (StoreMessage gives its text)
  std::string detail;  // the line that names the file or the figures
};

std::optional<PackRefusal> CheckBeforeRebuild(std::string_view baseName);

}  // namespace kaliven

// The names of a fileblock's files, made from its base name.
//
// Blanks are removed from the base name. Up to the first ";" it names the
// data and dialog files, up to the next ";" the index file, and a third part
// the reorganization's save file; without ";" one name serves all. A file
// name is its part with the extension replaced: a "." that no later "\"
// follows starts the old extension (so a dot in a directory name does not);
// otherwise the extension is appended. The result is never cut: a cut name
// would name another file, while a name too long for a DOS path (79
// characters) is refused by the file services (9900, invalid path name).
#pragma once

#include <string>
#include <string_view>

namespace kaliven::store {

struct BaseNameParts {
  std::string data;   // data file, dialog file, reorganization report
  std::string index;  // index file
  std::string save;   // reorganization's save file
};

BaseNameParts SplitBaseName(std::string_view baseName);

// part with its extension replaced by extension ("DAT", "IX", ...).
std::string FileNameWithExtension(std::string_view part, std::string_view extension);

}  // namespace kaliven::store

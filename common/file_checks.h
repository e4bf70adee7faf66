// Is a file there? The checks every program makes before it opens one.
//
// A DOS path names a file when its attributes can be read and it is no
// folder and no volume label. Only a regular file is a screen, a
// configuration or a database file: a device or a pipe of that name
// (which the platform gives the system attribute) would be read for ever or
// never answer.
#pragma once

#include <string_view>

namespace kaliven {

// A file of that name, of any kind, is there (not a folder).
bool FileThere(std::string_view dosPath);
// A regular file of that name is there.
bool RegularFileThere(std::string_view dosPath);

}  // namespace kaliven

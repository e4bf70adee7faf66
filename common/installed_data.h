// Where an installed suite keeps the files its programs read besides a
// site's own: the editor's help file KALIVEN.HLP and the example site.
//
// The folder is fixed when the programs are built: the data folder of the
// install prefix, share/kaliven (/usr/share/kaliven for the Debian package,
// /usr/local/share/kaliven for `cmake --install` with the default prefix).
// A suite installed elsewhere than it was built for (cmake --install
// --prefix, a package unpacked into another root) is found through the
// programs' own folder: bin/../share/kaliven.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kaliven {

// The installed data folder, an absolute host path without a trailing "/".
std::string InstalledDataDirectory();

// The folder of the running program's file (from /proc/self/exe), "" when
// the system does not say.
std::string ProgramDirectory();

// The host path of a data file: beside the running program, else in
// share/kaliven beside the program's bin folder, else in
// InstalledDataDirectory(); only a regular file counts. Nothing when none
// has it. (The start directory, where a site may keep its own copy, is the
// caller's to look at first: it is a DOS folder.)
std::optional<std::string> FindInstalledDataFile(std::string_view name);

// The same search with the two folders given (programDirectory "" skips
// the first two places).
std::optional<std::string> FindDataFileIn(std::string_view name, const std::string& programDirectory,
                                          const std::string& installedDirectory);

}  // namespace kaliven

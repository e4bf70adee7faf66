// Where an installed suite keeps the files its programs read besides a
// site's own: the editor's help file KALIVEN.HLP and the example site.
//
// The folder is fixed when the programs are built (the install prefix's
// data folder, e.g. /usr/share/kaliven for the Debian package,
// /usr/local/share/kaliven for `cmake --install` with the default prefix).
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

// The host path of name beside the running program or, failing that, in
// the installed data folder; only a regular file counts. Nothing when
// neither has it. (The start directory, where a site may keep its own copy,
// is the caller's to look at first: it is a DOS folder.)
std::optional<std::string> FindInstalledDataFile(std::string_view name);

}  // namespace kaliven

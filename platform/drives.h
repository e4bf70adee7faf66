// The drive table and the current directory in DOS form.
//
// Drive letters map to host directories. By default C: is "/", so every host
// path is reachable ("/srv/bbs" is C:\SRV\BBS). Lines of the form
//     DRIVE D: /home/bbs/dosd
// in KALIVEN.CFG in the host's working directory add letters or move C:
// elsewhere; the table is read once, on first use, which is before any file
// service runs (main may call LoadDriveTableFromWorkingDirectory itself to
// make the moment explicit). The site configuration reader ignores the
// keyword, so the file stays valid for the DOS programs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.h"

namespace kaliven::platform {

class DriveTable {
 public:
  // The default table: C: is "/", no other drive.
  DriveTable();
  // A table without any drive.
  static DriveTable Empty();

  // Maps letter (either case) to hostDirectory, an absolute host path. A
  // relative directory or a letter outside A..Z is refused (false).
  bool Map(char letter, std::string_view hostDirectory);
  void Unmap(char letter);
  // The host directory of letter, without a trailing slash except for "/".
  std::optional<std::string> HostRoot(char letter) const;
  bool IsMapped(char letter) const { return HostRoot(letter).has_value(); }

  // The drive whose host directory is the longest prefix of hostPath (an
  // absolute, normalised path), with the rest of the path ("" at the root).
  // Symbolic links in the drive's directory are also tried resolved, since
  // getcwd reports the resolved form.
  std::optional<std::pair<char, std::string>> DriveOfHostPath(std::string_view hostPath) const;

 private:
  struct Entry {
    std::string root;      // as configured, normalised
    std::string realRoot;  // the same with symbolic links resolved (may equal root)
  };
  std::array<std::optional<Entry>, 26> entries_;
};

// The table from the text of a KALIVEN.CFG: the default table changed by its
// DRIVE lines (keyword in any case, then "X:", then the host directory, the
// rest of the line). Lines that are not well-formed DRIVE lines are ignored.
DriveTable DriveTableFromConfig(std::string_view configText);

// Reads KALIVEN.CFG (any case) in the host working directory and installs its
// table; without the file the default table is installed.
void LoadDriveTableFromWorkingDirectory();
// Test hook: installs table for the whole process.
void SetDriveTable(const DriveTable& table);
// The installed table (loaded from the working directory on first use).
DriveTable CurrentDriveTable();

bool IsDrive(char letter);

// The host working directory in DOS form, upper case, on the drive with the
// longest prefix: "C:\SRV\BBS", a root "C:\". Empty when no drive holds it or
// a component is not a valid DOS name (it has a blank, say). The result may
// be longer than kMaxDosPathLength: check with CurrentDosDirectoryFits.
std::string CurrentDosDirectory();
// False when the working directory has no DOS form of at most 79 characters;
// the programs then stop with a message suggesting a DRIVE line.
bool CurrentDosDirectoryFits();
// The current directory as a parsed path with the host's case kept, for
// resolving relative paths (so that a sibling differing only in case is
// never taken for it).
std::optional<DosPath> CurrentDosPath();

// The DOS form of a host path (relative ones against the working directory),
// upper case, or nothing when no drive holds it or a component is not a valid
// DOS name. Not limited to 79 characters.
std::optional<std::string> DosPathOfHost(std::string_view hostPath);

// The same with the host's case kept.
std::optional<DosPath> DosPathOfHostAsIs(std::string_view hostPath);

// The host's working directory ("" when getcwd fails).
std::string HostWorkingDirectory();
// hostPath made absolute against the working directory, "." and ".." applied
// lexically, no trailing slash except for "/".
std::string NormalHostPath(std::string_view hostPath);

}  // namespace kaliven::platform

// Directory listings in DOS form, for the editor's directory lists and trees.
//
// A listing shows what a DOS program could name and a record could hold:
// - names with blanks, control characters, "\" or ":" are not visible;
// - files are listed only when their name fits a record (8.3 shape, at most
//   12 characters): a name that would have to be cut would name another file;
// - directories are listed with any valid name, long ones included
//   (MYSTICBBS.DATA), since paths may use them;
// - of several names that differ only in case, only the one a DOS path
//   resolves to is listed (the exact upper-case name, else the first in byte
//   order);
// - "." and ".." are not listed; names beginning with "." carry the hidden
//   attribute, files this process may not read the system attribute (on
//   DOS such files are the ones a plain listing leaves out);
// - directories that are the kernel's own folders (/proc, /sys, /dev, or a
//   link into them) are marked, so that folder pickers can leave them out:
//   they hold no screens, and reading them can hang or never end.
// Entries come sorted by their DOS name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace kaliven::platform {

struct DirectoryEntry {
  std::string dosName;     // upper case, as DOS shows it
  std::string hostName;    // the name on the host
  uint8_t attributes = 0;  // kAttrDirectory, kAttrReadOnly, kAttrHidden, kAttrArchive ...
  uint64_t size = 0;       // bytes; 0 for directories
  LocalDateTime modified;  // local time of the last change
  bool kernelFolder = false;  // a directory that is /proc, /sys or /dev or lies in them
};

// Lists dosDirectory. Files are filtered by the DOS wildcard pattern
// ("*.ANS", "WELCOME.*", "?????.BBS"; "*.*" for all), directories are always
// listed. Returns 0, or 3 (path not found, the folder vanished) / 5 (access
// denied: the folder may not be read) / 15 (invalid drive) / another DOS code
// for what the host reports (21 for an I/O error).
uint16_t ListDirectory(std::string_view dosDirectory, std::vector<DirectoryEntry>& entries,
                       std::string_view pattern = "*.*");

// DOS wildcard match of a file name against a pattern, part by part (name
// and extension): "*" matches the rest of its part, "?" one character or
// none at the part's end; case-insensitive.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// True when hostPath (absolute, resolved) is one of the kernel's folders
// /proc, /sys, /dev or lies inside them.
bool IsKernelFolder(std::string_view hostPath);

// The drive check: the letter is in the drive table and its folder can be
// read.
bool DriveReady(char letter);

}  // namespace kaliven::platform

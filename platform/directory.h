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
//   attribute.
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
};

// Lists dosDirectory. Files are filtered by the DOS wildcard pattern
// ("*.ANS", "WELCOME.*", "?????.BBS"; "*.*" for all), directories are always
// listed. Returns 0, or 3 (path not found) / 15 (invalid drive).
uint16_t ListDirectory(std::string_view dosDirectory, std::vector<DirectoryEntry>& entries,
                       std::string_view pattern = "*.*");

// DOS wildcard match of a file name against a pattern, part by part (name
// and extension): "*" matches the rest of its part, "?" one character or
// none at the part's end; case-insensitive.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// The drive check: the letter is in the drive table and its folder can be
// read.
bool DriveReady(char letter);

}  // namespace kaliven::platform

// DOS paths as the programs write them, parsed without touching the disk.
//
// A DOS path is a drive letter and a colon, then components separated by
// "\" (or "/", which DOS accepts as well): "C:\SRV\BBS\WELCOME.ANS". A path
// without a drive is on the current drive; one without a leading separator
// is relative to the current directory of its drive. "." is dropped, ".."
// steps up, and ".." at a drive's root stays at the root, as in DOS.
//
// Name rules of the suite:
// - a component may be any host name without blanks, control characters,
//   "\" or ":" (long directory names such as MYSTICBBS.DATA are usable);
// - a whole DOS path holds at most 79 characters (kMaxDosPathLength);
// - a name a record holds (a screen file name) holds at most 12 characters
//   (kMaxRecordNameLength) and is never cut to fit: a cut name would name
//   another file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaliven::platform {

constexpr std::size_t kMaxDosPathLength = 79;
constexpr std::size_t kMaxRecordNameLength = 12;

// An absolute DOS path: drive letter (upper case) and components, with "."
// and ".." already applied. Components keep the case they were given in.
struct DosPath {
  char drive = 'C';
  std::vector<std::string> components;

  // "C:\SRV\BBS"; the root is "C:\".
  std::string ToString() const;
  bool IsRoot() const { return components.empty(); }
  bool operator==(const DosPath&) const = default;
};

enum class DosPathError {
  None,
  Empty,        // no text at all
  BadDrive,     // a colon not preceded by exactly one letter
  BadName,      // a component with a blank, a control character or a colon
  TooLong,      // the absolute form exceeds kMaxDosPathLength
};

// Parses text against current (the current directory; for a drive other than
// current's, the current directory is that drive's root). The result is
// absolute. On failure error (if given) says why.
std::optional<DosPath> ParseDosPath(std::string_view text, const DosPath& current, DosPathError* error = nullptr);

// A component the suite accepts: not empty, no blanks, control characters,
// "\", "/" or ":".
bool IsValidComponent(std::string_view name);

// A name that fits a record's 12 characters and has the DOS 8.3 shape: up to
// eight characters, optionally a dot and up to three more, one dot at most.
bool IsRecordName(std::string_view name);

// ASCII upper case, as DOS upper-cases names (bytes above 127 unchanged).
std::string DosUpper(std::string_view text);

// The extension of a name as DOS takes it: the up to three characters after
// its first dot, as they stand ("" without a dot).
std::string_view NameExtension(std::string_view name);

}  // namespace kaliven::platform

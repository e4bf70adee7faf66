// From DOS paths to host paths.
//
// The rule: a DOS path is parsed (dos_path.h) against the current
// directory, and its components are then looked up one by one below the
// drive's host directory: the exact name first, otherwise the entry whose
// upper-cased name equals the upper-cased component; where several differ
// only in case, the first in byte order wins. Resolution never leaves the
// drive's directory ("..", applied on the DOS form, stops at the drive
// root); symbolic links inside it are followed as the host follows them. A
// last component that does not exist keeps the name as given, so new files
// are created with it.
//
// What it costs. The rule read literally is two or three system calls per
// component and a folder listing wherever a name differs in case, for every
// file operation. ResolveDosPath gives the same answers more cheaply:
//   - the exact host path is tried first: where it exists, every component
//     matched exactly, which is what the rule takes;
//   - during a run (PathMemoryForRun) the current directory is taken once,
//     and the folder part of every resolved path is remembered. A
//     remembered folder is used again only while every folder in which one
//     of its components was found by case still has the stamp it had then
//     (one stat each, see folder_listing.h); components that matched
//     exactly need no check, because the exact name wins whatever else
//     appears beside it, and one that disappears makes the lookup of the
//     last component fail and the whole path resolve again;
//   - within one unit of work (ResolveEachPathOnce) each DOS path is
//     resolved once, until this process creates, deletes or renames a file.
// ResolveDosPathByFullRule applies the rule as written, reading every folder
// afresh and remembering nothing; the tests hold the two to the same
// answers.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaliven::platform {

struct HostResolution {
  uint16_t error = 0;     // 0, or dos::kPathNotFound / kInvalidDrive
  std::string hostPath;   // the host path (valid when error is 0)
  bool exists = false;    // the last component exists on the host (stat succeeds)
  struct stat info{};     // its stat when it exists, as of the resolution
};

// Resolves dosPath. Errors: kInvalidDrive for a letter not in the drive
// table; kPathNotFound for a malformed path, one longer than 79 characters,
// or a directory component that is missing or not a directory.
HostResolution ResolveDosPath(std::string_view dosPath);

// The same by the rule alone: every component looked up in a fresh reading
// of its folder, nothing tried first and nothing remembered.
HostResolution ResolveDosPathByFullRule(std::string_view dosPath);

// The host path of dosPath, or nothing when it cannot name a file (see
// ResolveDosPath). The last component need not exist.
std::optional<std::string> HostPathOf(std::string_view dosPath);

// An existing directory (a drive root counts).
bool DirectoryExists(std::string_view dosPath);
// An existing file that is not a directory.
bool FileExists(std::string_view dosPath);

// While one of these lives, the current directory is the one it found when
// the first was made, and resolved folders are remembered (see above). For
// a program run that never changes its working directory: the engine's.
class PathMemoryForRun {
 public:
  PathMemoryForRun();
  ~PathMemoryForRun();
  PathMemoryForRun(const PathMemoryForRun&) = delete;
  PathMemoryForRun& operator=(const PathMemoryForRun&) = delete;
};

// While one of these lives, each DOS path is resolved once: a unit of work
// that asks several times about the same few files (their attributes, then
// an open) pays for one resolution of each. The answers are those of the
// first asking, as if all the calls had been made at that moment; this
// process's own changes of names end them (ForgetResolvedPaths).
class ResolveEachPathOnce {
 public:
  ResolveEachPathOnce();
  ~ResolveEachPathOnce();
  ResolveEachPathOnce(const ResolveEachPathOnce&) = delete;
  ResolveEachPathOnce& operator=(const ResolveEachPathOnce&) = delete;
};

// This process created, deleted or renamed a file: answers kept by
// ResolveEachPathOnce may no longer hold. (The file services call it.)
void ForgetResolvedPaths();

}  // namespace kaliven::platform

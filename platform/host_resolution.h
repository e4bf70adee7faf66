// From DOS paths to host paths.
//
// A DOS path is parsed (dos_path.h) against the current directory, and its
// components are then looked up one by one below the drive's host
// directory: the exact name first, otherwise the entry whose upper-cased name
// equals the upper-cased component; where several differ only in case, the
// first in byte order wins. Resolution never leaves the drive's directory
// ("..", applied on the DOS form, stops at the drive root); symbolic links
// inside it are followed as the host follows them. A last component that
// does not exist keeps the name as given, so new files are created with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaliven::platform {

struct HostResolution {
  uint16_t error = 0;     // 0, or dos::kPathNotFound / kInvalidDrive
  std::string hostPath;   // the host path (valid when error is 0)
  bool exists = false;    // the last component exists on the host
};

// Resolves dosPath. Errors: kInvalidDrive for a letter not in the drive
// table; kPathNotFound for a malformed path, one longer than 79 characters,
// or a directory component that is missing or not a directory.
HostResolution ResolveDosPath(std::string_view dosPath);

// The host path of dosPath, or nothing when it cannot name a file (see
// ResolveDosPath). The last component need not exist.
std::optional<std::string> HostPathOf(std::string_view dosPath);

// An existing directory (a drive root counts).
bool DirectoryExists(std::string_view dosPath);
// An existing file that is not a directory.
bool FileExists(std::string_view dosPath);

// The entry of hostDirectory that name stands for: name itself if it exists,
// else the first in byte order of the entries equal to it in upper case.
std::optional<std::string> FindEntry(const std::string& hostDirectory, std::string_view name);

}  // namespace kaliven::platform

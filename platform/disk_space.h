// Free space on the drive of a folder (DOS function 36h, get free disk
// space): the bytes an ordinary user may still write there (statvfs's
// f_bavail blocks).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kaliven::platform {

// The free bytes on the file system of the existing folder dosDirectory;
// nothing when the folder cannot be resolved or asked.
std::optional<uint64_t> FreeDiskSpace(std::string_view dosDirectory);

// Test hook: every FreeDiskSpace answers bytes (nullopt: the file system is
// asked again).
void SetFreeDiskSpaceForTesting(std::optional<uint64_t> bytes);

}  // namespace kaliven::platform

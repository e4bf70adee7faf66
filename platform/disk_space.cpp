/*
 * Answers free space from the test override if one is set, otherwise by resolving the DOS folder
 * and asking its host file system.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <atomic>

#include "platform/host_resolution.h"

namespace kaliven::platform {

namespace {

std::atomic<bool> overridden{false};
std::atomic<uint64_t> overrideBytes{0};

}  // namespace

std::optional<uint64_t> FreeDiskSpace(std::string_view dosDirectory) {
  if (overridden) return overrideBytes.load();
  HostResolution folder = ResolveDosPath(dosDirectory.empty() ? std::string_view(".") : dosDirectory);
  if (folder.error != 0 || !folder.exists) return std::nullopt;
  struct statvfs info{};
  if (statvfs(folder.hostPath.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

void SetFreeDiskSpaceForTesting(std::optional<uint64_t> bytes) {
  // The amount is stored before the flag, so a thread that sees the override switched on finds its
  // amount in place.
  overrideBytes = bytes.value_or(0);
  overridden = bytes.has_value();
}

}  // namespace kaliven::platform

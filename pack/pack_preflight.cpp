#include "pack/pack_preflight.h"

#include <algorithm>

#include "platform/disk_space.h"
#include "platform/files.h"

namespace kaliven {

namespace {

namespace dos = platform::dos;
using platform::Files;

constexpr uint16_t kAccessNotPossible = 10140;  // "Access not possible, undefined error"
constexpr uint16_t kFileWriteError = 10075;     // "File write error"

// The size of an existing regular file, or nothing.
std::optional<uint64_t> SizeOf(const std::string& file) {
  platform::Handle handle = platform::kNoHandle;
  if (Files().Open(file, platform::Access::Read, platform::Sharing::DenyNone, handle) != dos::kOk) return std::nullopt;
  uint64_t size = 0;
  const bool known = Files().Size(handle, size) == dos::kOk;
  Files().Close(handle);
  return known ? std::optional<uint64_t>(size) : std::nullopt;
}

// True when the file is there and this process may not open it for
// writing (its permissions, or the read-only attribute; a sharing conflict
// is extended error 32 and no permission problem).
bool ThereButNotWritable(const std::string& file) {
  platform::Handle handle = platform::kNoHandle;
  const uint16_t result = Files().Open(file, platform::Access::ReadWrite, platform::Sharing::DenyNone, handle);
  if (result == dos::kOk) {
    Files().Close(handle);
    return false;
  }
  return result == dos::kAccessDenied && Files().LastError().code == dos::kAccessDenied;
}

bool FolderWritable(const std::string& folder) {
  std::string probe;
  platform::Handle handle = platform::kNoHandle;
  if (Files().CreateUnique(folder, probe, handle) != dos::kOk) {
    return Files().LastError().code != dos::kAccessDenied;  // other failures are the store's to report
  }
  Files().Close(handle);
  Files().Delete(probe);
  return true;
}

}  // namespace

std::optional<PackRefusal> CheckBeforeRebuild(std::string_view baseName) {
  const std::string base(baseName);
  const std::string folder = base.find('\\') == std::string::npos ? std::string() : base.substr(0, base.rfind('\\') + 1);
  const std::optional<uint64_t> data = SizeOf(base + ".DAT");
  const std::optional<uint64_t> save = SizeOf(base + ".SAV");
  if (!data && !save) return std::nullopt;

  for (const char* extension : {".DAT", ".IX", ".DIA", ".SAV"}) {
    const std::string file = base + extension;
    if (ThereButNotWritable(file)) return PackRefusal{kAccessNotPossible, "No write permission for " + file};
  }
  if (!FolderWritable(folder)) {
    return PackRefusal{kAccessNotPossible, "No write permission in the start directory."};
  }
  // The records are copied into a new data file beside the old one, and the
  // index is built afresh: both need their room while the old data exists.
  const uint64_t needed = std::max(data.value_or(0), save.value_or(0)) + SizeOf(base + ".IX").value_or(0);
  if (std::optional<uint64_t> free = platform::FreeDiskSpace(folder.empty() ? "." : folder); free && *free < needed) {
    return PackRefusal{kFileWriteError, "Not enough free space: " + std::to_string(needed) + " bytes needed, " +
                                            std::to_string(*free) + " free."};
  }
  return std::nullopt;
}

}  // namespace kaliven

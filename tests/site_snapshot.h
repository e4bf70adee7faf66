// Every file and folder under a site folder, with contents, mode and
// modification time: two snapshots are equal when nothing was written,
// created, removed or changed there.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace kaliven::test {

struct SnapshotEntry {
  bool folder = false;
  std::string contents;
  mode_t mode = 0;
  long long modifiedNs = 0;
  bool operator==(const SnapshotEntry&) const = default;
};

using SiteSnapshot = std::map<std::string, SnapshotEntry>;

inline SiteSnapshot SnapshotOf(const std::string& root) {
  SiteSnapshot snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info{};
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    SnapshotEntry item;
    item.folder = S_ISDIR(info.st_mode);
    if (S_ISREG(info.st_mode)) item.contents = ReadFile(entry.path().string());
    item.mode = info.st_mode;
    item.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    snapshot[std::filesystem::relative(entry.path(), root).string()] = item;
  }
  return snapshot;
}

// The names that differ between two snapshots, for a failure message.
inline std::string SnapshotDifference(const SiteSnapshot& before, const SiteSnapshot& after) {
  std::string names;
  for (const auto& [name, entry] : before) {
    auto found = after.find(name);
    if (found == after.end()) {
      names += " -" + name;
    } else if (!(found->second == entry)) {
      names += " ~" + name;
    }
  }
  for (const auto& [name, entry] : after) {
    if (!before.contains(name)) names += " +" + name;
  }
  return names;
}

}  // namespace kaliven::test

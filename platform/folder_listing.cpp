#include "platform/folder_listing.h"

#include <dirent.h>
#include <time.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/dos_path.h"

namespace kaliven::platform {

namespace {

constexpr int64_t kSettledSeconds = 2;
constexpr std::size_t kMaxKeptFolders = 64;

struct FolderListing {
  FolderStamp stamp;
  std::unordered_map<std::string, std::string> byUpperName;  // first in byte order
};

std::mutex listingsMutex;
std::unordered_map<std::string, FolderListing> listings;

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameInUpperCase(std::string_view candidate, std::string_view wantedUpper) {
  if (candidate.size() != wantedUpper.size()) return false;
  for (std::size_t i = 0; i < candidate.size(); ++i) {
    if (AsciiUpper(candidate[i]) != wantedUpper[i]) return false;
  }
  return true;
}

// Reads the whole folder into listing; false when it cannot be read.
bool ReadFolder(const std::string& hostDirectory, FolderListing& listing) {
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    auto [it, added] = listing.byUpperName.emplace(DosUpper(candidate), std::string(candidate));
    if (!added && candidate < it->second) it->second = std::string(candidate);
  }
  closedir(dir);
  return true;
}

// One pass over the folder for one name, keeping nothing: the way to ask a
// folder that changes all the time (a busy start directory, /tmp).
std::optional<std::string> ScanFolder(const std::string& hostDirectory, std::string_view wantedUpper) {
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (SameInUpperCase(candidate, wantedUpper) && (!best || candidate < *best)) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

bool Settled(const struct stat& info) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - info.st_mtim.tv_sec >= kSettledSeconds;
}

}  // namespace

FolderStamp StampOf(const struct stat& info) {
  FolderStamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

EntryLookup LookUpEntry(const std::string& hostDirectory, std::string_view name, ListingUse use) {
  EntryLookup result;
  struct stat info{};
  if (lstat(Join(hostDirectory, name).c_str(), &info) == 0) {
    result.name = std::string(name);
    result.exact = true;
    return result;
  }
  if (stat(hostDirectory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    result.folderMissing = true;
    return result;
  }
  result.stamp = StampOf(info);
  const std::string wanted = DosUpper(name);
  if (use == ListingUse::Fresh) {
    result.name = ScanFolder(hostDirectory, wanted);
    return result;
  }
  std::lock_guard<std::mutex> lock(listingsMutex);
  auto kept = listings.find(hostDirectory);
  if (kept == listings.end() || !(kept->second.stamp == result.stamp)) {
    if (kept != listings.end()) listings.erase(kept);
    if (!Settled(info)) {
      result.name = ScanFolder(hostDirectory, wanted);
      return result;
    }
    FolderListing fresh;
    fresh.stamp = result.stamp;
    if (!ReadFolder(hostDirectory, fresh)) return result;
    if (listings.size() >= kMaxKeptFolders) listings.clear();
    kept = listings.emplace(hostDirectory, std::move(fresh)).first;
  }
  result.settled = true;
  auto found = kept->second.byUpperName.find(wanted);
  if (found != kept->second.byUpperName.end()) result.name = found->second;
  return result;
}

std::optional<std::string> FindEntry(const std::string& hostDirectory, std::string_view name) {
  return LookUpEntry(hostDirectory, name).name;
}

}  // namespace kaliven::platform

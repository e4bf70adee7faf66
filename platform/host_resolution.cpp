#include "platform/host_resolution.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>
#include <unordered_map>

#include "platform/dos_path.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace kaliven::platform {

namespace {

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

bool IsRelative(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.remove_prefix(2);
  return dosPath.empty() || (dosPath.front() != '\\' && dosPath.front() != '/');
}

// ---- Case-insensitive lookup and its listing cache ------------------------
//
// A DOS name rarely matches a Linux name exactly (DOS paths are upper case,
// Linux folders mostly lower case), so most lookups must read the whole
// folder. Every line an engine run logs resolves the start directory again,
// so the listings are kept: one per host folder, valid while the folder's
// device, inode and modification time are unchanged (creating, removing or
// renaming an entry changes the time). File systems stamp times coarsely,
// so a change made in the same moment as the listing could leave the time
// as it was: a listing taken less than kSettledSeconds after the folder's
// last change is used once and not kept.

constexpr int64_t kSettledSeconds = 2;
constexpr std::size_t kMaxCachedFolders = 64;

struct FolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::unordered_map<std::string, std::string> byUpperName;  // first in byte order
};

std::mutex listingsMutex;
std::unordered_map<std::string, FolderListing> listings;

bool SameStamp(const FolderListing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.modified.tv_sec == info.st_mtim.tv_sec && listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// Reads the folder into listing; false when it cannot be read.
bool ReadFolder(const std::string& hostDirectory, const struct stat& info, FolderListing& listing) {
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return false;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    auto [it, added] = listing.byUpperName.emplace(DosUpper(candidate), std::string(candidate));
    if (!added && candidate < it->second) it->second = std::string(candidate);
  }
  closedir(dir);
  return true;
}

bool Settled(const struct stat& info) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - info.st_mtim.tv_sec >= kSettledSeconds;
}

}  // namespace

std::optional<std::string> FindEntry(const std::string& hostDirectory, std::string_view name) {
  struct stat info{};
  if (lstat(Join(hostDirectory, name).c_str(), &info) == 0) return std::string(name);
  if (stat(hostDirectory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  const std::string wanted = DosUpper(name);
  std::lock_guard<std::mutex> lock(listingsMutex);
  auto cached = listings.find(hostDirectory);
  if (cached == listings.end() || !SameStamp(cached->second, info)) {
    FolderListing fresh;
    if (!ReadFolder(hostDirectory, info, fresh)) return std::nullopt;
    if (!Settled(info)) {
      if (cached != listings.end()) listings.erase(cached);
      auto found = fresh.byUpperName.find(wanted);
      if (found == fresh.byUpperName.end()) return std::nullopt;
      return found->second;
    }
    if (listings.size() >= kMaxCachedFolders && cached == listings.end()) listings.clear();
    cached = listings.insert_or_assign(hostDirectory, std::move(fresh)).first;
  }
  auto found = cached->second.byUpperName.find(wanted);
  if (found == cached->second.byUpperName.end()) return std::nullopt;
  return found->second;
}

HostResolution ResolveDosPath(std::string_view dosPath) {
  HostResolution result;
  std::optional<DosPath> currentDirectory = CurrentDosPath();
  if (!currentDirectory && IsRelative(dosPath)) {
    // The working directory has no DOS form: nothing relative can be found.
    result.error = dos::kPathNotFound;
    return result;
  }
  DosPath current = currentDirectory.value_or(DosPath{});
  DosPathError parseError = DosPathError::None;
  std::optional<DosPath> path = ParseDosPath(dosPath, current, &parseError);
  if (!path) {
    result.error = parseError == DosPathError::BadDrive ? dos::kInvalidDrive : dos::kPathNotFound;
    return result;
  }
  std::optional<std::string> root = CurrentDriveTable().HostRoot(path->drive);
  if (!root) {
    result.error = dos::kInvalidDrive;
    return result;
  }
  std::string host = *root;
  for (std::size_t i = 0; i < path->components.size(); ++i) {
    bool last = i + 1 == path->components.size();
    std::optional<std::string> entry = FindEntry(host, path->components[i]);
    if (!entry) {
      if (!last) {
        result.error = dos::kPathNotFound;
        return result;
      }
      result.hostPath = Join(host, path->components[i]);
      result.exists = false;
      return result;
    }
    host = Join(host, *entry);
    if (!last) {
      struct stat info{};
      if (stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        result.error = dos::kPathNotFound;
        return result;
      }
    }
  }
  result.hostPath = host;
  struct stat info{};
  result.exists = stat(host.c_str(), &info) == 0;
  return result;
}

std::optional<std::string> HostPathOf(std::string_view dosPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  if (resolution.error != 0) return std::nullopt;
  return resolution.hostPath;
}

bool DirectoryExists(std::string_view dosPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  struct stat info{};
  return resolution.error == 0 && stat(resolution.hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(std::string_view dosPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  struct stat info{};
  return resolution.error == 0 && stat(resolution.hostPath.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace kaliven::platform

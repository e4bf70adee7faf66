/*
 * Finds the host entry a DOS name stands for, reading the folder only when the exact name is not
 * there. LookUpEntry takes the folder's stamp first and then picks a source: a listing kept from
 * an earlier call with the same stamp, a new one if the folder has been quiet long enough, the
 * current unit's list of names, or a single scan. One mutex guards both maps and the unit depth,
 * and the unit functions just change that depth or empty the unit's map.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <time.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/dos_path.h"

namespace kaliven::platform {

namespace {

constexpr int64_t kSettledSeconds = 2;
constexpr std::size_t kMaxKeptFolders = 64;

struct FolderListing {
  FolderStamp stamp;
  std::unordered_map<std::string, std::string> byUpperName;  // first in byte order
};

constexpr std::size_t kMaxUnitFolders = 16;

std::mutex listingsMutex;
std::unordered_map<std::string, FolderListing> listings;
// A busy folder as read once in a unit of work: its names, searched in turn
// (cheaper to make than the kept map, and a busy folder is read again as
// soon as it changes).
struct UnitListing {
  FolderStamp stamp;
  std::vector<std::string> names;
};

int unitDepth = 0;
std::unordered_map<std::string, UnitListing> unitListings;

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds the candidate alone, so wantedUpper has to arrive in upper case: a wanted "readme" would
// match nothing, not even "readme".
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
    // emplace leaves an existing key alone, so a clash is settled here: of "readme" and "Readme"
    // the second wins, as 'R' (0x52) sorts before 'r' (0x72), whatever order readdir gives.
    if (!added && candidate < it->second) it->second = std::string(candidate);
  }
  closedir(dir);
  return true;
}

// Reads the names of a folder; false when it cannot be read.
bool ReadNames(const std::string& hostDirectory, std::vector<std::string>& names) {
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate != "." && candidate != "..") names.emplace_back(candidate);
  }
  closedir(dir);
  return true;
}

std::optional<std::string> FirstInUpperCase(const std::vector<std::string>& names, std::string_view wantedUpper) {
  const std::string* best = nullptr;
  for (const std::string& candidate : names) {
    if (SameInUpperCase(candidate, wantedUpper) && (best == nullptr || candidate < *best)) best = &candidate;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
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
  // A modification time ahead of the clock gives a negative difference and so counts as unsettled.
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
  // Taken before the folder is read: an entry added during the reading leaves the listing with the
  // older stamp, which the next lookup finds out of date. Stamping afterwards could tie old names
  // to the new stamp.
  result.stamp = StampOf(info);
  const std::string wanted = DosUpper(name);
  if (use == ListingUse::Fresh) {
    result.name = ScanFolder(hostDirectory, wanted);
    return result;
  }
  std::lock_guard<std::mutex> lock(listingsMutex);
  auto kept = listings.find(hostDirectory);
  if (kept == listings.end() || !(kept->second.stamp == result.stamp)) {
    // Removed even when the folder turns out too busy to keep; it also makes room for the emplace
    // below, which would not replace an existing entry.
    if (kept != listings.end()) listings.erase(kept);
    if (!Settled(info)) {
      if (unitDepth == 0) {
        result.name = ScanFolder(hostDirectory, wanted);
        return result;
      }
      auto inUnit = unitListings.find(hostDirectory);
      if (inUnit == unitListings.end() || !(inUnit->second.stamp == result.stamp)) {
        UnitListing fresh;
        fresh.stamp = result.stamp;
        if (!ReadNames(hostDirectory, fresh.names)) return result;
        // clear() invalidates inUnit, which the next line sets again; insert_or_assign is needed
        // there because an entry with an old stamp may still be present.
        if (unitListings.size() >= kMaxUnitFolders) unitListings.clear();
        inUnit = unitListings.insert_or_assign(hostDirectory, std::move(fresh)).first;
      }
      result.name = FirstInUpperCase(inUnit->second.names, wanted);
      return result;
    }
    FolderListing fresh;
    fresh.stamp = result.stamp;
    if (!ReadFolder(hostDirectory, fresh)) return result;
    if (listings.size() >= kMaxKeptFolders) listings.clear();
    kept = listings.emplace(hostDirectory, std::move(fresh)).first;
  }
  // Set for a name that was not found too, as its absence holds for the same stamp.
  result.settled = true;
  auto found = kept->second.byUpperName.find(wanted);
  if (found != kept->second.byUpperName.end()) result.name = found->second;
  return result;
}

std::optional<std::string> FindEntry(const std::string& hostDirectory, std::string_view name) {
  return LookUpEntry(hostDirectory, name).name;
}

void BeginUnitListings() {
  std::lock_guard<std::mutex> lock(listingsMutex);
  ++unitDepth;
}

void EndUnitListings() {
  std::lock_guard<std::mutex> lock(listingsMutex);
  // Only the outermost unit's end drops the names, so an inner unit can end without costing the
  // outer one a new read. Each call must pair with a BeginUnitListings.
  if (--unitDepth == 0) unitListings.clear();
}

void ForgetUnitListings() {
  std::lock_guard<std::mutex> lock(listingsMutex);
  // unitDepth stays as it is, so a running unit goes on and reads a busy folder again when next
  // asked.
  unitListings.clear();
}

}  // namespace kaliven::platform

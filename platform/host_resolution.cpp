#include "platform/host_resolution.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/folder_listing.h"

namespace kaliven::platform {

namespace {

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// ---- What a run and a unit of work remember --------------------------------

// A folder in which a component was found by case, and its stamp then.
struct StampCheck {
  std::string folder;
  FolderStamp stamp;
};

// A resolved host folder and the folders that vouch for it.
struct KnownFolder {
  std::string hostPath;
  std::vector<StampCheck> checks;
};

constexpr std::size_t kMaxRememberedFolders = 256;
constexpr std::size_t kMaxResolvedOnce = 16;

std::mutex memoryMutex;
int runDepth = 0;
std::optional<DosPath> runCurrentDirectory;  // the current directory of the run
std::unordered_map<std::string, KnownFolder> rememberedFolders;  // by drive and DOS folder, as given
int onceDepth = 0;
std::vector<std::pair<std::string, HostResolution>> resolvedOnce;
std::vector<StampCheck> checkedOnce;  // stamps found unchanged in this unit of work

// The drive and the first count components, as given: "C\SRV\BBS".
std::string FolderKey(const DosPath& path, std::size_t count) {
  std::string key(1, path.drive);
  for (std::size_t i = 0; i < count; ++i) {
    key += '\\';
    key += path.components[i];
  }
  return key;
}

void RememberFolder(const std::string& key, KnownFolder folder) {
  std::lock_guard<std::mutex> lock(memoryMutex);
  if (runDepth == 0) return;
  if (rememberedFolders.size() >= kMaxRememberedFolders) rememberedFolders.clear();
  rememberedFolders[key] = std::move(folder);
}

void ForgetFolder(const std::string& key) {
  std::lock_guard<std::mutex> lock(memoryMutex);
  rememberedFolders.erase(key);
}

bool CheckedInThisUnit(const StampCheck& check) {
  std::lock_guard<std::mutex> lock(memoryMutex);
  for (const StampCheck& done : checkedOnce) {
    if (done.folder == check.folder && done.stamp == check.stamp) return true;
  }
  return false;
}

void NoteChecked(const StampCheck& check) {
  std::lock_guard<std::mutex> lock(memoryMutex);
  if (onceDepth > 0) checkedOnce.push_back(check);
}

// The remembered folder of key, when every folder that vouches for it still
// has its stamp (each looked at once per unit of work).
std::optional<KnownFolder> RecallFolder(const std::string& key) {
  KnownFolder folder;
  {
    std::lock_guard<std::mutex> lock(memoryMutex);
    if (runDepth == 0) return std::nullopt;
    auto found = rememberedFolders.find(key);
    if (found == rememberedFolders.end()) return std::nullopt;
    folder = found->second;
  }
  for (const StampCheck& check : folder.checks) {
    if (CheckedInThisUnit(check)) continue;
    struct stat info{};
    if (stat(check.folder.c_str(), &info) != 0 || !(StampOf(info) == check.stamp)) {
      ForgetFolder(key);
      return std::nullopt;
    }
    NoteChecked(check);
  }
  return folder;
}

std::optional<DosPath> CurrentDirectoryForResolution() {
  {
    std::lock_guard<std::mutex> lock(memoryMutex);
    if (runDepth > 0) return runCurrentDirectory;
  }
  return CurrentDosPath();
}

// ---- The rule ----------------------------------------------------------------

enum class Way {
  Fast,          // the exact path first, remembered folders, kept listings
  FastNoRecall,  // the same without remembered folders (one just failed)
  FullRule,      // every folder read afresh, nothing tried first or remembered
};

bool HasDrive(std::string_view dosPath) { return dosPath.size() >= 2 && dosPath[1] == ':'; }

bool IsRelative(std::string_view dosPath) {
  if (HasDrive(dosPath)) dosPath.remove_prefix(2);
  return dosPath.empty() || (dosPath.front() != '\\' && dosPath.front() != '/');
}

// An absolute path with its drive letter needs no current directory (and
// no getcwd).
bool NeedsCurrentDirectory(std::string_view dosPath) { return !HasDrive(dosPath) || IsRelative(dosPath); }

// The last component in its host folder; entry says how it was found. False
// when the folder turned out not to be one.
bool ResolveLast(const std::string& folder, const std::string& name, Way way, HostResolution& result,
                 EntryLookup& entry) {
  const std::string asGiven = Join(folder, name);
  if (way != Way::FullRule && stat(asGiven.c_str(), &result.info) == 0) {
    result.hostPath = asGiven;
    result.exists = true;
    entry.name = name;
    entry.exact = true;
    return true;
  }
  entry = LookUpEntry(folder, name, way == Way::FullRule ? ListingUse::Fresh : ListingUse::Kept);
  if (entry.folderMissing) return false;
  result.hostPath = entry.name ? Join(folder, *entry.name) : asGiven;
  // An exact entry that stat cannot follow (a dangling link) exists as a
  // name only.
  result.exists = entry.name && stat(result.hostPath.c_str(), &result.info) == 0;
  return true;
}

// The components before the last one, walked by the rule from root.
// Nothing (and kPathNotFound) when one is missing or no folder.
std::optional<KnownFolder> WalkFolders(const std::string& root, const std::vector<std::string>& components, Way way,
                                       bool& trustworthy) {
  KnownFolder folder{root, {}};
  trustworthy = true;
  const ListingUse use = way == Way::FullRule ? ListingUse::Fresh : ListingUse::Kept;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    EntryLookup entry = LookUpEntry(folder.hostPath, components[i], use);
    if (!entry.name) return std::nullopt;
    std::string next = Join(folder.hostPath, *entry.name);
    struct stat info{};
    if (stat(next.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if (!entry.exact) {
      // A listing that was not settled cannot vouch for its answer later.
      trustworthy = trustworthy && entry.settled;
      folder.checks.push_back({folder.hostPath, entry.stamp});
    }
    folder.hostPath = std::move(next);
  }
  return folder;
}

HostResolution Resolve(std::string_view dosPath, Way way) {
  HostResolution result;
  DosPath current;
  if (NeedsCurrentDirectory(dosPath)) {
    std::optional<DosPath> currentDirectory =
        way == Way::FullRule ? CurrentDosPath() : CurrentDirectoryForResolution();
    if (!currentDirectory && IsRelative(dosPath)) {
      // The working directory has no DOS form: nothing relative can be found.
      result.error = dos::kPathNotFound;
      return result;
    }
    current = currentDirectory.value_or(DosPath{});
  }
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
  const std::vector<std::string>& components = path->components;
  const std::size_t count = components.size();
  if (count == 0) {
    result.hostPath = *root;
    result.exists = stat(root->c_str(), &result.info) == 0;
    return result;
  }
  const bool remembering = way != Way::FullRule;

  // A folder asked for itself (the destination folder's check, say).
  if (way == Way::Fast) {
    if (std::optional<KnownFolder> whole = RecallFolder(FolderKey(*path, count))) {
      if (stat(whole->hostPath.c_str(), &result.info) == 0 && S_ISDIR(result.info.st_mode)) {
        result.hostPath = whole->hostPath;
        result.exists = true;
        return result;
      }
      ForgetFolder(FolderKey(*path, count));
    }
  }

  // The host folder of the last component.
  std::optional<KnownFolder> folder;
  bool trustworthy = true;
  bool recalled = false;
  if (count == 1) {
    folder = KnownFolder{*root, {}};
  } else if (remembering) {
    if (way == Way::Fast) {
      folder = RecallFolder(FolderKey(*path, count - 1));
      recalled = folder.has_value();
    }
    if (!folder) {
      // The exact host path: where it exists, every component matched
      // exactly, which is what the rule takes.
      std::string exact = *root;
      for (const std::string& component : components) exact = Join(exact, component);
      if (stat(exact.c_str(), &result.info) == 0) {
        result.hostPath = exact;
        result.exists = true;
        RememberFolder(FolderKey(*path, count - 1), KnownFolder{exact.substr(0, exact.rfind('/')), {}});
        if (S_ISDIR(result.info.st_mode)) RememberFolder(FolderKey(*path, count), KnownFolder{exact, {}});
        return result;
      }
    }
  }
  if (!folder) {
    folder = WalkFolders(*root, components, way, trustworthy);
    if (!folder) {
      result.error = dos::kPathNotFound;
      return result;
    }
    if (remembering && trustworthy) RememberFolder(FolderKey(*path, count - 1), *folder);
  }

  EntryLookup last;
  if (!ResolveLast(folder->hostPath, components.back(), way, result, last)) {
    if (recalled) {
      // A remembered folder is gone: the path resolves again from the root.
      ForgetFolder(FolderKey(*path, count - 1));
      return Resolve(dosPath, Way::FastNoRecall);
    }
    result.hostPath = Join(folder->hostPath, components.back());
    result.exists = false;
    return result;
  }
  if (remembering && trustworthy && result.exists && S_ISDIR(result.info.st_mode) && (last.exact || last.settled)) {
    KnownFolder itself{result.hostPath, folder->checks};
    if (!last.exact) itself.checks.push_back({folder->hostPath, last.stamp});
    RememberFolder(FolderKey(*path, count), std::move(itself));
  }
  return result;
}

}  // namespace

HostResolution ResolveDosPath(std::string_view dosPath) {
  {
    std::lock_guard<std::mutex> lock(memoryMutex);
    if (onceDepth > 0) {
      for (const auto& [asked, answer] : resolvedOnce) {
        if (asked == dosPath) return answer;
      }
    }
  }
  HostResolution result = Resolve(dosPath, Way::Fast);
  std::lock_guard<std::mutex> lock(memoryMutex);
  if (onceDepth > 0) {
    if (resolvedOnce.size() >= kMaxResolvedOnce) resolvedOnce.clear();
    resolvedOnce.emplace_back(std::string(dosPath), result);
  }
  return result;
}

HostResolution ResolveDosPathByFullRule(std::string_view dosPath) { return Resolve(dosPath, Way::FullRule); }

PathMemoryForRun::PathMemoryForRun() {
  std::optional<DosPath> current = CurrentDosPath();
  std::lock_guard<std::mutex> lock(memoryMutex);
  if (runDepth++ == 0) runCurrentDirectory = std::move(current);
}

PathMemoryForRun::~PathMemoryForRun() {
  std::lock_guard<std::mutex> lock(memoryMutex);
  if (--runDepth == 0) {
    runCurrentDirectory.reset();
    rememberedFolders.clear();
  }
}

ResolveEachPathOnce::ResolveEachPathOnce() {
  BeginUnitListings();
  std::lock_guard<std::mutex> lock(memoryMutex);
  ++onceDepth;
}

ResolveEachPathOnce::~ResolveEachPathOnce() {
  EndUnitListings();
  std::lock_guard<std::mutex> lock(memoryMutex);
  if (--onceDepth == 0) {
    resolvedOnce.clear();
    checkedOnce.clear();
  }
}

void ForgetResolvedPaths() {
  ForgetUnitListings();
  std::lock_guard<std::mutex> lock(memoryMutex);
  resolvedOnce.clear();
  checkedOnce.clear();
}

std::optional<std::string> HostPathOf(std::string_view dosPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  if (resolution.error != 0) return std::nullopt;
  return resolution.hostPath;
}

bool DirectoryExists(std::string_view dosPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  return resolution.error == 0 && resolution.exists && S_ISDIR(resolution.info.st_mode);
}

bool FileExists(std::string_view dosPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  return resolution.error == 0 && resolution.exists && !S_ISDIR(resolution.info.st_mode);
}

}  // namespace kaliven::platform

#include "platform/host_resolution.h"

#include <dirent.h>
#include <sys/stat.h>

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

}  // namespace

std::optional<std::string> FindEntry(const std::string& hostDirectory, std::string_view name) {
  struct stat info{};
  if (lstat(Join(hostDirectory, name).c_str(), &info) == 0) return std::string(name);
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::string wanted = DosUpper(name);
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (DosUpper(candidate) == wanted && (!best || candidate < *best)) best = std::string(candidate);
  }
  closedir(dir);
  return best;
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

/*
 * Turns a host folder into a sorted DOS listing, and tells which folders are the kernel's and
 * which drives can be read. ListDirectory first settles on one host name for each upper-case name,
 * then looks up the chosen names and fills the entries. The map between the two steps is keyed by
 * DOS name, which removes duplicates and gives the order.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/host_resolution.h"

namespace kaliven::platform {

namespace {

// Splits at the last dot, which belongs to neither part: "A.B.ANS" gives "A.B" and "ANS".
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool MatchesPart(std::string_view part, std::string_view pattern) {
  std::size_t i = 0;
  for (char p : pattern) {
    // Whatever follows the star in this part of the pattern is ignored, so "A*B" also matches
    // "AC".
    if (p == '*') return true;
    if (p == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || DosUpper(std::string(1, part[i])) != DosUpper(std::string(1, p))) return false;
    ++i;
  }
  // Characters left over in the name mean no match: "AB" does not fit the pattern "A".
  return i == part.size();
}

// The resolved form of hostPath (symbolic links followed), or hostPath
// itself when it cannot be resolved.
std::string ResolvedHostPath(const std::string& hostPath) {
  char resolved[PATH_MAX];
  if (realpath(hostPath.c_str(), resolved) == nullptr) return hostPath;
  return resolved;
}

LocalDateTime LocalTimeOf(time_t when) {
  tm local{};
  localtime_r(&when, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
}

}  // namespace

// A pattern without a dot has an empty extension and fits only names whose extension is empty: "*"
// matches README but not A.ANS.
bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  auto [namePart, extension] = SplitName(name);
  auto [patternName, patternExtension] = SplitName(pattern);
  if (pattern.find('.') == std::string_view::npos) patternExtension = "";
  return MatchesPart(namePart, patternName) && MatchesPart(extension, patternExtension);
}

uint16_t ListDirectory(std::string_view dosDirectory, std::vector<DirectoryEntry>& entries, std::string_view pattern) {
  entries.clear();
  HostResolution resolution = ResolveDosPath(dosDirectory);
  if (resolution.error != 0) return resolution.error;
  DIR* dir = opendir(resolution.hostPath.c_str());
  if (dir == nullptr) {
    // A folder that vanished since it was resolved is "path not found" for
    // DOS; one the process may not read is "access denied".
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return dos::kPathNotFound;
    return ExtendedErrorFromErrno(error).code;
  }
  // The candidates by DOS name: the exact upper-case name wins, else the
  // first host name in byte order (as the resolver chooses).
  std::map<std::string, std::string> chosen;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !IsValidComponent(name)) continue;
    std::string upper = DosUpper(name);
    auto it = chosen.find(upper);
    if (it == chosen.end()) {
      chosen.emplace(upper, name);
    } else if (it->second != upper && (name == upper || name < it->second)) {
      // The outcome does not depend on the order in which readdir delivers names. Once README is
      // chosen nothing replaces it; with only "readme" and "Readme", the latter wins because "R"
      // sorts before "r".
      it->second = name;
    }
  }
  closedir(dir);

  std::string base = resolution.hostPath;
  // The root folder already ends in a slash, so one is added only where it is missing.
  if (base.back() != '/') base += '/';
  // Resolved once for the whole folder, so that subfolders that are not links need no realpath
  // call of their own.
  std::string resolvedBase = ResolvedHostPath(resolution.hostPath);
  if (resolvedBase.back() != '/') resolvedBase += '/';
  for (const auto& [dosName, hostName] : chosen) {
    const std::string hostPath = base + hostName;
    struct stat info{};
    if (stat(hostPath.c_str(), &info) != 0) continue;  // a dangling link
    DirectoryEntry entry;
    entry.dosName = dosName;
    entry.hostName = hostName;
    entry.modified = LocalTimeOf(info.st_mtime);
    if (S_ISDIR(info.st_mode)) {
      entry.attributes = kAttrDirectory;
      // Only a link can lead out of the resolved folder; one lstat tells.
      struct stat link{};
      const bool isLink = lstat(hostPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
      entry.kernelFolder = IsKernelFolder(isLink ? ResolvedHostPath(hostPath) : resolvedBase + hostName);
    } else {
      if (!IsRecordName(hostName) || !MatchesDosPattern(dosName, pattern)) continue;
      // stat has followed any link, so this is the target's type; a pipe, socket or device gets
      // the system attribute.
      entry.attributes = S_ISREG(info.st_mode) ? kAttrArchive : kAttrSystem;
      if (access(hostPath.c_str(), R_OK) != 0) entry.attributes |= kAttrSystem;
      entry.size = static_cast<uint64_t>(info.st_size);
    }
    // Looks at the owner's write bit alone, whoever runs the process.
    if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
    if (hostName.front() == '.') entry.attributes |= kAttrHidden;
    entries.push_back(std::move(entry));
  }
  return dos::kOk;
}

bool IsKernelFolder(std::string_view hostPath) {
  for (std::string_view folder : {"/proc", "/sys", "/dev"}) {
    // The prefix must end at a slash or at the end of the path: "/dev/pts" counts, "/devel" does
    // not.
    if (hostPath.starts_with(folder) && (hostPath.size() == folder.size() || hostPath[folder.size()] == '/')) {
      return true;
    }
  }
  return false;
}

bool DriveReady(char letter) {
  std::optional<std::string> root = CurrentDriveTable().HostRoot(letter);
  // Read permission allows listing the folder's names, search permission reaching the files in it;
  // both are required.
  return root && access(root->c_str(), R_OK | X_OK) == 0;
}

}  // namespace kaliven::platform

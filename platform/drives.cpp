/*
 * Maps drive letters to host directories and turns host paths back into DOS paths. The table comes
 * from the DRIVE lines of KALIVEN.CFG in the working directory, or is set by a caller, and is kept
 * as one installed copy behind a mutex. Readers get their own copy through CurrentDriveTable,
 * which loads the file on first use. The conversions at the end normalise a host path, find its
 * drive in that copy and check each remaining component.
 */
#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace kaliven::platform {

// ---------------------------------------------------------------------------
// Host path helpers.
// ---------------------------------------------------------------------------

std::string HostWorkingDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "";
  return buffer.data();
}

// Works on the text alone and follows no links: /srv/./bbs/../data/ becomes /srv/data. The result
// is absolute and has no trailing slash except for the root, which the prefix test in Below relies
// on.
std::string NormalHostPath(std::string_view hostPath) {
  std::string joined;
  if (hostPath.empty() || hostPath.front() != '/') {
    joined = HostWorkingDirectory();
    joined += '/';
  }
  joined += hostPath;
  // These are views into joined, which must stay unchanged until the result is built.
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (std::string_view part : parts) {
    normal += '/';
    normal += part;
  }
  return normal.empty() ? "/" : normal;
}

namespace {

// The part of path below root, or nothing when root is not a prefix at a
// component boundary. "" when path is root itself.
std::optional<std::string> Below(std::string_view root, std::string_view path) {
  // The root ends in its own slash, so the boundary test further down would look one character too
  // far. The path must not be empty here.
  if (root == "/") return std::string(path.substr(1));
  if (path.size() < root.size() || path.substr(0, root.size()) != root) return std::nullopt;
  if (path.size() == root.size()) return std::string();
  // Keeps /srvdata from counting as a folder below /srv.
  if (path[root.size()] != '/') return std::nullopt;
  return std::string(path.substr(root.size() + 1));
}

// Resolves links where it can. A directory that does not exist yet is kept as written, so it can
// still be mapped. The buffer realpath returns belongs to the caller and is freed here.
std::string RealPathOr(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  free(real);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The drive table.
// ---------------------------------------------------------------------------

DriveTable::DriveTable() { Map('C', "/"); }

// The constructor maps C: to the host's root, so an empty table has to take that away again.
DriveTable DriveTable::Empty() {
  DriveTable table;
  table.Unmap('C');
  return table;
}

bool DriveTable::Map(char letter, std::string_view hostDirectory) {
  char upper = DosUpper(std::string(1, letter))[0];
  // A refused mapping leaves the letter as it was; an accepted one replaces what the letter had.
  if (upper < 'A' || upper > 'Z' || hostDirectory.empty() || hostDirectory.front() != '/') return false;
  std::string root = NormalHostPath(hostDirectory);
  // Both forms are kept because getcwd reports a path with its links resolved, which would not
  // match a root that was written through a link. The real form is taken once, at mapping time.
  entries_[upper - 'A'] = Entry{root, RealPathOr(root)};
  return true;
}

void DriveTable::Unmap(char letter) {
  char upper = DosUpper(std::string(1, letter))[0];
  if (upper >= 'A' && upper <= 'Z') entries_[upper - 'A'].reset();
}

std::optional<std::string> DriveTable::HostRoot(char letter) const {
  char upper = DosUpper(std::string(1, letter))[0];
  if (upper < 'A' || upper > 'Z' || !entries_[upper - 'A']) return std::nullopt;
  return entries_[upper - 'A']->root;
}

// With C: on / and D: on /srv/bbs, the path /srv/bbs/display lies below both; D: wins with 8
// characters against 1 and the rest is "display". The path has to be absolute and normal already.
std::optional<std::pair<char, std::string>> DriveTable::DriveOfHostPath(std::string_view hostPath) const {
  std::optional<std::pair<char, std::string>> best;
  std::size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    if (!entries_[i]) continue;
    for (const std::string& root : {entries_[i]->root, entries_[i]->realRoot}) {
      std::optional<std::string> rest = Below(root, hostPath);
      // Longest prefix wins; on a tie the first letter in alphabetical order.
      if (rest && (!best || root.size() > bestLength)) {
        best = std::make_pair(static_cast<char>('A' + i), *rest);
        bestLength = root.size();
      }
    }
  }
  return best;
}

// Starts from the default table, so C: stays on / unless a line maps it elsewhere. Lines that are
// no usable DRIVE line are passed over silently, and a later line for the same letter wins.
DriveTable DriveTableFromConfig(std::string_view configText) {
  DriveTable table;
  std::size_t start = 0;
  while (start < configText.size()) {
    // Either character ends a line, so a CR LF pair merely yields an extra empty line.
    std::size_t end = configText.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = configText.size();
    std::string_view line = configText.substr(start, end - start);
    start = end + 1;

    auto skipBlanks = [&line]() {
      while (!line.empty() && static_cast<unsigned char>(line.front()) <= 0x20) line.remove_prefix(1);
    };
    skipBlanks();
    // The word must be followed by a space; a tab does not separate it.
    std::size_t wordEnd = line.find(' ');
    if (wordEnd == std::string_view::npos || DosUpper(line.substr(0, wordEnd)) != "DRIVE") continue;
    line.remove_prefix(wordEnd);
    skipBlanks();
    // DRIVE DD: /srv stops here, since the second character is not a colon.
    if (line.size() < 2 || line[1] != ':') continue;
    char letter = line[0];
    line.remove_prefix(2);
    if (!line.empty() && line.front() != ' ') continue;  // "DRIVE DD: ..." is no drive
    skipBlanks();
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) line.remove_suffix(1);
    // The directory is the whole rest of the line, so it may contain blanks. Map refuses an empty
    // or relative one.
    table.Map(letter, line);
  }
  return table;
}

// ---------------------------------------------------------------------------
// The installed table.
// ---------------------------------------------------------------------------

namespace {

// Guards installedTable. It is not held while the configuration file is read.
std::mutex tableMutex;
std::optional<DriveTable> installedTable;
constexpr std::size_t kMaxConfigBytes = 1 << 20;  // far beyond any configuration

DriveTable LoadFromWorkingDirectory() {
  // KALIVEN.CFG in any case, as the resolver would find it.
  std::string name;
  if (DIR* dir = opendir(".")) {
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
      if (DosUpper(entry->d_name) == "KALIVEN.CFG") matches.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& match : matches) {
      // The exact upper-case spelling wins over the others.
      if (match == "KALIVEN.CFG") name = match;
    }
    // Otherwise the smallest name in byte order is taken, because readdir promises no order and
    // the choice must not vary.
    if (name.empty() && !matches.empty()) name = *std::min_element(matches.begin(), matches.end());
  }
  if (name.empty()) return DriveTable();
  // Only a regular file counts, opened so that a FIFO of that name cannot
  // block the start-up (the site configuration reader refuses it as well).
  std::string text;
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DriveTable();
  struct stat info{};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    ssize_t got;
    // The limit is tested before each read, so the text can pass it by less than one buffer. A
    // read error ends the loop like the end of the file, and what was read so far is used.
    while (text.size() < kMaxConfigBytes && (got = read(fd, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  // If the name was no regular file the text is still empty, which gives the default table.
  return DriveTableFromConfig(text);
}

}  // namespace

// Reads the file again even if a table is installed, and replaces it. A mere change of the working
// directory does not do that.
void LoadDriveTableFromWorkingDirectory() {
  DriveTable table = LoadFromWorkingDirectory();
  std::lock_guard<std::mutex> lock(tableMutex);
  installedTable = table;
}

void SetDriveTable(const DriveTable& table) {
  std::lock_guard<std::mutex> lock(tableMutex);
  installedTable = table;
}

// Returns a copy, so a caller can go on using it without the lock while another thread installs a
// new table.
DriveTable CurrentDriveTable() {
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (installedTable) return *installedTable;
  }
  DriveTable table = LoadFromWorkingDirectory();
  std::lock_guard<std::mutex> lock(tableMutex);
  // The lock was released during loading. If another thread installed a table meanwhile, that one
  // stands and the one loaded here is dropped.
  if (!installedTable) installedTable = table;
  return *installedTable;
}

bool IsDrive(char letter) { return CurrentDriveTable().IsMapped(letter); }

// ---------------------------------------------------------------------------
// DOS forms of host paths.
// ---------------------------------------------------------------------------

std::optional<DosPath> DosPathOfHostAsIs(std::string_view hostPath) {
  std::string normal = NormalHostPath(hostPath);
  std::optional<std::pair<char, std::string>> place = CurrentDriveTable().DriveOfHostPath(normal);
  if (!place) return std::nullopt;
  DosPath path;
  path.drive = place->first;
  std::string_view rest = place->second;
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view component = rest.substr(start, end - start);
    // One component with a blank, such as in /srv/my files/x, leaves the whole path without a DOS
    // form.
    if (!IsValidComponent(component)) return std::nullopt;
    path.components.emplace_back(component);
    start = end + 1;
  }
  return path;
}

// The upper-case text no longer tells the host spelling; DosPathOfHostAsIs keeps it.
std::optional<std::string> DosPathOfHost(std::string_view hostPath) {
  std::optional<DosPath> path = DosPathOfHostAsIs(hostPath);
  if (!path) return std::nullopt;
  return DosUpper(path->ToString());
}

// Empty both when the working directory cannot be read and when it has no DOS form.
std::string CurrentDosDirectory() {
  std::string cwd = HostWorkingDirectory();
  if (cwd.empty()) return "";
  return DosPathOfHost(cwd).value_or("");
}

bool CurrentDosDirectoryFits() {
  std::string current = CurrentDosDirectory();
  // The limit has to be tested here, because a path converted from the host does not pass through
  // ParseDosPath and may be longer.
  return !current.empty() && current.size() <= kMaxDosPathLength;
}

std::optional<DosPath> CurrentDosPath() {
  std::string cwd = HostWorkingDirectory();
  if (cwd.empty()) return std::nullopt;
  return DosPathOfHostAsIs(cwd);
}

}  // namespace kaliven::platform

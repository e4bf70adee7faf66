/*
 * Looks for a data file in up to three folders, in a fixed order, and returns the first path that
 * is a regular file. FindInstalledDataFile supplies the real folders to FindDataFileIn, which does
 * the search.
 */
#include "common/installed_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#ifndef KALIVEN_DATA_DIR
#error "KALIVEN_DATA_DIR comes from the install rules in CMakeLists.txt"
#endif

namespace kaliven {

namespace {

bool IsRegularFile(const std::string& hostPath) {
  struct stat info{};
  // stat follows symbolic links, so a link to a regular file counts.
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Joined(const std::string& folder, std::string_view name) {
  // The folder must not be empty, since back() needs a character; FindDataFileIn leaves empty
  // folders out.
  return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

}  // namespace

std::string InstalledDataDirectory() { return KALIVEN_DATA_DIR; }

std::string ProgramDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  // readlink adds no terminating zero, so the length sets the end.
  const std::string program(buffer.data(), static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : program.substr(0, slash);
}

std::optional<std::string> FindDataFileIn(std::string_view name, const std::string& programDirectory,
                                          const std::string& installedDirectory) {
  std::vector<std::string> folders;
  if (!programDirectory.empty()) {
    folders.push_back(programDirectory);
    folders.push_back(Joined(programDirectory, "../share/kaliven"));
  }
  if (!installedDirectory.empty()) folders.push_back(installedDirectory);
  for (const std::string& folder : folders) {
    // Resolves ".." in the text alone: "/opt/bin/../share/kaliven/X" becomes
    // "/opt/share/kaliven/X".
    std::string candidate = std::filesystem::path(Joined(folder, name)).lexically_normal().string();
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> FindInstalledDataFile(std::string_view name) {
  return FindDataFileIn(name, ProgramDirectory(), InstalledDataDirectory());
}

}  // namespace kaliven

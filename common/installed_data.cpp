#include "common/installed_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#ifndef KALIVEN_DATA_DIR
#error "KALIVEN_DATA_DIR comes from the install rules in CMakeLists.txt"
#endif

namespace kaliven {

namespace {

bool IsRegularFile(const std::string& hostPath) {
  struct stat info{};
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string InstalledDataDirectory() { return KALIVEN_DATA_DIR; }

std::string ProgramDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  const std::string program(buffer.data(), static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : program.substr(0, slash);
}

std::optional<std::string> FindInstalledDataFile(std::string_view name) {
  for (const std::string& folder : {ProgramDirectory(), InstalledDataDirectory()}) {
    if (folder.empty()) continue;
    std::string candidate = folder + (folder.back() == '/' ? "" : "/") + std::string(name);
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace kaliven

// The work folder of a store fuzz target: fileblock FUZZ in a folder of its
// own under /tmp (one per process), removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/drives.h"

namespace kaliven::fuzz {

inline std::string& Folder() {
  static std::string folder;
  return folder;
}
inline std::string& DosFolder() {
  static std::string dosFolder;
  return dosFolder;
}

// Makes the folder /tmp/kaliven-fuzz-<name>-<pid> and its DOS form.
inline void MakeFolder(const std::string& name) {
  Folder() = "/tmp/kaliven-fuzz-" + name + "-" + std::to_string(getpid());
  std::filesystem::create_directories(Folder());
  DosFolder() = platform::DosPathOfHost(Folder()).value_or("");
  if (DosFolder().empty()) std::abort();
  std::atexit([] { std::filesystem::remove_all(Folder()); });
}

inline std::string HostFile(const char* extension) { return Folder() + "/FUZZ." + extension; }
inline std::string BaseName() { return DosFolder() + "\\FUZZ"; }

inline void WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kaliven::fuzz

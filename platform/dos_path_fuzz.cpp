// Fuzz target: the DOS path parser and the drive table's DRIVE lines.
//
//   offset size  meaning
//        0    1  the current directory: bits 0-1 choose C:\, C:\BBS\DISPLAY,
//                D:\SCREENS or a path of 79 characters
//        1  ...  the text parsed
//
// A parsed path is absolute, its components are valid names, its text holds
// at most 79 characters and parses again to the same path from any current
// directory. DriveTableFromConfig on the same text maps only letters A..Z
// to absolute host directories.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/drives.h"

namespace {

using namespace kaliven::platform;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "dos_path_fuzz: %s\n", what);
  std::abort();
}

DosPath Current(uint8_t choice) {
  DosPath path;
  switch (choice & 3) {
    case 1: path.components = {"BBS", "DISPLAY"}; break;
    case 2: path.drive = 'D'; path.components = {"SCREENS"}; break;
    case 3: path.components = {std::string(36, 'A'), std::string(39, 'B')}; break;
    default: break;
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const DosPath current = Current(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  DosPathError error = DosPathError::None;
  const std::optional<DosPath> path = ParseDosPath(text, current, &error);
  if (path) {
    Check(error == DosPathError::None, "a parsed path with an error");
    Check(path->drive >= 'A' && path->drive <= 'Z', "a drive outside A..Z");
    for (const std::string& component : path->components) {
      Check(IsValidComponent(component) && component != "." && component != "..", "an invalid component");
    }
    const std::string again = path->ToString();
    Check(again.size() <= kMaxDosPathLength, "a path longer than 79 characters");
    for (uint8_t choice = 0; choice < 4; ++choice) {
      const std::optional<DosPath> reparsed = ParseDosPath(again, Current(choice));
      Check(reparsed && *reparsed == *path, "a path that does not parse to itself");
    }
  } else {
    Check(error != DosPathError::None, "a refusal without a reason");
  }
  if (IsRecordName(text)) Check(text.size() <= kMaxRecordNameLength && IsValidComponent(text), "a bad record name");
  Check(DosUpper(text).size() == text.size(), "upper case changed the length");

  const DriveTable table = DriveTableFromConfig(text);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::optional<std::string> root = table.HostRoot(letter);
    if (root) Check(!root->empty() && root->front() == '/', "a drive on a relative host directory");
    table.DriveOfHostPath(std::string("/") + std::string(text.substr(0, 200)));
  }
  return 0;
}

/*
 * Takes a base name apart at its semicolons and builds file names from the parts, working on text
 * alone without looking at the disk.
 */
#include "store/file_names.h"

namespace kaliven::store {

BaseNameParts SplitBaseName(std::string_view baseName) {
  std::string compact;
  compact.reserve(baseName.size());
  for (char c : baseName) {
    if (c != ' ') compact.push_back(c);
  }
  BaseNameParts parts;
  const size_t first = compact.find(';');
  if (first == std::string::npos) {
    parts.data = parts.index = parts.save = compact;
    return parts;
  }
  parts.data = compact.substr(0, first);
  const size_t second = compact.find(';', first + 1);
  if (second == std::string::npos) {
    parts.index = compact.substr(first + 1);
    parts.save = parts.data;
    return parts;
  }
  parts.index = compact.substr(first + 1, second - first - 1);
  const size_t third = compact.find(';', second + 1);
  parts.save = compact.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
  // An empty third part counts as missing: "A;B;" saves under "A".
  if (parts.save.empty()) parts.save = parts.data;
  return parts;
}

std::string FileNameWithExtension(std::string_view part, std::string_view extension) {
  std::string name(part);
  const size_t dot = name.rfind('.');
  const size_t separator = name.find_last_of("\\/");
  // In "C:\A.B\C" the last dot comes before the last separator, so nothing is cut and "DAT" gives
  // "C:\A.B\C.DAT". A "/" counts as a separator too.
  if (dot != std::string::npos && (separator == std::string::npos || separator < dot)) name.resize(dot);
  name += '.';
  name += extension;
  return name;
}

}  // namespace kaliven::store

/*
 * Parses and checks DOS path text by characters alone. ParseDosPath picks the drive, decides
 * whether to start from the current directory or the root, then applies the components one by one
 * to a growing list. The length is judged last, on the text ToString builds.
 */
#include "platform/dos_path.h"

namespace kaliven::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Independent of the locale, so names compare alike on every host.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::string_view NameExtension(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1, 3);
}

std::string DosPath::ToString() const {
  std::string text;
  text += drive;
  text += ":\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) text += '\\';
    text += components[i];
  }
  return text;
}

bool IsValidComponent(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Where char is signed, bytes above 127 are negative and would count as control characters
    // without this cast.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool IsRecordName(std::string_view name) {
  if (!IsValidComponent(name) || name.size() > kMaxRecordNameLength) return false;
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() <= 8;
  if (name.find('.', dot + 1) != std::string_view::npos) return false;
  // ABCDEFGH.ABC has its dot at 8 and 12 - 8 - 1 = 3 characters after it, so it just fits. A name
  // may end in its dot, but not begin with one.
  return dot >= 1 && dot <= 8 && name.size() - dot - 1 <= 3;
}

std::optional<DosPath> ParseDosPath(std::string_view text, const DosPath& current, DosPathError* error) {
  auto fail = [error](DosPathError why) -> std::optional<DosPath> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (error) *error = DosPathError::None;
  if (text.empty()) return fail(DosPathError::Empty);

  DosPath path;
  std::string_view rest = text;
  std::size_t colon = text.find(':');
  // Only the first colon is taken as the drive's. CC:\X has it at 2 and is a bad drive; in C:\A:B
  // the second colon is left for the component check, which reports a bad name.
  if (colon != std::string_view::npos) {
    char letter = AsciiUpper(text[0]);
    if (colon != 1 || letter < 'A' || letter > 'Z') return fail(DosPathError::BadDrive);
    path.drive = letter;
    rest = text.substr(2);
  } else {
    path.drive = current.drive;
  }
  if (rest.empty() || !IsSeparator(rest.front())) {
    // Relative: starts at the drive's current directory.
    if (path.drive == current.drive) path.components = current.components;
  }

  std::size_t start = 0;
  // A trailing separator leaves one last empty component, which is skipped like a doubled one.
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(start, end - start);
    if (component.empty() || component == ".") {
      // Doubled separators and "." change nothing.
    } else if (component == "..") {
      if (!path.components.empty()) path.components.pop_back();
    } else if (!IsValidComponent(component)) {
      return fail(DosPathError::BadName);
    } else {
      path.components.emplace_back(component);
    }
    start = end + 1;
  }
  // Measured after the dots are applied, so a long text that shrinks to 79 characters or fewer is
  // accepted.
  if (path.ToString().size() > kMaxDosPathLength) return fail(DosPathError::TooLong);
  return path;
}

}  // namespace kaliven::platform

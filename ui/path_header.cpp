/*
 * Fits folder paths and the notices about them into a fixed number of characters. FolderErrorText
 * measures its fixed words first and gives ShortenPath what is left.
 */
#include "ui/path_header.h"

#include <algorithm>

namespace kaliven::ui {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::size_t kDriveLength = 2;  // "C:"

std::string ReasonText(uint16_t error) {
  switch (error) {
    case 2:
    case 3:
      return "path not found";
    case 5:
      return "access denied";
    case 15:
      return "invalid drive";
    case 21:
      return "drive not ready";
    default:
      return "DOS error " + std::to_string(error);
  }
}

}  // namespace

std::string ShortenPath(std::string_view path, int maxLength) {
  if (maxLength <= 0) return {};
  const auto room = static_cast<std::size_t>(maxLength);
  if (path.size() <= room) return std::string(path);
  // This also keeps the unsigned subtraction below from wrapping: from 6 up, tail is at least 1.
  if (room < kDriveLength + kEllipsis.size() + 1) return std::string(path.substr(path.size() - room));
  const std::size_t tail = room - kDriveLength - kEllipsis.size();
  std::string shortened(path.substr(0, kDriveLength));
  shortened += kEllipsis;
  shortened += path.substr(path.size() - tail);
  return shortened;
}

std::string FolderErrorText(std::string_view dosFolder, uint16_t error, int maxLength) {
  const std::string prefix = "Cannot read ";
  const std::string reason = ": " + ReasonText(error);
  // With 60 and "access denied" this is 60 - (12 + 15) = 33 for the folder.
  const int room = maxLength - static_cast<int>(prefix.size() + reason.size());
  std::string text = prefix + ShortenPath(dosFolder, std::max(room, 0)) + reason;
  // Reached when the fixed words alone exceed maxLength: the folder is already empty, and the
  // reason loses its end.
  if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<std::size_t>(std::max(maxLength, 0)));
  return text;
}

}  // namespace kaliven::ui

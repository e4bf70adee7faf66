// Paths shown in little room: the directory list's frame header and the
// notices about folders that cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaliven::ui {

// path as it fits maxLength characters. A path that fits is returned as it
// stands. A longer one keeps its first two characters (the drive and its
// colon), then "..." and as many of its last characters as fill maxLength:
// with 23, "C:" + "..." + the last 18. Below 6 there is no room for that
// shape, and the path's last maxLength characters are shown (the end of a
// path tells most about where one is); 0 or less gives "".
std::string ShortenPath(std::string_view path, int maxLength);

// The text of a notice about a folder that cannot be read, at most
// maxLength characters: "Cannot read C:\SRV\BBS\GONE: path not found".
// The folder is shortened as ShortenPath does to keep the reason whole.
// error is the DOS code the listing returned (3 path not found, 5 access
// denied, 15 invalid drive, 21 drive not ready; others are named by number).
std::string FolderErrorText(std::string_view dosFolder, uint16_t error, int maxLength = 60);

}  // namespace kaliven::ui

// The SAUCE record at the end of an ANSI screen, and the part of the file a
// preview shows.
//
// Layout, at the very end of the file (all of it optional):
//
//   screen bytes ... 1Ah ["COMNT" + n x 64 bytes of comment] "SAUCE00" + 121 bytes
//
// The record is the last 128 bytes: "SAUCE" (5), version "00" (2), title
// (35), author (20), group (20), date "CCYYMMDD" (8), file size (4, little
// endian), data type (1), file type (1), TInfo1..4 (2 each), comment line
// count n (1, offset 104), flags (1), font name (22). Text fields are padded
// with blanks (or NULs). When n is above 0, a comment block of "COMNT" and n
// lines of 64 bytes stands right before the record; a count that does not
// lead to a "COMNT" id is taken as no comment block (files in the wild get
// this wrong). The end-of-file character 1Ah normally stands before all of
// it, so that DOS's TYPE stops there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaliven::ui {

constexpr size_t kSauceRecordSize = 128;
constexpr size_t kSauceCommentLineSize = 64;

struct SauceInfo {
  bool present = false;
  // Bytes of the file before the SAUCE part (comment block and the
  // end-of-file character before it excluded); the whole file without one.
  size_t contentLength = 0;
  int commentLines = 0;  // lines of the comment block found (0 without one)
  std::string title;     // trailing blanks and NULs removed
  std::string author;
  std::string group;
};

// Looks for a SAUCE record at the end of file. Pure: reads only the bytes.
SauceInfo FindSauce(std::string_view file);

// The bytes of file that a preview interprets: without the SAUCE record,
// its comment block and the end-of-file character before them. (A Ctrl-Z
// further up still ends the screen: the console stops there.)
std::string_view ShownPart(std::string_view file);

}  // namespace kaliven::ui

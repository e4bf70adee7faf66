/*
 * Checks the SAUCE lookup on files assembled in memory. The helpers build a 128-byte record and a
 * matching comment block, which the first test joins to a short screen in different ways,
 * comparing both FindSauce and ShownPart with the expected length. The second test writes the
 * shown part to an AnsiConsole and looks for trailer text on the resulting screen.
 */
#include "ui/sauce.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/ansi_console.h"

namespace kaliven::ui {
namespace {

std::string Padded(std::string text, size_t size) {
  // Longer text would be cut to size, so a field cannot shift the ones after it.
  text.resize(size, ' ');
  return text;
}

// A SAUCE record as drawing programs write it.
std::string SauceRecord(int commentLines) {
  std::string record = "SAUCE00";
  record += Padded("Welcome Screen", 35);
  record += Padded("Sysop", 20);
  // Padded with NULs, unlike title and author, so both kinds of padding get trimmed in the tests.
  record += std::string("Board") + std::string(15, '\0');
  record += "19960704";
  record += std::string(4, '\0');           // file size
  record += std::string("\x01\x01", 2);     // character data, ANSI
  // The explicit length keeps the NUL bytes; a plain literal would end at the first one. 50h is 80
  // and 19h is 25.
  record += std::string("\x50\x00\x19\x00", 4);  // 80 by 25
  record += std::string(4, '\0');
  // Lands at offset 104: 7 + 35 + 20 + 20 + 8 + 4 + 2 + 4 + 4.
  record += static_cast<char>(commentLines);
  record += '\x01';                         // iCE colours
  record += std::string(22, '\0');
  EXPECT_EQ(record.size(), kSauceRecordSize);
  return record;
}

// Gives 5 + 64 * lines bytes, so 133 for two lines; the count in the record must match for the
// block to be found.
std::string CommentBlock(int lines) {
  std::string block = "COMNT";
  for (int i = 0; i < lines; ++i) block += Padded("comment line " + std::to_string(i + 1), kSauceCommentLineSize);
  return block;
}

TEST(SauceTest, FindsTheRecordAndWhatAPreviewShows) {
  const std::string screen = "\x1b[1;33mHELLO\r\n";
  struct Case {
    const char* what;
    std::string file;
    bool present;
    // The screen is 14 bytes. A count of 3 claims a block of 197 bytes where only 15 precede the
    // record, so the block is ruled out by size, yet the 1Ah is still dropped.
    size_t contentLength;
    int commentLines;
  } cases[] = {
      {"no record", screen, false, screen.size(), 0},
      {"no record, a Ctrl-Z stays", screen + "\x1A", false, screen.size() + 1, 0},
      {"record after Ctrl-Z", screen + "\x1A" + SauceRecord(0), true, screen.size(), 0},
      {"record without Ctrl-Z", screen + SauceRecord(0), true, screen.size(), 0},
      {"comment block", screen + "\x1A" + CommentBlock(2) + SauceRecord(2), true, screen.size(), 2},
      {"count without a comment block", screen + "\x1A" + SauceRecord(3), true, screen.size(), 0},
      {"count larger than the file", "x" + SauceRecord(255), true, 1, 0},
      {"only the record", SauceRecord(0), true, 0, 0},
      {"shorter than a record", "SAUCE00", false, 7, 0},
      {"SAUCE00 not at the end", SauceRecord(0) + "more", false, kSauceRecordSize + 4, 0},
      {"empty file", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SauceInfo info = FindSauce(c.file);
    EXPECT_EQ(info.present, c.present);
    EXPECT_EQ(info.contentLength, c.contentLength);
    EXPECT_EQ(info.commentLines, c.commentLines);
    EXPECT_EQ(ShownPart(c.file), std::string_view(c.file).substr(0, c.contentLength));
  }

  // The temporary file may go away after this call because SauceInfo holds its own strings.
  const SauceInfo info = FindSauce(screen + "\x1A" + SauceRecord(0));
  EXPECT_EQ(info.title, "Welcome Screen");
  EXPECT_EQ(info.author, "Sysop");
  EXPECT_EQ(info.group, "Board");
}

TEST(SauceTest, TheRecordIsNotShownEvenWithoutACtrlZ) {
  // HELLO runs straight into COMNT, so only the computed length of 5 keeps the trailer off the
  // screen.
  const std::string file = "HELLO" + CommentBlock(1) + SauceRecord(1);
  platform::TextScreen screen;
  AnsiConsole console(screen);
  console.Write(ShownPart(file));
  // The sixth column must still be blank; a C there would mean the comment block was written.
  EXPECT_EQ(screen.RowText(1, 1, 6), "HELLO ");
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    EXPECT_EQ(screen.RowText(row).find("SAUCE"), std::string::npos) << row;
    EXPECT_EQ(screen.RowText(row).find("COMNT"), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace kaliven::ui

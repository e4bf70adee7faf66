/*
 * Finds the SAUCE trailer by working backwards from the end of the bytes. FindSauce checks the id
 * in the last 128 bytes, copies the text fields, then moves the content end back over a comment
 * block and one 1Ah. ShownPart cuts the same bytes at that length, so its view lives only as long
 * as the caller's buffer.
 */
#include "ui/sauce.h"

#include <cstdint>

namespace kaliven::ui {

namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kTitleOffset = 7;
constexpr size_t kTitleSize = 35;
constexpr size_t kAuthorOffset = 42;
constexpr size_t kAuthorSize = 20;
constexpr size_t kGroupOffset = 62;
constexpr size_t kGroupSize = 20;
constexpr size_t kCommentCountOffset = 104;

std::string TextField(std::string_view record, size_t offset, size_t size) {
  std::string_view field = record.substr(offset, size);
  size_t end = field.size();
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
  return std::string(field.substr(0, end));
}

}  // namespace

SauceInfo FindSauce(std::string_view file) {
  SauceInfo info;
  info.contentLength = file.size();
  if (file.size() < kSauceRecordSize) return info;
  const size_t recordStart = file.size() - kSauceRecordSize;
  const std::string_view record = file.substr(recordStart);
  if (record.substr(0, kSauceId.size()) != kSauceId) return info;

  info.present = true;
  info.title = TextField(record, kTitleOffset, kTitleSize);
  info.author = TextField(record, kAuthorOffset, kAuthorSize);
  info.group = TextField(record, kGroupOffset, kGroupSize);

  size_t contentEnd = recordStart;
  // Through uint8_t because a signed char would turn a count of 255 into -1, and then into a huge
  // size_t.
  const size_t lines = static_cast<uint8_t>(record[kCommentCountOffset]);
  const size_t blockSize = kCommentId.size() + lines * kSauceCommentLineSize;
  // The size test must come first: with a block larger than recordStart the subtraction would wrap
  // and substr would throw.
  if (lines > 0 && blockSize <= recordStart &&
      file.substr(recordStart - blockSize, kCommentId.size()) == kCommentId) {
    contentEnd = recordStart - blockSize;
    info.commentLines = static_cast<int>(lines);
  }
  // Runs after the comment block is taken off, since 1Ah stands before COMNT; only one is removed.
  if (contentEnd > 0 && file[contentEnd - 1] == '\x1A') --contentEnd;
  info.contentLength = contentEnd;
  return info;
}

std::string_view ShownPart(std::string_view file) { return file.substr(0, FindSauce(file).contentLength); }

}  // namespace kaliven::ui

/*
 * Serves lines out of a 4096-byte buffer that Fill reloads once position_ has caught up with
 * filled_. AtEnd and ReadLine go through Fill before they look at a byte, so a line, or a CR and
 * its LF, may straddle two reads.
 */
#include "common/text_file_reader.h"

namespace kaliven {

namespace {
constexpr char kCtrlZ = 0x1A;
}

TextFileReader::~TextFileReader() { Close(); }

uint16_t TextFileReader::Open(std::string_view dosPath) {
  Close();
  // A reader can be opened again: without this reset Fill would serve leftover bytes of the
  // previous file or refuse to read.
  failed_ = false;
  position_ = filled_ = 0;
  return platform::Files().Open(dosPath, platform::Access::Read, platform::Sharing::DenyNone, handle_);
}

void TextFileReader::Close() {
  if (handle_ != platform::kNoHandle) platform::Files().Close(handle_);
  handle_ = platform::kNoHandle;
}

bool TextFileReader::Fill() {
  if (position_ < filled_) return true;
  if (failed_ || handle_ == platform::kNoHandle) return false;
  uint32_t got = 0;
  if (platform::Files().Read(handle_, buffer_, sizeof buffer_, got) != platform::dos::kOk) {
    failed_ = true;
    return false;
  }
  position_ = 0;
  filled_ = got;
  return got > 0;
}

bool TextFileReader::AtEnd() { return !Fill() || buffer_[position_] == kCtrlZ; }

bool TextFileReader::ReadLine(std::string& line, std::size_t keep) {
  line.clear();
  while (Fill()) {
    char c = buffer_[position_];
    if (c == kCtrlZ) break;  // the end of the file: not consumed
    ++position_;
    if (c == '\n') break;
    if (c == '\r') {
      if (Fill() && buffer_[position_] == '\n') ++position_;
      break;
    }
    // Characters beyond keep are still consumed, so the next call starts on the next line.
    if (line.size() < keep) line.push_back(c);
  }
  return !failed_;
}

}  // namespace kaliven

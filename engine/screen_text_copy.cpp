#include "engine/screen_text_copy.h"

#include <vector>

namespace kaliven {

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint32_t kBlock = 8192;

// Reads the source a block at a time and hands out one byte after another.
class SourceReader {
 public:
  SourceReader(platform::FileSystem& files, platform::Handle handle) : files_(files), handle_(handle) {}

  // False at the physical end, at a Ctrl-Z, or after a read error.
  bool Peek(uint8_t& byte) {
    if (ended_) return false;
    if (position_ == filled_ && !Refill()) return false;
    byte = buffer_[position_];
    if (byte == kCtrlZ) {
      ended_ = true;
      return false;
    }
    return true;
  }
  void Skip() { ++position_; }
  bool AtEnd() {
    uint8_t ignored = 0;
    return !Peek(ignored);
  }
  uint16_t error() const { return error_; }

 private:
  bool Refill() {
    // A read that delivered less than it asked for met the end of the file
    // (the file services read on until then): asking again would only be
    // told so once more.
    if (sawEnd_) {
      ended_ = true;
      return false;
    }
    uint32_t got = 0;
    uint16_t result = files_.Read(handle_, buffer_, kBlock, got);
    if (result != 0) error_ = result;
    if (result != 0 || got == 0) {
      ended_ = true;
      return false;
    }
    sawEnd_ = got < kBlock;
    position_ = 0;
    filled_ = got;
    return true;
  }

  platform::FileSystem& files_;
  platform::Handle handle_;
  uint8_t buffer_[kBlock];
  uint32_t position_ = 0;
  uint32_t filled_ = 0;
  bool ended_ = false;
  bool sawEnd_ = false;
  uint16_t error_ = 0;
};

// Collects output and writes it once holdBytes are collected (then a block
// at a time), running beforeFirstWrite right before the first write.
class DestinationWriter {
 public:
  DestinationWriter(platform::FileSystem& files, platform::Handle handle,
                    const std::function<uint16_t()>& beforeFirstWrite, uint32_t holdBytes)
      : files_(files), handle_(handle), beforeFirstWrite_(beforeFirstWrite), holdBytes_(holdBytes) {
    buffer_.reserve(kBlock + kMaxScreenLine + 2);
  }
  void Put(uint8_t byte) { buffer_.push_back(byte); }
  bool FlushIfFull() { return buffer_.size() < (touched_ ? kBlock : holdBytes_) || Flush(); }
  bool Flush() {
    if (buffer_.empty() || error_ != 0) return error_ == 0;
    if (!touched_) {
      touched_ = true;
      if (beforeFirstWrite_) error_ = beforeFirstWrite_();
      if (error_ != 0) return false;
    }
    uint32_t written = 0;
    uint16_t result = files_.Write(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), written);
    if (result == 0 && written != buffer_.size()) result = platform::dos::kDiskFull;
    error_ = result;
    buffer_.clear();
    return error_ == 0;
  }
  uint16_t error() const { return error_; }
  bool touched() const { return touched_; }

 private:
  platform::FileSystem& files_;
  platform::Handle handle_;
  const std::function<uint16_t()>& beforeFirstWrite_;
  uint32_t holdBytes_;
  std::vector<uint8_t> buffer_;
  bool touched_ = false;
  uint16_t error_ = 0;
};

}  // namespace

TextCopyResult CopyScreenText(platform::FileSystem& files, platform::Handle source, platform::Handle destination,
                              const std::function<uint16_t()>& beforeFirstWrite, uint32_t holdBytes) {
  SourceReader reader(files, source);
  DestinationWriter writer(files, destination, beforeFirstWrite, holdBytes);
  do {
    // One line: up to its CR (or the end of the source), at most 255 kept.
    int kept = 0;
    uint8_t byte = 0;
    while (reader.Peek(byte) && byte != kCR) {
      reader.Skip();
      if (kept < kMaxScreenLine) {
        writer.Put(byte);
        ++kept;
      }
    }
    if (reader.Peek(byte) && byte == kCR) {
      reader.Skip();
      if (reader.Peek(byte) && byte == kLF) reader.Skip();
    }
    writer.Put(kCR);
    writer.Put(kLF);
    if (!writer.FlushIfFull()) break;
  } while (!reader.AtEnd());
  // A source that failed part-way is not written at all while the text
  // is still held: the destination keeps its old screen.
  if (reader.error() == 0 || writer.touched()) writer.Flush();
  return TextCopyResult{reader.error(), writer.error(), writer.touched()};
}

}  // namespace kaliven

// A file system for power-cut tests. It forwards every call to the real
// one and remembers, per file, every write and cut made since the file's
// last flush. At the cut (CutAfterWrite) it rebuilds each watched file as a
// disk would leave it when the power goes: what was flushed, plus a random
// part of what was not, each later write dropped, kept whole or torn at
// 512-byte sectors (any sectors of it, in any mix), each cut kept or
// dropped; then the process ends with kCutExit. Cut(...) does the same on
// demand (a cut after the last write, when everything returned).
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/crashing_files_testing.h"

namespace kaliven::test {

// Built on CrashingFiles for its forwarding (none of its faults is armed).
class PowerCutFiles : public CrashingFiles {
 public:
  static constexpr int kCutExit = 78;        // cut in the middle
  static constexpr int kCutAfterReturn = 79;  // Cut() called by the test

  // watched: DOS name -> host path of the files whose writes are kept.
  PowerCutFiles(std::map<std::string, std::string> watched, uint32_t seed);
  void CutAfterWrite(int k) { cutAfter_ = k; }
  int Writes() const { return writes_; }
  int Flushes() const { return flushes_; }
  // Rebuilds the watched files as a power cut now would leave them and ends
  // the process with exitCode.
  [[noreturn]] void Cut(int exitCode = kCutAfterReturn);

  uint16_t Open(std::string_view p, platform::Access a, platform::Sharing s, platform::Handle& out) override;
  uint16_t Create(std::string_view p, platform::Handle& out) override;
  uint16_t Close(platform::Handle h) override;
  uint16_t Write(platform::Handle h, const void* b, uint32_t c, uint32_t& written) override;
  uint16_t WriteAt(platform::Handle h, uint64_t o, const void* b, uint32_t c, uint32_t& written) override;
  uint16_t Truncate(platform::Handle h, uint64_t size) override;
  uint16_t Commit(platform::Handle h) override;
  uint16_t CommitData(platform::Handle h) override;
  // Writes go to the real files, so the store may read through its maps.
  std::unique_ptr<platform::MappedFile> MapForReading(platform::Handle h) override {
    return platform::RealFiles().MapForReading(h);
  }

 private:
  struct Change {
    bool truncate = false;
    uint64_t offset = 0;  // truncate: the new size
    std::string bytes;
  };
  struct Watched {
    std::string host;
    std::string durable;  // the contents the disk holds for sure
    std::vector<Change> unflushed;
  };

  Watched* Find(platform::Handle h);
  void Track(std::string_view dosName, platform::Handle h);
  void Flushed(platform::Handle h);
  void Wrote();

  std::map<std::string, Watched> files_;  // by DOS name
  std::map<platform::Handle, std::string> handles_;
  std::mt19937 random_;
  int cutAfter_ = 0;
  int writes_ = 0;
  int flushes_ = 0;
};

}  // namespace kaliven::test

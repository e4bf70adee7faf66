// A file system for the store's crash and I/O-error tests: forwards to the
// real one, stops the process (_exit 77) right after its k-th write, or
// fails the k-th read, write or flush with a given DOS error.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace kaliven::test {

class CrashingFiles : public platform::FileSystem {
 public:
  // The values index counts_, so a new one needs a larger array and its own line in Reset.
  enum class Operation { Read, Write, Flush };
  static constexpr int kCrashExit = 77;

  CrashingFiles() : inner_(platform::RealFiles()) {}
  // k is numbered from construction or the last Reset, not from this call: after 5 counted writes,
  // k = 7 stops the process at the second further write, while k = 3 has already been passed. 0
  // disarms it.
  void CrashAfterWrite(int k) { crashAfter_ = k; }
  // Holds one fault at a time: a second call replaces the first. With dosError 0 the chosen call
  // goes through, because Step's 0 means no failure.
  void FailNth(Operation operation, int k, uint16_t dosError, bool fromThenOn) {
    failOperation_ = operation;
    failAt_ = k;
    failError_ = dosError;
    failOn_ = fromThenOn;
  }
  // A zero failAt_ is enough to disarm the fault; the operation, error and failOn_ left behind
  // have no effect until FailNth overwrites them.
  void Reset() {
    crashAfter_ = failAt_ = 0;
    counts_[0] = counts_[1] = counts_[2] = 0;
  }
  // Includes the calls that were made to fail, as Step counts before it decides.
  int Count(Operation operation) const { return counts_[static_cast<int>(operation)]; }

  uint16_t Open(std::string_view p, platform::Access a, platform::Sharing s, platform::Handle& out) override {
    return inner_.Open(p, a, s, out);
  }
  uint16_t Create(std::string_view p, platform::Handle& out) override { return inner_.Create(p, out); }
  uint16_t CreateUnique(std::string_view d, std::string& n, platform::Handle& out) override {
    return inner_.CreateUnique(d, n, out);
  }
  uint16_t Close(platform::Handle h) override { return inner_.Close(h); }
  uint16_t Read(platform::Handle h, void* b, uint32_t c, uint32_t& got) override;
  uint16_t Write(platform::Handle h, const void* b, uint32_t c, uint32_t& written) override;
  uint16_t Seek(platform::Handle h, int64_t o, platform::SeekFrom f, int64_t& p) override {
    return inner_.Seek(h, o, f, p);
  }
  uint16_t ReadAt(platform::Handle h, uint64_t o, void* b, uint32_t c, uint32_t& got) override;
  uint16_t WriteAt(platform::Handle h, uint64_t o, const void* b, uint32_t c, uint32_t& written) override;
  uint16_t Size(platform::Handle h, uint64_t& size) override { return inner_.Size(h, size); }
  // Takes its number from the same count as Write and WriteAt: after two writes, a truncation is
  // write 3.
  uint16_t Truncate(platform::Handle h, uint64_t size) override;
  uint16_t Commit(platform::Handle h) override;
  uint16_t Duplicate(platform::Handle h, platform::Handle& out) override { return inner_.Duplicate(h, out); }
  uint16_t LockRegion(platform::Handle h, uint32_t o, uint32_t l) override { return inner_.LockRegion(h, o, l); }
  uint16_t UnlockRegion(platform::Handle h, uint32_t o, uint32_t l) override { return inner_.UnlockRegion(h, o, l); }
  uint16_t Delete(std::string_view p) override { return inner_.Delete(p); }
  uint16_t Rename(std::string_view f, std::string_view t) override { return inner_.Rename(f, t); }
  uint16_t GetAttributes(std::string_view p, uint8_t& a) override { return inner_.GetAttributes(p, a); }
  platform::ExtendedError LastError() const override { return inner_.LastError(); }

 private:
  // Counts an operation; the DOS error to fail it with, or 0.
  uint16_t Step(Operation operation);
  // Reached only by writes that Step let through: if write k is made to fail, a stop set for k is
  // skipped, and the next write is already k + 1.
  void AfterWrite();

  platform::FileSystem& inner_;
  int crashAfter_ = 0;
  int failAt_ = 0;
  Operation failOperation_ = Operation::Write;
  uint16_t failError_ = 0;
  bool failOn_ = false;
  int counts_[3] = {0, 0, 0};
};

}  // namespace kaliven::test

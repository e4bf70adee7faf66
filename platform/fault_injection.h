// A file system wrapper that injects faults, for the store's crash and I/O
// error tests and the engine's refusal tests.
//
// Every call goes to the wrapped file system; the wrapper counts the calls
// of each kind and, where a fault is armed, fails the call instead (with the
// DOS error that the given errno maps to, and the matching extended error
// from LastError), writes only part of the data, or kills the process right
// after a write (the data reached the file; nothing after it happened).
//
//   FaultInjectingFiles faults(RealFiles());
//   SetFiles(&faults);
//   faults.FailNth(FaultInjectingFiles::Operation::Write, 3, EIO);  // the 3rd write from now fails
//   ...
//   SetFiles(nullptr);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace kaliven::platform {

class FaultInjectingFiles : public FileSystem {
 public:
  explicit FaultInjectingFiles(FileSystem& inner);

  // Read: Read/ReadAt; Write: Write/WriteAt/Truncate/BeginRewrite; Flush:
  // Commit; Lock: LockRegion/UnlockRegion; Open: Open/Create/CreateUnique/
  // OpenForRewrite/CreateForRewrite.
  enum class Operation { Read, Write, Flush, Lock, Open };

  // The k-th operation of that kind from now (1-based) fails with the DOS
  // error of errnoValue; with fromThenOn, every later one fails as well.
  void FailNth(Operation op, int k, int errnoValue, bool fromThenOn = false);
  // The k-th write from now (counted as Operation::Write) writes only
  // bytesWritten bytes (at most what was asked) and reports success with
  // that count, as DOS does on a full disk.
  void ShortWriteNth(int k, uint32_t bytesWritten);
  // SIGKILLs this process right after the k-th write from now has reached
  // the file.
  void CrashAfterWrite(int k);
  // Disarms every fault and sets the counts back to 0.
  void Reset();
  // Operations of that kind seen so far (injected failures included).
  int Count(Operation op) const;

  uint16_t Open(std::string_view dosPath, Access access, Sharing sharing, Handle& out) override;
  uint16_t Create(std::string_view dosPath, Handle& out) override;
  uint16_t CreateUnique(std::string_view dosDirectory, std::string& dosName, Handle& out) override;
  uint16_t Close(Handle handle) override;
  uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) override;
  uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) override;
  uint16_t Seek(Handle handle, int64_t offset, SeekFrom from, int64_t& position) override;
  uint16_t ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) override;
  uint16_t WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count, uint32_t& written) override;
  uint16_t Size(Handle handle, uint64_t& size) override;
  uint16_t Truncate(Handle handle, uint64_t size) override;
  uint16_t Commit(Handle handle) override;
  uint16_t Duplicate(Handle handle, Handle& out) override;
  uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) override;
  uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) override;
  uint16_t Delete(std::string_view dosPath) override;
  uint16_t Rename(std::string_view fromDosPath, std::string_view toDosPath) override;
  uint16_t Replace(std::string_view fromDosPath, std::string_view toDosPath) override;
  uint16_t GetAttributes(std::string_view dosPath, uint8_t& attributes) override;
  ExtendedError LastError() const override;
  uint16_t OpenForRewrite(std::string_view dosPath, Handle& out) override;
  uint16_t CreateForRewrite(std::string_view dosPath, Handle& out) override;
  uint16_t BeginRewrite(Handle handle) override;
  uint16_t FinishRewrite(Handle handle) override;

 private:
  enum class Kind { Fail, ShortWrite, Crash };
  struct Fault {
    Kind kind;
    Operation op;
    int target;         // the count at which it strikes
    bool fromThenOn;
    int errnoValue;
    uint32_t bytes;
  };
  struct Verdict {
    const Fault* fault = nullptr;  // the fault that strikes this call, if any
  };

  // Counts one operation of kind op and finds the fault of that kind that
  // strikes it (a Fail first).
  Verdict Next(Operation op);
  uint16_t Injected(const Fault& fault);
  // Passes a result of the inner file system on (its LastError holds).
  uint16_t Passed(uint16_t result);
  uint16_t DoWrite(bool positioned, Handle handle, uint64_t offset, const void* buffer, uint32_t count,
                   uint32_t& written);

  FileSystem& inner_;
  int counts_[5] = {};
  std::vector<Fault> faults_;
  bool lastInjected_ = false;
  ExtendedError injectedError_;
};

}  // namespace kaliven::platform

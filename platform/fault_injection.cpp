/*
 * Stands in front of another file system and turns chosen calls into errors, short writes or a
 * kill of the process. Arming a fault stores the absolute count at which it strikes. A call of a
 * counted kind goes through Next, which raises the count and looks for a matching fault; the call
 * then either ends in Injected or goes to the inner file system and returns through Passed. Those
 * two also settle whose error LastError reports. The counts and the fault list are changed without
 * a lock.
 */
#include "platform/fault_injection.h"

#include <signal.h>
#include <unistd.h>

#include "platform/dos_error.h"

namespace kaliven::platform {

FaultInjectingFiles::FaultInjectingFiles(FileSystem& inner) : inner_(inner) {}

void FaultInjectingFiles::FailNth(Operation op, int k, int errnoValue, bool fromThenOn) {
  // The relative k becomes an absolute count: after 2 writes, k = 3 gives target 5, the third
  // write from now. Faults armed at different moments therefore keep their own targets.
  faults_.push_back({Kind::Fail, op, counts_[static_cast<int>(op)] + k, fromThenOn, errnoValue, 0});
}

void FaultInjectingFiles::ShortWriteNth(int k, uint32_t bytesWritten) {
  faults_.push_back({Kind::ShortWrite, Operation::Write, counts_[static_cast<int>(Operation::Write)] + k, false, 0,
                     bytesWritten});
}

void FaultInjectingFiles::CrashAfterWrite(int k) {
  faults_.push_back({Kind::Crash, Operation::Write, counts_[static_cast<int>(Operation::Write)] + k, false, 0, 0});
}

// Targets are absolute counts, so the faults have to go together with the counts; a fault kept
// across the reset would strike at a different call.
void FaultInjectingFiles::Reset() {
  faults_.clear();
  for (int& count : counts_) count = 0;
  lastInjected_ = false;
}

int FaultInjectingFiles::Count(Operation op) const { return counts_[static_cast<int>(op)]; }

// The count rises before the comparison, so the first call of a kind has count 1. A Fail returns
// at once, even if armed later than another matching fault; among the other kinds the one armed
// first wins. The returned pointer refers into faults_ and holds only until that vector is
// changed.
FaultInjectingFiles::Verdict FaultInjectingFiles::Next(Operation op) {
  int count = ++counts_[static_cast<int>(op)];
  Verdict verdict;
  for (const Fault& fault : faults_) {
    if (fault.op != op) continue;
    bool strikes = fault.target == count || (fault.fromThenOn && count >= fault.target);
    if (!strikes) continue;
    if (fault.kind == Kind::Fail) return {&fault};
    if (!verdict.fault) verdict.fault = &fault;
  }
  return verdict;
}

uint16_t FaultInjectingFiles::Injected(const Fault& fault) {
  lastInjected_ = true;
  injectedError_ = ExtendedErrorFromErrno(fault.errnoValue);
  return injectedError_.code;
}

// A success leaves lastInjected_ alone, so LastError still reports an injected error after later
// calls that succeed. Only a real failure of the inner file system takes over.
uint16_t FaultInjectingFiles::Passed(uint16_t result) {
  if (result != dos::kOk) lastInjected_ = false;
  return result;
}

ExtendedError FaultInjectingFiles::LastError() const {
  return lastInjected_ ? injectedError_ : inner_.LastError();
}

// ---- Calls with faults ----------------------------------------------------------

uint16_t FaultInjectingFiles::Open(std::string_view dosPath, Access access, Sharing sharing, Handle& out) {
  // No check of the kind is needed here: short writes and crashes are armed only for
  // Operation::Write, so a fault found for any other operation is a Fail.
  if (Verdict v = Next(Operation::Open); v.fault) {
    out = kNoHandle;
    return Injected(*v.fault);
  }
  return Passed(inner_.Open(dosPath, access, sharing, out));
}

uint16_t FaultInjectingFiles::Create(std::string_view dosPath, Handle& out) {
  // Shares its count with Open and the other opening calls: after one Open, a fault armed
  // beforehand with k = 2 strikes this Create.
  if (Verdict v = Next(Operation::Open); v.fault) {
    out = kNoHandle;
    return Injected(*v.fault);
  }
  return Passed(inner_.Create(dosPath, out));
}

uint16_t FaultInjectingFiles::CreateUnique(std::string_view dosDirectory, std::string& dosName, Handle& out) {
  // An injected failure returns before the inner call, so dosName keeps what the caller put there
  // and no file is created.
  if (Verdict v = Next(Operation::Open); v.fault) {
    out = kNoHandle;
    return Injected(*v.fault);
  }
  return Passed(inner_.CreateUnique(dosDirectory, dosName, out));
}

uint16_t FaultInjectingFiles::OpenForRewrite(std::string_view dosPath, Handle& out) {
  if (Verdict v = Next(Operation::Open); v.fault) {
    out = kNoHandle;
    return Injected(*v.fault);
  }
  return Passed(inner_.OpenForRewrite(dosPath, out));
}

uint16_t FaultInjectingFiles::CreateForRewrite(std::string_view dosPath, Handle& out) {
  if (Verdict v = Next(Operation::Open); v.fault) {
    out = kNoHandle;
    return Injected(*v.fault);
  }
  return Passed(inner_.CreateForRewrite(dosPath, out));
}

uint16_t FaultInjectingFiles::Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) {
  if (Verdict v = Next(Operation::Read); v.fault) {
    got = 0;
    return Injected(*v.fault);
  }
  return Passed(inner_.Read(handle, buffer, count, got));
}

uint16_t FaultInjectingFiles::ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) {
  if (Verdict v = Next(Operation::Read); v.fault) {
    got = 0;
    return Injected(*v.fault);
  }
  return Passed(inner_.ReadAt(handle, offset, buffer, count, got));
}

// Common path of Write and WriteAt, so both share one count and treat faults alike; offset is used
// only when positioned is true.
uint16_t FaultInjectingFiles::DoWrite(bool positioned, Handle handle, uint64_t offset, const void* buffer,
                                      uint32_t count, uint32_t& written) {
  written = 0;
  Verdict v = Next(Operation::Write);
  if (v.fault && v.fault->kind == Kind::Fail) return Injected(*v.fault);
  uint32_t allowed = count;
  // A fault can only shorten the write: with 10 bytes armed and 64 asked, 10 are written; with 100
  // armed, all 64 are.
  if (v.fault && v.fault->kind == Kind::ShortWrite && v.fault->bytes < count) allowed = v.fault->bytes;
  uint16_t result = dos::kOk;
  // A short write of 0 bytes writes nothing: it must not become DOS's
  // truncating write of 0 bytes.
  if (allowed > 0 || count == 0) {
    result = positioned ? inner_.WriteAt(handle, offset, buffer, allowed, written)
                        : inner_.Write(handle, buffer, allowed, written);
  }
  // Comes after the inner call, so its data has been handed over. SIGKILL cannot be caught, so no
  // exit function, destructor or signal handler gets to tidy up, as in a real crash.
  if (v.fault && v.fault->kind == Kind::Crash) kill(getpid(), SIGKILL);
  return Passed(result);
}

uint16_t FaultInjectingFiles::Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) {
  return DoWrite(false, handle, 0, buffer, count, written);
}

uint16_t FaultInjectingFiles::WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count,
                                      uint32_t& written) {
  return DoWrite(true, handle, offset, buffer, count, written);
}

// Counts as a write, so a truncation between two writes moves the target on by one. There is no
// byte count to shorten, so a ShortWrite fault that falls here uses up its turn without effect.
uint16_t FaultInjectingFiles::Truncate(Handle handle, uint64_t size) {
  Verdict v = Next(Operation::Write);
  if (v.fault && v.fault->kind == Kind::Fail) return Injected(*v.fault);
  uint16_t result = inner_.Truncate(handle, size);
  if (v.fault && v.fault->kind == Kind::Crash) kill(getpid(), SIGKILL);
  return Passed(result);
}

// Also counted as a write, so a test can fail or kill the process at the start of a rewrite.
uint16_t FaultInjectingFiles::BeginRewrite(Handle handle) {
  Verdict v = Next(Operation::Write);
  if (v.fault && v.fault->kind == Kind::Fail) return Injected(*v.fault);
  uint16_t result = inner_.BeginRewrite(handle);
  if (v.fault && v.fault->kind == Kind::Crash) kill(getpid(), SIGKILL);
  return Passed(result);
}

uint16_t FaultInjectingFiles::Commit(Handle handle) {
  if (Verdict v = Next(Operation::Flush); v.fault) return Injected(*v.fault);
  return Passed(inner_.Commit(handle));
}

// Locks and unlocks share one count: in the order lock, unlock, lock, a fault armed beforehand
// with k = 2 fails the unlock.
uint16_t FaultInjectingFiles::LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  if (Verdict v = Next(Operation::Lock); v.fault) return Injected(*v.fault);
  return Passed(inner_.LockRegion(handle, offset, length));
}

uint16_t FaultInjectingFiles::UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  if (Verdict v = Next(Operation::Lock); v.fault) return Injected(*v.fault);
  return Passed(inner_.UnlockRegion(handle, offset, length));
}

// ---- Calls passed on unchanged -------------------------------------------------

uint16_t FaultInjectingFiles::Close(Handle handle) { return Passed(inner_.Close(handle)); }
uint16_t FaultInjectingFiles::Seek(Handle handle, int64_t offset, SeekFrom from, int64_t& position) {
  return Passed(inner_.Seek(handle, offset, from, position));
}
uint16_t FaultInjectingFiles::Size(Handle handle, uint64_t& size) { return Passed(inner_.Size(handle, size)); }
uint16_t FaultInjectingFiles::Duplicate(Handle handle, Handle& out) { return Passed(inner_.Duplicate(handle, out)); }
uint16_t FaultInjectingFiles::Delete(std::string_view dosPath) { return Passed(inner_.Delete(dosPath)); }
uint16_t FaultInjectingFiles::Rename(std::string_view fromDosPath, std::string_view toDosPath) {
  return Passed(inner_.Rename(fromDosPath, toDosPath));
}
uint16_t FaultInjectingFiles::Replace(std::string_view fromDosPath, std::string_view toDosPath) {
  return Passed(inner_.Replace(fromDosPath, toDosPath));
}
uint16_t FaultInjectingFiles::GetAttributes(std::string_view dosPath, uint8_t& attributes) {
  return Passed(inner_.GetAttributes(dosPath, attributes));
}
uint16_t FaultInjectingFiles::FinishRewrite(Handle handle) { return Passed(inner_.FinishRewrite(handle)); }

}  // namespace kaliven::platform

/*
 * Numbers reads, writes and flushes before passing them to the wrapped file system, and turns a
 * chosen number into an error or a process exit. Step runs first; a non-zero result goes straight
 * back, so the wrapped call is skipped and the caller's byte count stays untouched. The writing
 * methods then call AfterWrite, which can end the process once the call has been handed on.
 */
#include "store/crashing_files_testing.h"

#include <unistd.h>

namespace kaliven::test {

uint16_t CrashingFiles::Step(Operation operation) {
  const int n = ++counts_[static_cast<int>(operation)];
  // With failAt_ 3, call 3 fails; with failOn_ set, calls 4, 5 and later fail too.
  if (failAt_ != 0 && operation == failOperation_ && (n == failAt_ || (failOn_ && n > failAt_))) return failError_;
  return 0;
}

void CrashingFiles::AfterWrite() {
  // _exit runs no destructors or atexit handlers, so nothing gets tidied up on the way out.
  if (crashAfter_ != 0 && counts_[static_cast<int>(Operation::Write)] == crashAfter_) _exit(kCrashExit);
}

uint16_t CrashingFiles::Read(platform::Handle h, void* b, uint32_t c, uint32_t& got) {
  if (const uint16_t e = Step(Operation::Read)) return e;
  return inner_.Read(h, b, c, got);
}

uint16_t CrashingFiles::ReadAt(platform::Handle h, uint64_t o, void* b, uint32_t c, uint32_t& got) {
  if (const uint16_t e = Step(Operation::Read)) return e;
  return inner_.ReadAt(h, o, b, c, got);
}

uint16_t CrashingFiles::Write(platform::Handle h, const void* b, uint32_t c, uint32_t& written) {
  if (const uint16_t e = Step(Operation::Write)) return e;
  const uint16_t result = inner_.Write(h, b, c, written);
  AfterWrite();
  return result;
}

uint16_t CrashingFiles::WriteAt(platform::Handle h, uint64_t o, const void* b, uint32_t c, uint32_t& written) {
  if (const uint16_t e = Step(Operation::Write)) return e;
  const uint16_t result = inner_.WriteAt(h, o, b, c, written);
  AfterWrite();
  return result;
}

uint16_t CrashingFiles::Truncate(platform::Handle h, uint64_t size) {
  if (const uint16_t e = Step(Operation::Write)) return e;
  const uint16_t result = inner_.Truncate(h, size);
  AfterWrite();
  return result;
}

uint16_t CrashingFiles::Commit(platform::Handle h) {
  if (const uint16_t e = Step(Operation::Flush)) return e;
  return inner_.Commit(h);
}

}  // namespace kaliven::test

#include "platform/mapped_file.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

namespace kaliven::platform {

namespace {

// Maps grow in steps of this much beyond the file's end, so that a file
// that grows record by record is remapped only now and then.
constexpr size_t kMapStep = size_t{1} << 20;

size_t MapLengthFor(uint64_t size) {
  const uint64_t wanted = size + size / 4 + kMapStep;
  return static_cast<size_t>((wanted + kMapStep - 1) / kMapStep * kMapStep);
}

// The guard: while a copy runs, a SIGBUS jumps back out of it.
thread_local sigjmp_buf* activeGuard = nullptr;
struct sigaction previousBusAction;
bool busHandlerInstalled = false;

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (activeGuard != nullptr) siglongjmp(*activeGuard, 1);
  // Not ours: as if we had never been here.
  if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction != nullptr) {
    previousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN &&
      previousBusAction.sa_handler != nullptr) {
    previousBusAction.sa_handler(signal);
    return;
  }
  // The default action: the faulting access runs again and ends the process.
  sigaction(SIGBUS, &previousBusAction, nullptr);
}

void InstallBusHandler() {
  if (busHandlerInstalled) return;
  struct sigaction action{};
  action.sa_sigaction = OnBusError;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: the jump out of the handler leaves SIGBUS unblocked.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  if (sigaction(SIGBUS, &action, &previousBusAction) == 0) busHandlerInstalled = true;
}

}  // namespace

bool CopyFromMap(void* dest, const void* src, size_t n) {
  InstallBusHandler();
  if (!busHandlerInstalled) return false;
  sigjmp_buf guard;
  if (sigsetjmp(guard, 0) != 0) {
    activeGuard = nullptr;
    return false;
  }
  activeGuard = &guard;
  std::memcpy(dest, src, n);
  activeGuard = nullptr;
  return true;
}

std::unique_ptr<MappedFile> MappedFile::Map(int fd) {
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const size_t length = MapLengthFor(size);
  void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return nullptr;
  return std::unique_ptr<MappedFile>(new MappedFile(fd, static_cast<uint8_t*>(base), length, size));
}

MappedFile::~MappedFile() { munmap(base_, length_); }

bool MappedFile::Cover(uint64_t size) {
  if (size <= length_) return true;
  const size_t length = MapLengthFor(size);
  void* base = mremap(base_, length_, length, MREMAP_MAYMOVE);
  if (base == MAP_FAILED) return false;
  base_ = static_cast<uint8_t*>(base);
  length_ = length;
  return true;
}

bool MappedFile::Refresh() {
  struct stat info{};
  if (fstat(fd_, &info) != 0) return false;
  size_ = static_cast<uint64_t>(info.st_size);
  return Cover(size_);
}

bool MappedFile::Read(uint64_t offset, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  // Past what we know: another process may have made the file longer.
  if (offset + count > size_ && !Refresh()) return false;
  const uint64_t available = offset >= size_ ? 0 : size_ - offset;
  const uint32_t n = static_cast<uint32_t>(available < count ? available : count);
  if (n == 0) return true;
  if (!Cover(offset + n)) return false;
  if (!CopyFromMap(buffer, base_ + offset, n)) {
    // Shortened under us: learn the new size; pread tells the rest.
    Refresh();
    return false;
  }
  got = n;
  return true;
}

}  // namespace kaliven::platform

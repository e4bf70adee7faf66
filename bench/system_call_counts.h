// System calls of the file family, counted for every engine alike.
//
// The benchmark program defines the C library's file calls itself and
// passes each on to the real one (found with dlsym(RTLD_NEXT)): SQLite,
// LMDB and the store (through the platform layer) all reach the kernel
// through these names, so every call they make is counted, whoever makes
// it. Reads from a memory map make no call and count nothing. Include this
// header in one source file of a program only.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace kaliven::bench {

struct SystemCallCounts {
  uint64_t calls = 0;    // every call below
  uint64_t flushes = 0;  // fsync, fdatasync, msync
};

inline std::atomic<uint64_t> countedCalls{0};
inline std::atomic<uint64_t> countedFlushes{0};

inline SystemCallCounts CurrentSystemCalls() { return {countedCalls.load(), countedFlushes.load()}; }

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace kaliven::bench

#define KALIVEN_COUNTED(result, name, params, args, flush)                        \
  extern "C" result name params {                                                 \
    using Function = result(*) params;                                            \
    static Function real = kaliven::bench::Real<Function>(#name);                 \
    kaliven::bench::countedCalls.fetch_add(1, std::memory_order_relaxed);         \
    if (flush) kaliven::bench::countedFlushes.fetch_add(1, std::memory_order_relaxed); \
    return real args;                                                             \
  }

KALIVEN_COUNTED(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n), false)
KALIVEN_COUNTED(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n), false)
KALIVEN_COUNTED(ssize_t, pread, (int fd, void* b, size_t n, off_t o), (fd, b, n, o), false)
KALIVEN_COUNTED(ssize_t, pread64, (int fd, void* b, size_t n, off64_t o), (fd, b, n, o), false)
KALIVEN_COUNTED(ssize_t, pwrite, (int fd, const void* b, size_t n, off_t o), (fd, b, n, o), false)
KALIVEN_COUNTED(ssize_t, pwrite64, (int fd, const void* b, size_t n, off64_t o), (fd, b, n, o), false)
KALIVEN_COUNTED(ssize_t, writev, (int fd, const struct iovec* v, int n), (fd, v, n), false)
KALIVEN_COUNTED(off_t, lseek, (int fd, off_t o, int w), (fd, o, w), false)
KALIVEN_COUNTED(off64_t, lseek64, (int fd, off64_t o, int w), (fd, o, w), false)
KALIVEN_COUNTED(int, fsync, (int fd), (fd), true)
KALIVEN_COUNTED(int, fdatasync, (int fd), (fd), true)
KALIVEN_COUNTED(int, msync, (void* a, size_t n, int f), (a, n, f), true)
KALIVEN_COUNTED(int, fstat, (int fd, struct stat* s), (fd, s), false)
KALIVEN_COUNTED(int, fstat64, (int fd, struct stat64* s), (fd, s), false)
KALIVEN_COUNTED(int, stat, (const char* p, struct stat* s), (p, s), false)
KALIVEN_COUNTED(int, ftruncate, (int fd, off_t n), (fd, n), false)
KALIVEN_COUNTED(int, ftruncate64, (int fd, off64_t n), (fd, n), false)
KALIVEN_COUNTED(int, close, (int fd), (fd), false)
KALIVEN_COUNTED(int, unlink, (const char* p), (p), false)
KALIVEN_COUNTED(int, access, (const char* p, int m), (p, m), false)

// The calls with an optional argument.
#define KALIVEN_COUNTED_VARIADIC(name, first, firstType)                                          \
  extern "C" int name(firstType first, int flags, ...) {                                          \
    using Function = int (*)(firstType, int, ...);                                                \
    static Function real = kaliven::bench::Real<Function>(#name);                                 \
    va_list list;                                                                                 \
    va_start(list, flags);                                                                        \
    void* argument = va_arg(list, void*);                                                         \
    va_end(list);                                                                                 \
    kaliven::bench::countedCalls.fetch_add(1, std::memory_order_relaxed);                         \
    return real(first, flags, argument);                                                          \
  }

KALIVEN_COUNTED_VARIADIC(fcntl, fd, int)
KALIVEN_COUNTED_VARIADIC(fcntl64, fd, int)
KALIVEN_COUNTED_VARIADIC(open, path, const char*)
KALIVEN_COUNTED_VARIADIC(open64, path, const char*)

extern "C" int openat(int dirfd, const char* path, int flags, ...) {
  using Function = int (*)(int, const char*, int, ...);
  static Function real = kaliven::bench::Real<Function>("openat");
  va_list list;
  va_start(list, flags);
  const mode_t mode = static_cast<mode_t>(va_arg(list, unsigned));
  va_end(list);
  kaliven::bench::countedCalls.fetch_add(1, std::memory_order_relaxed);
  return real(dirfd, path, flags, mode);
}

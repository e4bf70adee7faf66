/*
 * Puts a file system in front of the real one that counts the calls which change files and kills
 * the process at a chosen one. Every call, counted or not, is forwarded unchanged to the real
 * services. Counting begins once the wrapper is installed, so it has to be in place before the
 * pack starts its file work. The free space hook is separate and only hands a number to the
 * platform layer.
 */
#include "pack/pack_crash_hook.h"

#include <signal.h>

#include <cstdlib>

#include "platform/disk_space.h"
#include "platform/files.h"

namespace kaliven {

namespace {

using platform::Handle;

// Forwards every call to the real file services, counting the changing ones.
class CrashingFiles : public platform::FileSystem {
 public:
  explicit CrashingFiles(long crashAt) : crashAt_(crashAt) {}

  uint16_t Create(std::string_view p, Handle& out) override {
    // Counted before forwarding, here and in the calls below, so the fatal call itself leaves no
    // trace on disk.
    CountChange();
    return real().Create(p, out);
  }
  uint16_t Write(Handle h, const void* b, uint32_t c, uint32_t& written) override {
    CountChange();
    return real().Write(h, b, c, written);
  }
  uint16_t WriteAt(Handle h, uint64_t o, const void* b, uint32_t c, uint32_t& written) override {
    CountChange();
    return real().WriteAt(h, o, b, c, written);
  }
  uint16_t Truncate(Handle h, uint64_t size) override {
    CountChange();
    return real().Truncate(h, size);
  }
  uint16_t Rename(std::string_view f, std::string_view t) override {
    CountChange();
    return real().Rename(f, t);
  }
  uint16_t Delete(std::string_view p) override {
    CountChange();
    return real().Delete(p);
  }

  uint16_t Open(std::string_view p, platform::Access a, platform::Sharing s, Handle& out) override {
    return real().Open(p, a, s, out);
  }
  // Not counted, although it makes a file. A probe file that is created this way and then removed,
  // as FolderWritable does, moves the count by one, through its Delete.
  uint16_t CreateUnique(std::string_view d, std::string& n, Handle& out) override {
    return real().CreateUnique(d, n, out);
  }
  uint16_t Close(Handle h) override { return real().Close(h); }
  uint16_t Read(Handle h, void* b, uint32_t c, uint32_t& got) override { return real().Read(h, b, c, got); }
  uint16_t Seek(Handle h, int64_t o, platform::SeekFrom f, int64_t& p) override { return real().Seek(h, o, f, p); }
  uint16_t ReadAt(Handle h, uint64_t o, void* b, uint32_t c, uint32_t& got) override {
    return real().ReadAt(h, o, b, c, got);
  }
  uint16_t Size(Handle h, uint64_t& size) override { return real().Size(h, size); }
  uint16_t Commit(Handle h) override { return real().Commit(h); }
  uint16_t Duplicate(Handle h, Handle& out) override { return real().Duplicate(h, out); }
  uint16_t LockRegion(Handle h, uint32_t o, uint32_t l) override { return real().LockRegion(h, o, l); }
  uint16_t UnlockRegion(Handle h, uint32_t o, uint32_t l) override { return real().UnlockRegion(h, o, l); }
  uint16_t GetAttributes(std::string_view p, uint8_t& a) override { return real().GetAttributes(p, a); }
  platform::ExtendedError LastError() const override { return platform::RealFiles().LastError(); }
  uint16_t OpenForRewrite(std::string_view p, Handle& out) override { return real().OpenForRewrite(p, out); }
  uint16_t BeginRewrite(Handle h) override { return real().BeginRewrite(h); }
  uint16_t FinishRewrite(Handle h) override { return real().FinishRewrite(h); }

 private:
  static platform::FileSystem& real() { return platform::RealFiles(); }
  void CountChange() {
    // With a crash point of 3, two changing calls go through and the third ends the process.
    if (++changes_ >= crashAt_) raise(SIGKILL);
  }

  long crashAt_;
  long changes_ = 0;
};

}  // namespace

void InstallPackCrashHookFromEnvironment() {
  const char* value = std::getenv("KALIVEN_TEST_CRASH_IN_PACK");
  if (value == nullptr || *value == '\0') return;
  long crashAt = std::strtol(value, nullptr, 10);
  // Text that is not a number parses to 0 and, like a negative value, leaves the real file
  // services in place.
  if (crashAt < 1) return;
  // Static, since SetFiles receives only a pointer and the file services are used long after this
  // returns.
  static CrashingFiles files(crashAt);
  platform::SetFiles(&files);
}

void InstallFreeSpaceHookFromEnvironment() {
  const char* bytes = std::getenv("KALIVEN_TEST_FREE_SPACE");
  // "0" is a usable value and simulates a full disk; an empty one is skipped because it would
  // parse to the same 0.
  if (bytes != nullptr && *bytes != '\0') platform::SetFreeDiskSpaceForTesting(std::strtoull(bytes, nullptr, 10));
}

}  // namespace kaliven

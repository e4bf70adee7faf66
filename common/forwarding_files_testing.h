// Test helper: a FileSystem that passes every call to the real one, so a
// test overrides only the calls it wants to fail.
#pragma once

#include "platform/files.h"

namespace kaliven::test {

// Base for test doubles: a derived class overrides the calls it wants to change and can call the
// base method for the cases that should go through. It takes effect once installed, for which
// ScopedFiles below serves.
class ForwardingFiles : public platform::FileSystem {
 public:
  using Handle = platform::Handle;

  uint16_t Open(std::string_view path, platform::Access access, platform::Sharing sharing, Handle& out) override;
  uint16_t Create(std::string_view path, Handle& out) override;
  uint16_t CreateUnique(std::string_view directory, std::string& name, Handle& out) override;
  uint16_t Close(Handle handle) override;
  uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) override;
  uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) override;
  uint16_t Seek(Handle handle, int64_t offset, platform::SeekFrom from, int64_t& position) override;
  uint16_t ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) override;
  uint16_t WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count, uint32_t& written) override;
  uint16_t Size(Handle handle, uint64_t& size) override;
  uint16_t Truncate(Handle handle, uint64_t size) override;
  uint16_t Commit(Handle handle) override;
  uint16_t Duplicate(Handle handle, Handle& out) override;
  uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) override;
  uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) override;
  uint16_t Delete(std::string_view path) override;
  uint16_t Rename(std::string_view from, std::string_view to) override;
  uint16_t Replace(std::string_view from, std::string_view to) override;
  uint16_t GetAttributes(std::string_view path, uint8_t& attributes) override;
  platform::ExtendedError LastError() const override;

 protected:
  // Asks for the real file system by name rather than through platform::Files(), which would give
  // back the installed double and make each forwarded call run into itself. It is protected so
  // that derived classes can reach the real files too.
  static platform::FileSystem& Real() { return platform::RealFiles(); }
};

// Installs files with platform::SetFiles for the scope, then the real ones again.
class ScopedFiles {
 public:
  // Only the address is handed over, so files must outlive this object: declare the double first
  // and the scope after it.
  explicit ScopedFiles(platform::FileSystem& files) { platform::SetFiles(&files); }
  // Does not bring back a double installed earlier. When scopes are nested, the end of the inner
  // one leaves the real files in use for the rest of the outer one.
  ~ScopedFiles() { platform::SetFiles(nullptr); }
  ScopedFiles(const ScopedFiles&) = delete;
  ScopedFiles& operator=(const ScopedFiles&) = delete;
};

}  // namespace kaliven::test

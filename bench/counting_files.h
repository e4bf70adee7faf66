// A file system that counts every call and passes it on to the real one.
// Installed with platform::SetFiles, it counts exactly the file calls the
// store makes (each is one system call on Linux, a region lock one fcntl).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kaliven::bench {

// Counts file operations by adding one to a public counter and then forwarding the unchanged
// arguments to platform::RealFiles(), whose result code and out parameters go straight back to the
// caller. The count goes up before the call, so an operation that fails is counted like one that
// succeeds. The object keeps no handles, paths or errors of its own, only the counters. No method
// resets them, so a caller measuring one stretch of work compares values before and after it, or
// zeroes the fields.
class CountingFiles : public platform::FileSystem {
 public:
  using Handle = platform::Handle;

  uint16_t Open(std::string_view dosPath, platform::Access access, platform::Sharing sharing, Handle& out) override {
    ++opens;
    return Real().Open(dosPath, access, sharing, out);
  }
  uint16_t Create(std::string_view dosPath, Handle& out) override {
    ++opens;
    return Real().Create(dosPath, out);
  }
  uint16_t CreateUnique(std::string_view dosDirectory, std::string& dosName, Handle& out) override {
    ++opens;
    return Real().CreateUnique(dosDirectory, dosName, out);
  }
  uint16_t Close(Handle handle) override {
    ++closes;
    return Real().Close(handle);
  }
  // Counts calls, not bytes: a read that gets 0 bytes weighs as much as a full one.
  uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) override {
    ++reads;
    return Real().Read(handle, buffer, count, got);
  }
  uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) override {
    ++writes;
    return Real().Write(handle, buffer, count, written);
  }
  uint16_t Seek(Handle handle, int64_t offset, platform::SeekFrom from, int64_t& position) override {
    ++seeks;
    return Real().Seek(handle, offset, from, position);
  }
  // Shares its counter with Read, but needs no Seek first: Seek plus Read adds 2 to Total(),
  // ReadAt adds 1.
  uint16_t ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) override {
    ++reads;
    return Real().ReadAt(handle, offset, buffer, count, got);
  }
  uint16_t WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count, uint32_t& written) override {
    ++writes;
    return Real().WriteAt(handle, offset, buffer, count, written);
  }
  uint16_t Size(Handle handle, uint64_t& size) override {
    ++sizes;
    return Real().Size(handle, size);
  }
  uint16_t Truncate(Handle handle, uint64_t size) override {
    ++truncates;
    return Real().Truncate(handle, size);
  }
  uint16_t Commit(Handle handle) override {
    ++commits;
    return Real().Commit(handle);
  }
  uint16_t CommitData(Handle handle) override {
    ++commits;
    return Real().CommitData(handle);
  }
  // Reads through a map are no calls: the map is the real one's.
  std::unique_ptr<platform::MappedFile> MapForReading(Handle handle) override { return Real().MapForReading(handle); }
  // Not counted in opens, so closes can exceed it: one Open, one Duplicate and two Closes give
  // opens 1, closes 2.
  uint16_t Duplicate(Handle handle, Handle& out) override {
    ++duplicates;
    return Real().Duplicate(handle, out);
  }
  // A refused lock counts too, so repeated attempts can leave locks above unlocks.
  uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) override {
    ++locks;
    return Real().LockRegion(handle, offset, length);
  }
  uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) override {
    ++unlocks;
    return Real().UnlockRegion(handle, offset, length);
  }
  uint16_t Delete(std::string_view dosPath) override {
    ++others;
    return Real().Delete(dosPath);
  }
  uint16_t Rename(std::string_view fromDosPath, std::string_view toDosPath) override {
    ++others;
    return Real().Rename(fromDosPath, toDosPath);
  }
  uint16_t GetAttributes(std::string_view dosPath, uint8_t& attributes) override {
    ++others;
    return Real().GetAttributes(dosPath, attributes);
  }
  platform::ExtendedError LastError() const override { return platform::RealFiles().LastError(); }

  // A new counter must be added to this sum as well, or its calls go missing from the total.
  uint64_t Total() const {
    return opens + closes + reads + writes + seeks + sizes + truncates + commits + duplicates + locks + unlocks +
           others;
  }

  uint64_t opens = 0, closes = 0, reads = 0, writes = 0, seeks = 0, sizes = 0, truncates = 0, commits = 0,
           duplicates = 0, locks = 0, unlocks = 0, others = 0;

 private:
  // Must name the real file system, not the installed one: with this object installed, forwarding
  // there would call itself without end.
  static platform::FileSystem& Real() { return platform::RealFiles(); }
};

}  // namespace kaliven::bench

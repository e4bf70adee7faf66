// File services in DOS form.
//
// Every file the store, the engine, the pack utility and the editor touch goes
// through this interface. Paths are DOS paths ("C:\BBS\DISPLAY\WELCOME.ANS",
// relative paths, both separators); the implementation resolves them through
// the drive table (drives.h) to host paths. Results are DOS error codes, 0 on
// success, with the extended error (function 59h) kept for LastError().
//
// The shape follows LevelDB's Env: one small virtual interface, the real
// Linux implementation (Files() by default), and wrappers for tests that
// inject faults (fault_injection.h). Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/mapped_file.h"

namespace kaliven::platform {

// DOS error codes (interrupt 21h results and function 59h extended codes).
namespace dos {
constexpr uint16_t kOk = 0;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInvalidAccessCode = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kDriveNotReady = 21;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kDiskFull = 39;  // extended code "insufficient disk space"
}  // namespace dos

enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class Sharing : uint8_t { Compatibility = 0, DenyAll = 1, DenyWrite = 2, DenyRead = 3, DenyNone = 4 };
enum class SeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };

// File attribute bits as DOS reports them (function 43h).
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// The last failure as DOS function 59h reports it.
struct ExtendedError {
  uint16_t code = 0;       // extended error code (dos::k...)
  uint8_t errorClass = 0;  // 1 out of resource, 3 authorization, 7 application, 8 not found, 10 locked, 11 media, 13 unknown ...
  uint8_t action = 0;      // 1 retry, 3 retry after user, 4 abort, 5 immediate exit, 6 ignore, 7 user intervention
  uint8_t locus = 0;       // 1 unknown, 2 block device, 3 network, 4 serial device, 5 memory
};

using Handle = int;  // a file descriptor; kNoHandle when closed
constexpr Handle kNoHandle = -1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file. Read-only files (owner write bit clear) refuse
  // Write and ReadWrite access with 5, for root too.
  virtual uint16_t Open(std::string_view dosPath, Access access, Sharing sharing, Handle& out) = 0;
  // Creates a file read/write with normal attributes; an existing file is
  // truncated to length 0 (DOS function 3Ch).
  virtual uint16_t Create(std::string_view dosPath, Handle& out) = 0;
  // Creates a new file with a unique 8-hex-digit name in dosDirectory (which
  // may or may not end in a backslash); dosName receives the full DOS name.
  virtual uint16_t CreateUnique(std::string_view dosDirectory, std::string& dosName, Handle& out) = 0;
  virtual uint16_t Close(Handle handle) = 0;

  // Sequential transfers at the handle's position. A Write of 0 bytes
  // truncates the file at the current position (DOS function 40h, CX = 0).
  virtual uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) = 0;
  virtual uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) = 0;
  virtual uint16_t Seek(Handle handle, int64_t offset, SeekFrom from, int64_t& position) = 0;

  // Positioned transfers (pread/pwrite); they leave the handle's position
  // alone. A short read at the end of the file is not an error: got says how
  // many bytes arrived.
  virtual uint16_t ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) = 0;
  virtual uint16_t WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count, uint32_t& written) = 0;
  virtual uint16_t Size(Handle handle, uint64_t& size) = 0;
  virtual uint16_t Truncate(Handle handle, uint64_t size) = 0;

  virtual uint16_t Commit(Handle handle) = 0;                   // fsync (function 68h)
  // Brings the file's contents to the disk with only the metadata needed to
  // read them back (its size), not its times: fdatasync. The default, for
  // wrappers and fakes, is a full Commit.
  virtual uint16_t CommitData(Handle handle) { return Commit(handle); }
  virtual uint16_t Duplicate(Handle handle, Handle& out) = 0;   // dup (function 45h)

  // DOS region locks (function 5Ch): exclusive, on the given offsets and
  // lengths, refused with 33 (lock violation) by another handle's lock, by
  // an overlapping lock of the same handle; an unlock must name exactly a
  // region the handle holds. Closing a handle drops its locks, and only its.
  virtual uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) = 0;
  virtual uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) = 0;

  virtual uint16_t Delete(std::string_view dosPath) = 0;
  virtual uint16_t Rename(std::string_view fromDosPath, std::string_view toDosPath) = 0;
  // Renames fromDosPath over toDosPath in one step (POSIX rename): an
  // existing toDosPath is replaced, and whoever opens it sees the old file or
  // the new one. Rename, like DOS, refuses an existing target; this is how a
  // file is replaced crash-safely (write a work file, Commit, Replace). A
  // read-only or directory target refuses with 5. The default, for simple
  // fakes, deletes the target and renames.
  virtual uint16_t Replace(std::string_view fromDosPath, std::string_view toDosPath) {
    Delete(toDosPath);
    return Rename(fromDosPath, toDosPath);
  }
  virtual uint16_t GetAttributes(std::string_view dosPath, uint8_t& attributes) = 0;

  // A read-only memory map of the open file, for reads without a system
  // call, where the file system keeps maps coherent with other processes'
  // writes (local disks); nullptr elsewhere (NFS, SMB, FUSE), when no map can
  // be made, and in wrappers and fakes (so that their reads are seen).
  virtual std::unique_ptr<MappedFile> MapForReading(Handle /*handle*/) { return nullptr; }

  // The extended error of the last failing call on this object.
  virtual ExtendedError LastError() const = 0;

  // ---- Rewriting a file that other processes may be reading ----------------
  //
  // The engine's open test and screen copy:
  //   Handle h;
  //   if (OpenForRewrite(dest, h) != 0) { LastError() says why; entry waits }
  //   ... (the file is open read/write and nobody else has it open) ...
  //   BeginRewrite(h);            // the file is now empty for the new contents
  //   Write(h, ...) ...           // the new contents
  //   FinishRewrite(h);           // the new contents become visible; h is closed
  // Close(h) instead of FinishRewrite leaves the old contents where it can
  // (see posix_files.cpp for how).
  //
  // OpenForRewrite refuses with 5 and extended error 32, class 10 (locked),
  // while any other handle of the file is open, in this process or another;
  // a read-only file refuses with 5 (extended 5). While the rewrite runs, a
  // reader that opens the file waits until FinishRewrite, or sees the old
  // file: never a mix of old and new.
  //
  // The defaults here suit simple fakes: an ordinary read/write open,
  // truncate, close.
  virtual uint16_t OpenForRewrite(std::string_view dosPath, Handle& out) {
    return Open(dosPath, Access::ReadWrite, Sharing::Compatibility, out);
  }
  // Creates dosPath, which must not exist yet (5 otherwise), so that nobody
  // sees it before it is complete: the handle writes a temporary file in the
  // same folder under a host name of its own (so a folder whose DOS path
  // leaves no room for another name works too), FinishRewrite puts it in
  // place (refused with 5 when a file of that name appeared meanwhile) and
  // Close abandons it. No BeginRewrite is needed. The default, for simple
  // fakes, creates the file itself.
  virtual uint16_t CreateForRewrite(std::string_view dosPath, Handle& out) { return Create(dosPath, out); }
  virtual uint16_t BeginRewrite(Handle handle) {
    int64_t position = 0;
    uint16_t result = Truncate(handle, 0);
    return result != 0 ? result : Seek(handle, 0, SeekFrom::Start, position);
  }
  virtual uint16_t FinishRewrite(Handle handle) { return Close(handle); }
};

// The process's file services: the real Linux ones unless a test installed
// another (a fault-injecting wrapper, say) with SetFiles.
FileSystem& Files();
// Test hook: installs fileSystem for the whole process (nullptr restores the
// real one). The caller keeps ownership.
void SetFiles(FileSystem* fileSystem);
// The real Linux implementation, whatever SetFiles installed.
FileSystem& RealFiles();

}  // namespace kaliven::platform

// The store's file layer: every access of the store to its files.
//
// A thin layer on platform::Files() that turns DOS results into store error
// numbers and keeps the first DOS error of the running operation (with the
// DOS function that produced it) for diagnostics:
//
//   call      DOS function  mapping
//   open      3Dh           2->9903, 3->9900, 4->9901, 12->9908, other->10140
//   create    3Ch           3->9900, 4->9901, other->10140
//   close     3Eh           6->9904, other->10140
//   delete    41h           2->9903, 3->9900, other->10140
//   size      4202h         6->9904, other->10140
//   read      3Fh           6->9904, other->10140; fewer bytes than asked 10070
//   write     40h           6->9904, other->10140; fewer bytes than asked 10075
//   flush     68h / 45h+3Eh 6->9904, other->10140
//
// A critical error of DOS (drive not ready; EIO on Linux) gives 10110 "Drive
// not ready" from every call. A full disk makes DOS write fewer bytes than
// asked, so on writes it gives 10075. All functions return 0 or a store
// error number; none touches StoreOk or StoreError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/mapped_file.h"
#include "store/pending_writes.h"

namespace kaliven::store {

struct StoreFile {
  platform::Handle handle = platform::kNoHandle;
  std::string name;  // DOS name
  // Reads go through this map where the file system allows one (data and
  // index files of an open fileblock; see MapStoreFile).
  std::unique_ptr<platform::MappedFile> map;
  // The file services that made the map: it serves only while they are the
  // process's (a test that installs others sees every read).
  const platform::FileSystem* mapOwner = nullptr;
  // While a save-mode sequence runs, its writes wait here (journal.h).
  PendingWrites* pending = nullptr;
  bool IsOpen() const { return handle != platform::kNoHandle; }
};

// The first DOS error of the running operation and the AX value of the DOS
// call that met it (e.g. 3F00h for a read); both 0 when none.
struct DosDiagnostics {
  uint16_t firstError = 0;
  uint16_t failingFunction = 0;
};
DosDiagnostics& CurrentDosDiagnostics();
void ResetDosDiagnostics();

// Opens an existing file read/write (or read-only), in compatibility mode
// or, for an effective network, deny-none.
uint16_t OpenStoreFile(StoreFile& file, std::string_view name, bool readOnly, bool denyNone);
// Creates (or empties) a file with normal attributes, open read/write.
uint16_t CreateStoreFile(StoreFile& file, std::string_view name);
// Reads the file through a memory map from now on, where one can be made
// (else reads stay pread).
void MapStoreFile(StoreFile& file);
// Closes the file if open; the handle becomes closed whatever the result.
uint16_t CloseStoreFile(StoreFile& file);
uint16_t DeleteStoreFile(std::string_view name);
bool StoreFileExists(std::string_view name);

uint16_t StoreFileSize(StoreFile& file, uint64_t& size);
// Reads exactly count bytes at offset (10070 when fewer arrive).
uint16_t ReadStoreFile(StoreFile& file, uint64_t offset, void* buffer, uint32_t count);
// Reads up to count bytes at offset; got says how many arrived.
uint16_t ReadStoreFileSome(StoreFile& file, uint64_t offset, void* buffer, uint32_t count, uint32_t& got);
// Writes exactly count bytes at offset (10075 when fewer are written).
uint16_t WriteStoreFile(StoreFile& file, uint64_t offset, const void* buffer, uint32_t count);
// Writes count zero bytes at offset, in blocks of 1536.
uint16_t ZeroFillStoreFile(StoreFile& file, uint64_t offset, uint64_t count);
// Cuts the file at size (DOS: a write of 0 bytes at that position).
uint16_t TruncateStoreFile(StoreFile& file, uint64_t size);
// Brings the file's data to the disk (fdatasync; a duplicated handle closed
// when that fails). With networked true a failing duplicate gives 10150.
uint16_t FlushStoreFile(StoreFile& file, bool networked);
// Writes the pending runs of a sequence to the file itself and forgets them.
uint16_t WritePendingRuns(StoreFile& file);

// Region locks, used by the network support: one attempt, 0 or 10140.
uint16_t LockStoreFileRegion(StoreFile& file, uint32_t offset, uint32_t length);
uint16_t UnlockStoreFileRegion(StoreFile& file, uint32_t offset, uint32_t length);

}  // namespace kaliven::store

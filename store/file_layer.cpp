/*
 * Passes the store's file calls to platform::Files() and turns each failing result into a store
 * error number through MapError. A read is answered from the memory map or the handle, and bytes
 * still held in file.pending are then laid over it. A write stops in file.pending while one is
 * attached and otherwise goes straight to the file; WritePendingRuns later moves the held bytes
 * there. The record of the first DOS error is shared by all files and stays until
 * ResetDosDiagnostics.
 */
#include "store/file_layer.h"

#include <algorithm>
#include <vector>

#include "platform/dos_error.h"
#include "store/store_errors.h"

namespace kaliven::store {

namespace {

using platform::Files;
namespace dos = platform::dos;

DosDiagnostics diagnostics;

// AX values of the DOS calls, kept as the failing function.
enum : uint16_t {
  kFnCreate = 0x3C00,
  kFnOpen = 0x3D00,
  kFnClose = 0x3E00,
  kFnRead = 0x3F00,
  kFnWrite = 0x4000,
  kFnDelete = 0x4100,
  kFnSeekEnd = 0x4202,
  kFnDuplicate = 0x4500,
  kFnLock = 0x5C00,
  kFnUnlock = 0x5C01,
  kFnCommit = 0x6800,
};

enum class Call { Open, Create, Close, Delete, Size, Read, Write, Flush, Lock };

// A firstError of 0 means nothing is recorded yet. Later failures, such as one met while cleaning
// up, leave the first pair untouched, so the diagnostics keep naming the cause.
void Remember(uint16_t dosError, uint16_t function) {
  if (diagnostics.firstError == 0) {
    diagnostics.firstError = dosError;
    diagnostics.failingFunction = function;
  }
}

// Maps a failing DOS result of one kind of call to the store's number.
uint16_t MapError(Call call, uint16_t dosError, uint16_t function) {
  Remember(dosError, function);
  // Tested before the switch, so a critical error gives the same number whatever kind of call met
  // it.
  if (platform::IsCriticalError(dosError)) return kDriveNotReady;
  switch (call) {
    case Call::Open:
      if (dosError == dos::kFileNotFound) return kFileNotFound;
      if (dosError == dos::kPathNotFound) return kInvalidPathName;
      if (dosError == dos::kTooManyOpenFiles) return kTooManyOpenFiles;
      if (dosError == dos::kInvalidAccessCode) return kInvalidAccessCode;
      return kAccessNotPossible;
    case Call::Create:
      if (dosError == dos::kPathNotFound) return kInvalidPathName;
      if (dosError == dos::kTooManyOpenFiles) return kTooManyOpenFiles;
      return kAccessNotPossible;
    case Call::Delete:
      if (dosError == dos::kFileNotFound) return kFileNotFound;
      if (dosError == dos::kPathNotFound) return kInvalidPathName;
      return kAccessNotPossible;
    case Call::Write:
      // Only a write treats a full disk separately; its other errors fall through to the invalid
      // handle test shared with close, size, read and flush.
      if (dosError == dos::kDiskFull) return kFileWriteError;
      [[fallthrough]];
    case Call::Close:
    case Call::Size:
    case Call::Read:
    case Call::Flush:
      if (dosError == dos::kInvalidHandle) return kInvalidHandle;
      return kAccessNotPossible;
    case Call::Lock:
      return kAccessNotPossible;
  }
  return kAccessNotPossible;
}

}  // namespace

DosDiagnostics& CurrentDosDiagnostics() { return diagnostics; }
void ResetDosDiagnostics() { diagnostics = {}; }

uint16_t OpenStoreFile(StoreFile& file, std::string_view name, bool readOnly, bool denyNone) {
  file.name = std::string(name);
  platform::Handle handle = platform::kNoHandle;
  const uint16_t result =
      Files().Open(name, readOnly ? platform::Access::Read : platform::Access::ReadWrite,
                   denyNone ? platform::Sharing::DenyNone : platform::Sharing::Compatibility, handle);
  // The access and sharing bits are added to the function as DOS has them in AL: read/write with
  // deny-none is recorded as 3D42h, read-only in compatibility mode as 3D00h.
  if (result != dos::kOk) return MapError(Call::Open, result, kFnOpen | (readOnly ? 0 : 2) | (denyNone ? 0x40 : 0));
  // Set only on success: after a failed open the file has its new name but keeps the handle value
  // it had before.
  file.handle = handle;
  return kNoError;
}

uint16_t CreateStoreFile(StoreFile& file, std::string_view name) {
  file.name = std::string(name);
  platform::Handle handle = platform::kNoHandle;
  const uint16_t result = Files().Create(name, handle);
  if (result != dos::kOk) return MapError(Call::Create, result, kFnCreate);
  file.handle = handle;
  return kNoError;
}

void MapStoreFile(StoreFile& file) {
  // A second call keeps the existing map. If no map can be made, file.map stays null and
  // ReadFromFile uses the handle.
  if (!file.IsOpen() || file.map != nullptr) return;
  file.map = Files().MapForReading(file.handle);
  file.mapOwner = &Files();
}

uint16_t CloseStoreFile(StoreFile& file) {
  file.map.reset();
  // Only detaches the pending writes, which the file does not own; nothing is written here. Bytes
  // that must reach the file need WritePendingRuns before the close.
  file.pending = nullptr;
  if (!file.IsOpen()) return kNoError;
  const uint16_t result = Files().Close(file.handle);
  file.handle = platform::kNoHandle;
  if (result != dos::kOk) return MapError(Call::Close, result, kFnClose);
  return kNoError;
}

uint16_t DeleteStoreFile(std::string_view name) {
  const uint16_t result = Files().Delete(name);
  if (result != dos::kOk) return MapError(Call::Delete, result, kFnDelete);
  return kNoError;
}

bool StoreFileExists(std::string_view name) {
  uint8_t attributes = 0;
  // A directory of that name does not count as a file. A failing call just means false and leaves
  // the diagnostics alone, since a missing file is an ordinary answer here.
  return Files().GetAttributes(name, attributes) == dos::kOk && (attributes & platform::kAttrDirectory) == 0;
}

uint16_t StoreFileSize(StoreFile& file, uint64_t& size) {
  const uint16_t result = Files().Size(file.handle, size);
  if (result != dos::kOk) return MapError(Call::Size, result, kFnSeekEnd);
  // Counts growth that is still pending: with 1000 bytes in the file and pending writes ending at
  // 1536, the size is 1536.
  if (file.pending != nullptr) size = std::max(size, file.pending->End());
  return kNoError;
}

namespace {

// Reads what the file itself holds, without pending writes. Reaching the end of the file is no
// error: the result is kNoError and got is smaller than count.
uint16_t ReadFromFile(StoreFile& file, uint64_t offset, uint8_t* bytes, uint32_t count, uint32_t& got) {
  got = 0;
  if (file.map != nullptr && file.mapOwner == &Files() && file.map->Read(offset, bytes, count, got)) return kNoError;
  // The map may have set got before it gave up, so the handle read starts again from the first
  // byte.
  got = 0;
  // DOS moves at most 65520 bytes per call; the pieces keep that rhythm.
  while (got < count) {
    // For example, 100000 bytes are read as 65520 and then 34480.
    const uint32_t piece = std::min<uint32_t>(count - got, 65520);
    uint32_t arrived = 0;
    const uint16_t result = Files().ReadAt(file.handle, offset + got, bytes + got, piece, arrived);
    if (result != dos::kOk) return MapError(Call::Read, result, kFnRead);
    got += arrived;
    if (arrived < piece) break;
  }
  return kNoError;
}

uint16_t WriteToFile(StoreFile& file, uint64_t offset, const void* buffer, uint32_t count) {
  uint32_t done = 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const uint32_t piece = std::min<uint32_t>(count - done, 65520);
    uint32_t written = 0;
    const uint16_t result = Files().WriteAt(file.handle, offset + done, bytes + done, piece, written);
    // Told before the result is examined, so the map also learns of bytes that arrived ahead of a
    // failure.
    if (file.map != nullptr) file.map->Extended(offset + done + written);
    if (result != dos::kOk) return MapError(Call::Write, result, kFnWrite);
    done += written;
    // DOS reported no error here, so the diagnostics stay as they were; only the store number
    // tells of the short write.
    if (written < piece) return kFileWriteError;
  }
  return kNoError;
}

}  // namespace

uint16_t ReadStoreFileSome(StoreFile& file, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  const uint16_t error = ReadFromFile(file, offset, bytes, count, got);
  if (error != kNoError) return error;
  // Without this a running sequence would read back the old bytes of places it has already
  // changed.
  if (file.pending != nullptr) file.pending->Overlay(offset, bytes, count, got);
  return kNoError;
}

uint16_t ReadStoreFile(StoreFile& file, uint64_t offset, void* buffer, uint32_t count) {
  uint32_t got = 0;
  const uint16_t error = ReadStoreFileSome(file, offset, buffer, count, got);
  if (error != kNoError) return error;
  return got == count ? kNoError : kFileReadError;
}

uint16_t WriteStoreFile(StoreFile& file, uint64_t offset, const void* buffer, uint32_t count) {
  // Success here only means the bytes are held; a disk error for them appears later, from
  // WritePendingRuns.
  if (file.pending != nullptr) {
    file.pending->Write(offset, buffer, count);
    return kNoError;
  }
  return WriteToFile(file, offset, buffer, count);
}

uint16_t WritePendingRuns(StoreFile& file) {
  if (file.pending == nullptr) return kNoError;
  // From the end backwards: the file grows before the headers at its start
  // name what it grew by, so a station stopped in between leaves headers
  // that fit the file.
  const auto& runs = file.pending->Runs();
  // Relies on the runs being ordered by offset: with runs at 0 and 8192, the one at 8192 is
  // written first.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const uint16_t error = WriteToFile(file, run->first, run->second.data(), static_cast<uint32_t>(run->second.size()));
    if (error != kNoError) return error;
  }
  // Cleared only after every run is written. After an error all runs remain, and a repeated call
  // writes the same bytes to the same offsets again.
  file.pending->Clear();
  return kNoError;
}

// Goes through WriteStoreFile, so the zeros are held back too while a sequence is pending. 4000
// bytes are written as 1536, 1536 and 928.
uint16_t ZeroFillStoreFile(StoreFile& file, uint64_t offset, uint64_t count) {
  static const std::vector<uint8_t> zeros(1536, 0);
  while (count > 0) {
    const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(count, zeros.size()));
    const uint16_t error = WriteStoreFile(file, offset, zeros.data(), piece);
    if (error != kNoError) return error;
    offset += piece;
    count -= piece;
  }
  return kNoError;
}

uint16_t TruncateStoreFile(StoreFile& file, uint64_t size) {
  // Acts on the file at once, even while writes are pending.
  const uint16_t result = Files().Truncate(file.handle, size);
  if (file.map != nullptr) file.map->Truncated(size);
  if (result != dos::kOk) return MapError(Call::Write, result, kFnWrite);
  return kNoError;
}

// Returns kNoError only when CommitData succeeds. The duplicate is still tried after a
// non-critical failure, but even if it closes well the commit's error is returned.
uint16_t FlushStoreFile(StoreFile& file, bool networked) {
  const uint16_t result = Files().CommitData(file.handle);
  if (result == dos::kOk) return kNoError;
  if (platform::IsCriticalError(result)) return MapError(Call::Flush, result, kFnCommit);
  // Without commit DOS brings a file to the disk by closing a duplicate.
  platform::Handle duplicate = platform::kNoHandle;
  const uint16_t dupResult = Files().Duplicate(file.handle, duplicate);
  if (dupResult != dos::kOk) {
    // Needed because the networked return below bypasses MapError. On the other path MapError's
    // own call to Remember then changes nothing.
    Remember(dupResult, kFnDuplicate);
    if (networked) return kTooFewHandlesForFlush;
    return MapError(Call::Flush, dupResult, kFnDuplicate);
  }
  const uint16_t closeResult = Files().Close(duplicate);
  if (closeResult != dos::kOk) return MapError(Call::Flush, closeResult, kFnClose);
  // Closing a duplicate does not reach the disk on Linux: report the commit.
  return MapError(Call::Flush, result, kFnCommit);
}

// A region held by another station and other non-critical failures give the same number;
// firstError tells them apart, if no earlier error is recorded.
uint16_t LockStoreFileRegion(StoreFile& file, uint32_t offset, uint32_t length) {
  const uint16_t result = Files().LockRegion(file.handle, offset, length);
  if (result != dos::kOk) return MapError(Call::Lock, result, kFnLock);
  return kNoError;
}

uint16_t UnlockStoreFileRegion(StoreFile& file, uint32_t offset, uint32_t length) {
  const uint16_t result = Files().UnlockRegion(file.handle, offset, length);
  if (result != dos::kOk) return MapError(Call::Lock, result, kFnUnlock);
  return kNoError;
}

}  // namespace kaliven::store

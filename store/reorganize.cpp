// Reorganization: rebuilds a fileblock from its data file alone.
//
// It is the repair path for a fileblock that cannot be opened any more (a
// lost or damaged index, a data file left with its update flag set) and the
// way to drop deleted records. One run goes through these states:
//
//   before        data file (+ index and dialog file)
//   renamed       save file only (the old data file under its save name)
//   created       save file + empty new fileblock
//   copied        new data file with every kept record (numbered 1..n),
//                 empty keys, no save file
//   done          complete fileblock (+ report file if duplicates were found)
//
// Restart rules that follow from these states: a run that stopped in
// "renamed" leaves only the save file, and the next run continues from it; a
// run that stopped in "created" (during the copy) leaves the save file and a
// partial new data file, and the next run refuses with 10465 until the
// partial data file is removed (the save file still holds every record); a
// run that stopped after "copied" leaves a complete data file whose index is
// missing or incomplete, so the next open fails (10010) until the next run
// rebuilds the keys from it.
//
// Duplicate report (data part + "MSG"), created (emptied) at the first
// record whose key is refused: as a duplicate by a key without duplicates,
// or as longer than its key (10125; a record from somewhere else, say a set
// number of more digits than key 1 holds). Such a record cannot be indexed;
// ending the run there would leave a database that no rebuild can mend, so
// it is reported and removed like a duplicate.
// For each record removed, four lines, each ended by CR LF:
//
//   line  content
//   1     "Key " + the key string (raw bytes, as built)
//   2     "with Number " + the key number in decimal + " duplicate!"
//   3     "Dump follows"
//   4     the record's bytes as stored (record length bytes, any values)
//
// An I/O error while creating or writing the report ends the run with
// 9500 + the DOS error number (9500 + 101, the disk write error, when a
// write stops short).
#include "store/reorganize.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/files.h"
#include "store/file_layer.h"
#include "store/file_names.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven {

namespace {

namespace dos = platform::dos;
using platform::Files;
using platform::Handle;
using platform::kNoHandle;

using store::CloseStoreFile;
using store::CreateStoreFile;
using store::DeleteStoreFile;
using store::OpenStoreFile;
using store::ReadStoreFile;
using store::ReadStoreFileSome;
using store::StoreFile;
using store::StoreFileExists;
using store::WriteStoreFile;

constexpr uint16_t kErrorRecordLength = store::kBadRecordLength;
constexpr uint16_t kErrorKeyCount = store::kBadKeyCount;
constexpr uint16_t kErrorReadShort = store::kFileReadError;
constexpr uint16_t kErrorDuplicateKey = store::kDuplicateKey;
constexpr uint16_t kErrorKeyTooLong = store::kKeyTooLong;
constexpr uint16_t kErrorInUse = store::kTemporaryLockPrevents;  // 10399 "A lock prevents the operation"
constexpr uint16_t kErrorNotInitialised = store::kNotInitialised;
// Numbers only the reorganization raises.
constexpr uint16_t kErrorNoDataFile = 10410;
constexpr uint16_t kErrorNoWorkBuffers = 10411;
constexpr uint16_t kErrorOver64K = 10412;
constexpr uint16_t kErrorNoCopyBuffer = 10420;
constexpr uint16_t kErrorAborted = 10460;
constexpr uint16_t kErrorBothFilesExist = 10465;
constexpr uint16_t kReportErrorBase = 9500;
constexpr uint16_t kReportWriteShort = 101;  // the disk write error of a text file

constexpr int32_t kMinRecordLength = 22;
constexpr int32_t kMaxSectionLength = 65535;
constexpr uint32_t kCopyChunk = 2048;
constexpr uint32_t kMaxCopyBuffer = 63488;

bool AccessRefused(uint16_t code) {
  return code == dos::kAccessDenied || code == dos::kSharingViolation || code == dos::kLockViolation;
}

// DOS refuses the rename of a file that another program holds open; Linux
// does not, and an editor or engine that kept writing into the moved file
// would lose its changes. So the data file first goes through the
// platform's open test, which refuses while any other handle of the file is
// open anywhere (a sharing violation; a read-only file is refused for its
// attribute instead, and renames all the same).
bool HeldOpenElsewhere(const std::string& name) {
  Handle probe = kNoHandle;
  if (Files().OpenForRewrite(name, probe) == dos::kOk) {
    Files().Close(probe);  // no rewrite begun: the file stays as it is
    return false;
  }
  return Files().LastError().code == dos::kSharingViolation;
}

// ---------------------------------------------------------------------------
// Copying a file (the save file on another drive)
// ---------------------------------------------------------------------------

// Copies from to to and deletes from. The buffer is the largest multiple of
// 2048 bytes the heap supplies, at most 63488. On failure both files are
// closed and the partial copy is deleted, so that the source stays the only
// copy: a partial save file next to the data file would make the next run
// refuse with 10465, and the advice for that error is to delete the data file.
uint16_t CopyAndDeleteSource(const std::string& from, const std::string& to) {
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t size = kMaxCopyBuffer;
  for (; size >= kCopyChunk; size -= kCopyChunk) {
    buffer.reset(new (std::nothrow) uint8_t[size]);
    if (buffer) break;
  }
  if (!buffer) return kErrorNoCopyBuffer;

  StoreFile source;
  uint16_t error = OpenStoreFile(source, from, true, false);
  if (error != 0) return error;
  StoreFile destination;
  error = CreateStoreFile(destination, to);
  if (error != 0) {
    CloseStoreFile(source);
    return error;
  }
  uint64_t offset = 0;
  for (;;) {
    uint32_t got = 0;
    error = ReadStoreFileSome(source, offset, buffer.get(), size, got);
    if (error != 0 || got == 0) break;
    error = WriteStoreFile(destination, offset, buffer.get(), got);
    if (error != 0) break;
    offset += got;
  }
  uint16_t closeSource = CloseStoreFile(source);
  uint16_t closeDestination = CloseStoreFile(destination);
  if (error == 0) error = closeSource != 0 ? closeSource : closeDestination;
  if (error != 0) {
    DeleteStoreFile(to);
    return error;
  }
  return DeleteStoreFile(from);
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

class Reorganizer {
 public:
  Reorganizer(const ReorganizeNames& names, int32_t recordLength, uint16_t keyCount, const KeyDescriptor* keys,
              BuildKeyFunction buildKey)
      : names_(names), recordLength_(recordLength), keyCount_(keyCount), keys_(keys), buildKey_(buildKey) {}

  // Returns 0 on success or the error of the run; StoreOk/StoreError are set
  // by the caller from it.
  uint16_t Run() {
    uint16_t error = MoveDataFileAside();
    if (error != 0) return error;

    CreateFileblock(names_.fileblockName, recordLength_, keyCount_, keys_);
    if (!StoreOk) return StoreError;
    OpenFileblock(fileblock_, names_.fileblockName, false, false, false, false);
    if (!StoreOk) return Fail(StoreError);

    oldRecord_.reset(new (std::nothrow) uint8_t[recordLength_]);
    newRecord_.reset(new (std::nothrow) uint8_t[recordLength_]);
    if (!oldRecord_ || !newRecord_) return Fail(kErrorNoWorkBuffers);

    error = CopyRecords();
    if (error != 0) return Fail(error);
    error = BuildKeys();
    if (error != 0) return Fail(error);
    return Finish();
  }

 private:
  // Steps up to "renamed": the old data file ends up as the save file.
  uint16_t MoveDataFileAside() {
    bool dataExists = StoreFileExists(names_.dataFile);
    bool saveExists = StoreFileExists(names_.saveFile);
    if (dataExists && saveExists) return kErrorBothFilesExist;
    if (dataExists && HeldOpenElsewhere(names_.dataFile)) return kErrorInUse;

    uint16_t code = Files().Rename(names_.dataFile, names_.saveFile);
    if (code == dos::kOk) return 0;
    if (AccessRefused(code)) return kErrorInUse;
    if (StoreFileExists(names_.saveFile)) return 0;  // left by a run that stopped after the rename
    if (!names_.hasSavePart) return kErrorNoDataFile;
    // The save file is on another drive: copy across.
    DeleteStoreFile(names_.indexFile);
    return CopyAndDeleteSource(names_.dataFile, names_.saveFile);
  }

  // The built-in record selection: a non-zero deletion marker drops the
  // record, any other is copied unchanged.
  bool KeepRecord(const uint8_t* oldRecord, uint8_t* newRecord) const {
    if (DeletionMarker(oldRecord) != 0) return false;
    std::memcpy(newRecord, oldRecord, recordLength_);
    return true;
  }

  static uint32_t DeletionMarker(const uint8_t* record) {
    return uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
  }

  // Calls the progress hook, if set; a hook that clears StoreOk aborts.
  bool ProgressAllows(uint16_t keyNumber, int32_t count, int32_t keptOrAdded) {
    if (ReorganizeProgress == nullptr) return true;
    StoreOk = true;
    StoreError = 0;
    ReorganizeProgress(keyNumber, count, keptOrAdded, newRecord_.get(), uint16_t(recordLength_));
    return StoreOk;
  }

  // Copy phase: every record in use goes into the new data file, in order.
  uint16_t CopyRecords() {
    uint16_t error = OpenStoreFile(saveFile_, names_.saveFile, false, false);
    if (error != 0) return error;
    uint32_t length = uint32_t(recordLength_);
    error = ReadStoreFile(saveFile_, 0, oldRecord_.get(), length);  // the old header record
    if (error != 0) return error;

    int32_t read = 0;
    int32_t kept = 0;
    for (;;) {
      error = ReadStoreFile(saveFile_, uint64_t(read + 1) * length, oldRecord_.get(), length);
      if (error == kErrorReadShort) break;  // end of file; a trailing partial record is dropped
      if (error != 0) return error;
      ++read;
      if (KeepRecord(oldRecord_.get(), newRecord_.get())) {
        int32_t recordNumber = 0;
        AddRecord(fileblock_, recordNumber, newRecord_.get());
        if (!StoreOk) return StoreError;
        ++kept;
      }
      if (!ProgressAllows(0, read, kept)) return kErrorAborted;
    }

    StoreOk = true;
    StoreError = 0;
    FlushFileblock(fileblock_);
    if (!StoreOk) return StoreError;
    error = CloseStoreFile(saveFile_);
    if (error != 0) return error;
    return DeleteStoreFile(names_.saveFile);
  }

  std::string BuildKey(uint16_t keyNumber) {
    std::string key;
    buildKey_(key, newRecord_.get(), keyNumber);
    if (key.size() > size_t(kMaxKeyLength)) key.resize(kMaxKeyLength);
    return key;
  }

  // Key phase: all keys built anew from the records; a record refused by a
  // key without duplicates is reported and removed.
  uint16_t BuildKeys() {
    int32_t records = UsedRecords(fileblock_);
    if (!StoreOk) return StoreError;
    for (uint16_t keyNumber = 1; keyNumber <= keyCount_; ++keyNumber) {
      int32_t added = 0;
      for (int32_t recordNumber = 1; recordNumber <= records; ++recordNumber) {
        ReadRecord(fileblock_, recordNumber, newRecord_.get(), false);
        if (!StoreOk) return StoreError;
        if (DeletionMarker(newRecord_.get()) != 0) continue;  // removed earlier in this phase

        std::string key = BuildKey(keyNumber);
        if (!key.empty() || store::Globals().addEmptyKeys) {
          AddKey(fileblock_, keyNumber, recordNumber, key);
          if (StoreOk) {
            ++added;
          } else if (StoreError != kErrorDuplicateKey && StoreError != kErrorKeyTooLong) {
            return StoreError;
          } else {
            uint16_t error = ReportDuplicate(key, keyNumber);
            if (error != 0) return error;
            RemoveRecord(recordNumber, keyNumber);
          }
        }
        if (!ProgressAllows(keyNumber, recordNumber, added)) return kErrorAborted;
      }
    }
    return 0;
  }

  // Takes a refused record out of the keys already built and frees its
  // slot. Errors are ignored: the record is reported already.
  void RemoveRecord(int32_t recordNumber, uint16_t refusedKey) {
    for (uint16_t keyNumber = 1; keyNumber < refusedKey; ++keyNumber) {
      std::string key = BuildKey(keyNumber);
      if (key.empty() && !store::Globals().addEmptyKeys) continue;  // it got no entry
      DeleteKey(fileblock_, keyNumber, recordNumber, key);
    }
    DeleteRecord(fileblock_, recordNumber);
    StoreOk = true;
    StoreError = 0;
  }

  uint16_t ReportDuplicate(const std::string& key, uint16_t keyNumber) {
    if (reportHandle_ == kNoHandle) {
      uint16_t code = Files().Create(names_.reportFile, reportHandle_);
      if (code != dos::kOk) {
        reportHandle_ = kNoHandle;
        return kReportErrorBase + code;
      }
    }
    std::string group = "Key " + key + "\r\n";
    group += "with Number " + std::to_string(keyNumber) + " duplicate!\r\n";
    group += "Dump follows\r\n";
    group.append(reinterpret_cast<const char*>(newRecord_.get()), size_t(recordLength_));
    group += "\r\n";
    uint32_t written = 0;
    uint16_t code = Files().Write(reportHandle_, group.data(), uint32_t(group.size()), written);
    if (code != dos::kOk) return kReportErrorBase + code;
    if (written < group.size()) return kReportErrorBase + kReportWriteShort;
    return 0;
  }

  // "done": the report is closed and the fileblock closed; the close's result
  // is the run's.
  uint16_t Finish() {
    oldRecord_.reset();
    newRecord_.reset();
    uint16_t reportError = 0;
    if (reportHandle_ != kNoHandle) {
      uint16_t code = Files().Close(reportHandle_);
      reportHandle_ = kNoHandle;
      if (code != dos::kOk) reportError = kReportErrorBase + code;
    }
    StoreOk = true;
    StoreError = 0;
    CloseFileblock(fileblock_);
    if (!StoreOk) return StoreError;
    return reportError;
  }

  // Ends the run with an error: everything opened is closed and the new
  // index file deleted. The new data file remains, and the save file too if
  // the copy had not finished.
  uint16_t Fail(uint16_t error) {
    CloseStoreFile(saveFile_);
    oldRecord_.reset();
    newRecord_.reset();
    if (fileblock_ != nullptr) CloseFileblock(fileblock_);
    if (reportHandle_ != kNoHandle) Files().Close(reportHandle_);
    reportHandle_ = kNoHandle;
    DeleteStoreFile(names_.indexFile);
    return error;
  }

  const ReorganizeNames& names_;
  int32_t recordLength_;
  uint16_t keyCount_;
  const KeyDescriptor* keys_;
  BuildKeyFunction buildKey_;

  Fileblock* fileblock_ = nullptr;
  StoreFile saveFile_;
  Handle reportHandle_ = kNoHandle;
  std::unique_ptr<uint8_t[]> oldRecord_;
  std::unique_ptr<uint8_t[]> newRecord_;
};

}  // namespace

ReorganizeNames SplitReorganizeNames(std::string_view baseName) {
  store::BaseNameParts parts = store::SplitBaseName(baseName);
  ReorganizeNames names;
  names.dataFile = store::FileNameWithExtension(parts.data, "DAT");
  names.indexFile = store::FileNameWithExtension(parts.index, "IX");
  names.saveFile = store::FileNameWithExtension(parts.save, "SAV");
  names.reportFile = store::FileNameWithExtension(parts.data, "MSG");
  names.fileblockName = parts.data + ";" + parts.index;
  // A save part of its own: a third part that is not empty.
  size_t first = baseName.find(';');
  size_t second = first == std::string_view::npos ? first : baseName.find(';', first + 1);
  names.hasSavePart = second != std::string_view::npos && !parts.save.empty() && parts.save != parts.data;
  return names;
}

void ReorganizeFileblock(std::string_view baseName, int32_t recordLength, uint16_t keyCount, const KeyDescriptor* keys,
                         BuildKeyFunction buildKey) {
  StoreOk = true;
  StoreError = 0;
  store::ResetDosDiagnostics();
  uint16_t error = 0;
  // Checks that need no file come first, so that a refused call moves nothing.
  if (!store::Globals().initialised) {
    error = kErrorNotInitialised;
  } else if (recordLength > kMaxSectionLength) {
    error = kErrorOver64K;
  } else if (recordLength < kMinRecordLength) {
    error = kErrorRecordLength;
  } else if (keyCount > kMaxKeys) {
    error = kErrorKeyCount;
  } else {
    ReorganizeNames names = SplitReorganizeNames(baseName);
    Reorganizer reorganizer(names, recordLength, keyCount, keys, buildKey);
    error = reorganizer.Run();
  }
  StoreOk = error == 0;
  StoreError = error;
}

}  // namespace kaliven

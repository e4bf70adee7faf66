// The large array: a table of rows x columns fixed-size elements that lives
// in memory when there is room and otherwise in a disk file under a name the
// caller gives.
//
// The engine's candidate list is one (one column, at most 101 rows of 179
// bytes), created per run on the node's own temporary file so that several
// nodes never share a backing file. Memory is tried first; a process-wide
// memory budget (SetLargeArrayMemoryBudget, a test hook) lets tests force the
// disk-file kind. Failures are reported as numbers (kLargeArray...), never
// thrown.
//
// Disk-file layout: the elements one after another in row-major order
// (row r, column c at offset (r * columns + c) * elementSize), nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace kaliven::platform {

// Error codes of the large array (LastError, Create's error).
constexpr uint16_t kLargeArrayOk = 0;
constexpr uint16_t kLargeArrayBadSize = 1;       // no rows, columns or element size, or too large to address
constexpr uint16_t kLargeArrayNoStorage = 2;     // no storage kind allowed could hold the array
constexpr uint16_t kLargeArrayFileCreate = 3;    // the backing file could not be created
constexpr uint16_t kLargeArrayFileWrite = 4;     // writing the backing file failed
constexpr uint16_t kLargeArrayFileRead = 5;      // reading the backing file failed
constexpr uint16_t kLargeArrayBadIndex = 6;      // row or column outside the array

// Storage kinds, as bits of LargeArrayParams::kinds, tried in this order.
constexpr uint8_t kLargeArrayInMemory = 0x01;
constexpr uint8_t kLargeArrayDiskFile = 0x08;

// Option bits (SetOptions).
constexpr uint8_t kLargeArrayFlushAfterWrite = 0x01;   // commit the backing file after every write
constexpr uint8_t kLargeArrayDeleteOnDispose = 0x02;   // delete the backing file when disposed of

struct LargeArrayParams {
  uint32_t rows = 0;
  uint32_t columns = 1;
  uint32_t elementSize = 0;
  std::string backingFile;    // DOS path of the disk file (disk-file kind only)
  uint8_t kinds = kLargeArrayInMemory | kLargeArrayDiskFile;
};

class LargeArray {
 public:
  enum class Storage : uint8_t { Memory, DiskFile };

  // Creates the array with every element zero; nullptr and error set on failure.
  static std::unique_ptr<LargeArray> Create(const LargeArrayParams& params, uint16_t& error);
  ~LargeArray();
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;

  // Element transfers of elementSize bytes. False (and LastError set) on a
  // bad index or a failing backing file.
  bool Set(uint32_t row, uint32_t column, const void* element);
  bool Get(uint32_t row, uint32_t column, void* element);
  // Sets every element to the same elementSize bytes.
  bool Fill(const void* element);

  void SetOptions(uint8_t options) { options_ = options; }
  uint8_t Options() const { return options_; }
  Storage Kind() const { return kind_; }

  // Frees the array; with kLargeArrayDeleteOnDispose deletes the backing
  // file if the elements were kept there. Later calls fail with
  // kLargeArrayNoStorage. The destructor disposes as well.
  void Dispose();

  // The last error, cleared by reading it.
  uint16_t TakeLastError();

 private:
  LargeArray(const LargeArrayParams& params, Storage kind);
  bool Locate(uint32_t row, uint32_t column, uint64_t& offset);
  bool WriteDisk(uint64_t offset, const void* data, uint32_t count);

  LargeArrayParams params_;
  Storage kind_;
  uint8_t options_ = 0;
  bool disposed_ = false;
  uint16_t lastError_ = kLargeArrayOk;
  std::vector<uint8_t> memory_;
  Handle file_ = kNoHandle;
};

// Test hook: the most bytes that in-memory arrays of this process may hold
// together (default: unlimited). 0 forces the disk-file kind.
void SetLargeArrayMemoryBudget(uint64_t bytes);
constexpr uint64_t kUnlimitedLargeArrayMemory = UINT64_MAX;

}  // namespace kaliven::platform

/*
 * Keeps a table of equal-sized elements in one byte vector or one file, at the same offsets in
 * both. Create picks the storage and counts a vector's bytes in memoryInUse; Dispose, which the
 * destructor also runs, takes them off again. Set and Get pass through Locate, which refuses a
 * disposed array or a bad index before the storage is touched, and the file writes of Set and Fill
 * share WriteDisk. A failed transfer returns false and leaves its number in lastError_ until
 * TakeLastError collects it.
 */
#include "platform/large_array.h"

#include <cstring>
#include <new>

namespace kaliven::platform {

namespace {

uint64_t memoryBudget = kUnlimitedLargeArrayMemory;
uint64_t memoryInUse = 0;

// Largest array the disk kind addresses: DOS file offsets are 32-bit.
constexpr uint64_t kMaxBytes = 0x7FFFFFFFu;

}  // namespace

void SetLargeArrayMemoryBudget(uint64_t bytes) { memoryBudget = bytes; }

LargeArray::LargeArray(const LargeArrayParams& params, Storage kind) : params_(params), kind_(kind) {}

std::unique_ptr<LargeArray> LargeArray::Create(const LargeArrayParams& params, uint16_t& error) {
  error = kLargeArrayOk;
  const uint64_t bytes = uint64_t{params.rows} * params.columns * params.elementSize;
  // A zero in rows, columns or elementSize makes the product 0. The engine's list comes to 101 * 1
  // * 179 = 18079 bytes.
  if (bytes == 0 || bytes > kMaxBytes) {
    error = kLargeArrayBadSize;
    return nullptr;
  }

  if ((params.kinds & kLargeArrayInMemory) != 0 && memoryInUse + bytes <= memoryBudget) {
    std::unique_ptr<LargeArray> array(new (std::nothrow) LargeArray(params, Storage::Memory));
    if (array) {
      try {
        array->memory_.assign(bytes, 0);
        // Counted only once assign has succeeded. If it throws, memory_ is still empty, so the
        // destructor takes 0 off the sum.
        memoryInUse += bytes;
        return array;
      } catch (const std::bad_alloc&) {
        // fall through to the disk file
      }
    }
  }

  if ((params.kinds & kLargeArrayDiskFile) == 0 || params.backingFile.empty()) {
    error = kLargeArrayNoStorage;
    return nullptr;
  }
  std::unique_ptr<LargeArray> array(new (std::nothrow) LargeArray(params, Storage::DiskFile));
  if (!array) {
    error = kLargeArrayNoStorage;
    return nullptr;
  }
  if (Files().Create(params.backingFile, array->file_) != dos::kOk) {
    array->file_ = kNoHandle;
    // Marked as disposed so that the destructor returns at once: there is no open handle to close.
    array->disposed_ = true;
    error = kLargeArrayFileCreate;
    return nullptr;
  }
  // Zero every element once so that reads of untouched rows see empty entries.
  std::vector<uint8_t> zeros(params.elementSize, 0);
  if (!array->Fill(zeros.data())) {
    error = array->TakeLastError();
    return nullptr;  // the destructor closes the file
  }
  return array;
}

LargeArray::~LargeArray() { Dispose(); }

void LargeArray::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (kind_ == Storage::Memory) {
    memoryInUse -= memory_.size();
    memory_.clear();
    memory_.shrink_to_fit();
    return;
  }
  if (file_ != kNoHandle) {
    Files().Close(file_);
    file_ = kNoHandle;
  }
  // Reached by the disk kind only, after the handle is closed. The options are read now, so
  // SetOptions counts up to this moment.
  if ((options_ & kLargeArrayDeleteOnDispose) != 0) Files().Delete(params_.backingFile);
}

uint16_t LargeArray::TakeLastError() {
  uint16_t error = lastError_;
  // A later success does not reset the error; only this read does.
  lastError_ = kLargeArrayOk;
  return error;
}

bool LargeArray::Locate(uint32_t row, uint32_t column, uint64_t& offset) {
  if (disposed_) {
    lastError_ = kLargeArrayNoStorage;
    return false;
  }
  if (row >= params_.rows || column >= params_.columns) {
    lastError_ = kLargeArrayBadIndex;
    return false;
  }
  // With 179-byte elements in one column, row 57 starts at 57 * 179 = 10203.
  offset = (uint64_t{row} * params_.columns + column) * params_.elementSize;
  return true;
}

bool LargeArray::WriteDisk(uint64_t offset, const void* data, uint32_t count) {
  uint32_t written = 0;
  // A short write fails too, even when the call itself reports success.
  if (Files().WriteAt(file_, offset, data, count, written) != dos::kOk || written != count) {
    lastError_ = kLargeArrayFileWrite;
    return false;
  }
  if ((options_ & kLargeArrayFlushAfterWrite) != 0) {
    // Flushing the way DOS programs do it: duplicate the handle and close the
    // duplicate, then commit, so the directory entry and the data reach the disk.
    Handle duplicate = kNoHandle;
    if (Files().Duplicate(file_, duplicate) == dos::kOk) Files().Close(duplicate);
    Files().Commit(file_);
  }
  return true;
}

bool LargeArray::Set(uint32_t row, uint32_t column, const void* element) {
  uint64_t offset = 0;
  if (!Locate(row, column, offset)) return false;
  if (kind_ == Storage::Memory) {
    std::memcpy(memory_.data() + offset, element, params_.elementSize);
    return true;
  }
  return WriteDisk(offset, element, params_.elementSize);
}

bool LargeArray::Get(uint32_t row, uint32_t column, void* element) {
  uint64_t offset = 0;
  if (!Locate(row, column, offset)) return false;
  if (kind_ == Storage::Memory) {
    std::memcpy(element, memory_.data() + offset, params_.elementSize);
    return true;
  }
  uint32_t got = 0;
  // Fewer bytes than one element, as at the end of a shortened file, count as a failed read.
  if (Files().ReadAt(file_, offset, element, params_.elementSize, got) != dos::kOk || got != params_.elementSize) {
    lastError_ = kLargeArrayFileRead;
    return false;
  }
  return true;
}

bool LargeArray::Fill(const void* element) {
  if (disposed_) {
    lastError_ = kLargeArrayNoStorage;
    return false;
  }
  const uint32_t count = params_.rows * params_.columns;
  if (kind_ == Storage::Memory) {
    for (uint32_t i = 0; i < count; ++i) {
      std::memcpy(memory_.data() + uint64_t{i} * params_.elementSize, element, params_.elementSize);
    }
    return true;
  }
  // One buffer of whole elements at a time keeps the writes few.
  constexpr uint32_t kChunkBytes = 16384;
  // For 179-byte elements this gives 91 per chunk (16289 bytes), so 101 rows take two writes: 91
  // elements, then 10.
  uint32_t perChunk = kChunkBytes / params_.elementSize;
  // An element above 16384 bytes divides to 0; the loop below would then advance by nothing and
  // never end.
  if (perChunk == 0) perChunk = 1;
  std::vector<uint8_t> chunk(uint64_t{perChunk} * params_.elementSize);
  for (uint32_t i = 0; i < perChunk; ++i) std::memcpy(chunk.data() + uint64_t{i} * params_.elementSize, element, params_.elementSize);
  for (uint32_t done = 0; done < count;) {
    uint32_t now = count - done < perChunk ? count - done : perChunk;
    if (!WriteDisk(uint64_t{done} * params_.elementSize, chunk.data(), now * params_.elementSize)) return false;
    done += now;
  }
  return true;
}

}  // namespace kaliven::platform

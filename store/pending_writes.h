// Writes to a data or index file held in memory until a save-mode sequence
// commits (journal.h says when): every write of the sequence lands here,
// every read of the file sees it laid over the file's contents, and at the
// commit the runs are written out in offset order.
//
// The runs never overlap: a write that meets runs is merged with them into
// one. Bytes between the file's end and a run read as zeros, as they would
// after the write.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace kaliven::store {

class PendingWrites {
 public:
  void Write(uint64_t offset, const void* data, uint32_t count);
  // buffer holds the got bytes read from the file at offset (count asked):
  // the pending bytes are laid over them, and got grows when runs reach
  // past what the file held.
  void Overlay(uint64_t offset, uint8_t* buffer, uint32_t count, uint32_t& got) const;
  uint64_t End() const;  // end of the last run, 0 when there is none
  uint64_t Bytes() const { return bytes_; }
  bool Empty() const { return runs_.empty(); }
  void Clear() {
    runs_.clear();
    bytes_ = 0;
  }
  const std::map<uint64_t, std::vector<uint8_t>>& Runs() const { return runs_; }

 private:
  std::map<uint64_t, std::vector<uint8_t>> runs_;  // start -> bytes
  uint64_t bytes_ = 0;
};

}  // namespace kaliven::store

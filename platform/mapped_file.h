// Reading a file through a read-only memory map.
//
// The store reads its data and index files many times per call; through a
// map a read is a copy, with no system call. The map is shared, so it sees
// every write of this process and of the others at once, as reads would,
// on file systems that keep maps coherent with writes (local disks; the
// caller of Map checks that).
//
// What the map cannot know:
//   - the file's size: it keeps the size it last saw (at Map, after this
//     process's own writes and truncations, which its owner reports, and
//     whenever a read reaches past it: then it asks the kernel again and
//     maps more if the file grew);
//   - that another process shortened the file (the pack utility recreates
//     files; anybody may truncate one): touching a page beyond the end
//     raises SIGBUS. Every copy runs under a guard that turns that signal
//     into a failed read, so a read never faults; the owner then reads with
//     pread, which tells the truth. A SIGBUS that no guarded copy caused goes
//     to whatever handled it before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kaliven::platform {

class MappedFile {
 public:
  // Maps the open descriptor fd read-only (fd stays the caller's).
  // nullptr when the kernel refuses.
  static std::unique_ptr<MappedFile> Map(int fd);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Copies up to count bytes at offset; got says how many (fewer at the end
  // of the file, as pread). False when the map cannot serve the read (the
  // file was shortened under it, or cannot be mapped further): read with
  // pread then.
  bool Read(uint64_t offset, void* buffer, uint32_t count, uint32_t& got);
  // This process wrote up to end, or cut the file at size.
  void Extended(uint64_t end) {
    if (end > size_) size_ = end;
  }
  void Truncated(uint64_t size) { size_ = size; }

 private:
  MappedFile(int fd, uint8_t* base, size_t length, uint64_t size) : fd_(fd), base_(base), length_(length), size_(size) {}
  // Asks the kernel for the size and maps at least that much.
  bool Refresh();
  bool Cover(uint64_t size);

  int fd_;
  uint8_t* base_;
  size_t length_;  // bytes mapped (may reach past the end of the file)
  uint64_t size_;  // the file's size as last seen
};

// Copies n bytes from src (inside a mapped file) to dest; false when the
// copy met SIGBUS (the page lies beyond the end of the file).
bool CopyFromMap(void* dest, const void* src, size_t n);

}  // namespace kaliven::platform

/*
 * Passes calls on to the real files and keeps a second picture of each watched one: an image of
 * what is surely on disk, and the changes since its last flush in call order. Open and Create tie
 * a handle to its watched name, through which later calls find the picture. A successful commit
 * folds the waiting changes into the image. When the armed write count is reached, or on request,
 * Cut applies a random choice of those changes to the image, overwrites the host file with it and
 * ends the process.
 */
#include "store/power_cut_files_testing.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kaliven::test {

namespace {

constexpr uint64_t kSector = 512;

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Copies bytes[from, to) to its place in a write that began at offset. The image is first grown
// with zeros, so a write that survives while an earlier one was dropped leaves a zero gap, and
// replace stays in range.
void Apply(std::string& image, uint64_t offset, const std::string& bytes, uint64_t from, uint64_t to) {
  if (image.size() < offset + to) image.resize(static_cast<size_t>(offset + to), '\0');
  image.replace(static_cast<size_t>(offset + from), static_cast<size_t>(to - from), bytes, static_cast<size_t>(from),
                static_cast<size_t>(to - from));
}

}  // namespace

// What the host files hold now counts as flushed, so they must be in their starting state when
// this is built. A file that cannot be read starts as an empty image.
PowerCutFiles::PowerCutFiles(std::map<std::string, std::string> watched, uint32_t seed)
    : random_(seed) {
  for (auto& [dos, host] : watched) files_[dos] = Watched{host, ReadHostFile(host), {}};
}

PowerCutFiles::Watched* PowerCutFiles::Find(platform::Handle h) {
  const auto name = handles_.find(h);
  if (name == handles_.end()) return nullptr;
  const auto file = files_.find(name->second);
  return file == files_.end() ? nullptr : &file->second;
}

void PowerCutFiles::Track(std::string_view dosName, platform::Handle h) {
  if (files_.count(std::string(dosName)) != 0) handles_[h] = std::string(dosName);
}

// Counts writes and truncations on any handle, watched or not. Callers record their change first,
// because this may not return: the write that triggers the cut can itself be dropped or torn. With
// cutAfter_ at 0 no count triggers it.
void PowerCutFiles::Wrote() {
  ++writes_;
  if (cutAfter_ != 0 && writes_ == cutAfter_) Cut(kCutExit);
}

void PowerCutFiles::Flushed(platform::Handle h) {
  ++flushes_;
  Watched* file = Find(h);
  if (file == nullptr) return;
  // Replayed in call order, since a truncation and a later write to the same range give another
  // result when swapped.
  for (const Change& change : file->unflushed) {
    if (change.truncate) {
      file->durable.resize(static_cast<size_t>(change.offset), '\0');
    } else {
      Apply(file->durable, change.offset, change.bytes, 0, change.bytes.size());
    }
  }
  file->unflushed.clear();
}

void PowerCutFiles::Cut(int exitCode) {
  for (auto& [dos, file] : files_) {
    std::string image = file.durable;
    for (const Change& change : file.unflushed) {
      const uint32_t choice = random_() % 3;  // dropped, whole, torn
      if (choice == 0) continue;
      if (change.truncate) {
        image.resize(static_cast<size_t>(change.offset), '\0');
        continue;
      }
      const uint64_t size = change.bytes.size();
      if (choice == 1) {
        Apply(image, change.offset, change.bytes, 0, size);
        continue;
      }
      // Torn: each sector the write touches reaches the disk or not.
      for (uint64_t from = 0; from < size;) {
        // A write of 100 bytes at 1000 splits at 1024: bytes 0..23 fall in one sector and 24..99
        // in the next, and each piece has its own even chance to survive.
        const uint64_t sectorEnd = (change.offset + from) / kSector * kSector + kSector;
        const uint64_t to = std::min(size, sectorEnd - change.offset);
        if (random_() % 2 == 0) Apply(image, change.offset, change.bytes, from, to);
        from = to;
      }
    }
    const int fd = ::open(file.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Exit code 2 keeps a failed rebuild apart from the two cut codes.
      if (::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) _exit(2);
      ::close(fd);
    }
  }
  // _exit runs no destructors or exit handlers, so nothing left in the process can write to the
  // rebuilt files.
  _exit(exitCode);
}

uint16_t PowerCutFiles::Open(std::string_view p, platform::Access a, platform::Sharing s, platform::Handle& out) {
  const uint16_t result = CrashingFiles::Open(p, a, s, out);
  if (result == 0) Track(p, out);
  return result;
}

uint16_t PowerCutFiles::Create(std::string_view p, platform::Handle& out) {
  const uint16_t result = CrashingFiles::Create(p, out);
  if (result == 0) {
    Track(p, out);
    // Creating empties the file, which is recorded as a truncation to 0: until a flush, a cut may
    // still bring the old contents back. It does not count as a write.
    if (Watched* file = Find(out)) file->unflushed.push_back({true, 0, {}});
  }
  return result;
}

// Only the handle is forgotten. The file's unflushed changes stay, as closing a file does not put
// them on the disk.
uint16_t PowerCutFiles::Close(platform::Handle h) {
  handles_.erase(h);
  return CrashingFiles::Close(h);
}

uint16_t PowerCutFiles::Write(platform::Handle h, const void* b, uint32_t c, uint32_t& written) {
  // Sequential writes: the store uses positioned ones only.
  int64_t position = 0;
  // The position must be asked for before the write moves it.
  CrashingFiles::Seek(h, 0, platform::SeekFrom::Current, position);
  const uint16_t result = CrashingFiles::Write(h, b, c, written);
  if (Watched* file = Find(h)) {
    // In DOS a write of 0 bytes cuts or extends the file to the current position, so it is
    // recorded as a truncation.
    if (c == 0) {
      file->unflushed.push_back({true, static_cast<uint64_t>(position), {}});
    } else {
      file->unflushed.push_back({false, static_cast<uint64_t>(position), std::string(static_cast<const char*>(b), written)});
    }
  }
  Wrote();
  return result;
}

uint16_t PowerCutFiles::WriteAt(platform::Handle h, uint64_t o, const void* b, uint32_t c, uint32_t& written) {
  const uint16_t result = CrashingFiles::WriteAt(h, o, b, c, written);
  // Records the bytes reported as written, not the count asked for, so a short write is remembered
  // at its real length.
  if (Watched* file = Find(h)) file->unflushed.push_back({false, o, std::string(static_cast<const char*>(b), written)});
  Wrote();
  return result;
}

uint16_t PowerCutFiles::Truncate(platform::Handle h, uint64_t size) {
  const uint16_t result = CrashingFiles::Truncate(h, size);
  if (Watched* file = Find(h)) file->unflushed.push_back({true, size, {}});
  Wrote();
  return result;
}

uint16_t PowerCutFiles::Commit(platform::Handle h) {
  const uint16_t result = CrashingFiles::Commit(h);
  // After a failed commit the changes stay unflushed and can still be lost at the cut.
  if (result == 0) Flushed(h);
  return result;
}

uint16_t PowerCutFiles::CommitData(platform::Handle h) {
  const uint16_t result = platform::RealFiles().CommitData(h);
  // A data flush counts as much as a full one here: recorded size changes become durable too.
  if (result == 0) Flushed(h);
  return result;
}

}  // namespace kaliven::test

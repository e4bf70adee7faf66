// What the benchmarks share: the data set (records of the rotation
// database's shape), temporary folders, DOS paths of host paths, and the
// in-process counters of system calls and file calls.
//
// Header only: every bench/*_bench.cpp is an executable of its own.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kaliven::bench {

// ---------------------------------------------------------------------------
// The data set: records of 1525 bytes with a unique 3-byte key (key 1) and
// a 9-byte key shared by about ten records (key 2), as in the rotation
// database. Record i (0-based) is the same in every engine and every run.
// ---------------------------------------------------------------------------

constexpr int32_t kRecordLength = 1525;
constexpr int kKey1Length = 3;
constexpr int kKey2Length = 9;
constexpr int kRecordsPerKey2 = 10;

inline uint64_t SplitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Key 1: i written in base 94 with the printable bytes 21h..7Eh, most
// significant digit first, so that byte order is number order (94^3 covers
// 830584 records).
inline std::string Key1Of(int64_t i) {
  std::string key(kKey1Length, '\0');
  for (int position = kKey1Length - 1; position >= 0; --position) {
    key[static_cast<size_t>(position)] = static_cast<char>(0x21 + i % 94);
    i /= 94;
  }
  return key;
}

// Key 2: nine bytes that depend only on i / 10, scattered over the key
// space so that equal values are not neighbours in record order.
inline std::string Key2Of(int64_t i) {
  uint64_t bits = SplitMix64(static_cast<uint64_t>(i / kRecordsPerKey2));
  std::string key(kKey2Length, '\0');
  for (int position = 0; position < kKey2Length; ++position) {
    key[static_cast<size_t>(position)] = static_cast<char>(0x21 + bits % 94);
    bits /= 94;  // 94^9 < 2^64: nine digits of one 64-bit value
  }
  return key;
}

// The record body: the first 4 bytes 0 (the store's deletion marker), key 1
// and key 2 where a rotation set keeps its number and name, the rest filled
// from a generator seeded by i.
inline void FillRecord(int64_t i, uint8_t* record) {
  std::memset(record, 0, kRecordLength);
  std::string key1 = Key1Of(i);
  std::string key2 = Key2Of(i);
  std::memcpy(record + 4, key1.data(), key1.size());
  std::memcpy(record + 9, key2.data(), key2.size());
  uint64_t state = static_cast<uint64_t>(i) * 7919 + 1;
  for (int offset = 22; offset < kRecordLength; offset += 8) {
    state = SplitMix64(state);
    int count = std::min(8, kRecordLength - offset);
    std::memcpy(record + offset, &state, static_cast<size_t>(count));
  }
}

// 0..count-1 in a fixed pseudo-random order.
inline std::vector<int64_t> ShuffledOrder(int64_t count, uint32_t seed) {
  std::vector<int64_t> order(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  std::mt19937 generator(seed);
  for (size_t i = order.size(); i > 1; --i) {
    std::uniform_int_distribution<size_t> pick(0, i - 1);
    std::swap(order[i - 1], order[pick(generator)]);
  }
  return order;
}

// ---------------------------------------------------------------------------
// Folders and paths.
// ---------------------------------------------------------------------------

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "kaliven-bench") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  // The same with a name in upper case only (prefix given so): its DOS form
  // then matches it exactly.
  struct UpperCaseName {};
  TempFolder(const std::string& prefix, UpperCaseName) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(entropy()));
      std::string path = "/tmp/" + prefix + "-" + digits;
      if (mkdir(path.c_str(), 0700) == 0) path_ = path;
    }
  }
  ~TempFolder() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // Keeps the folder on disk after this object is gone.
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

// The DOS form of a host path on the default drive table (C: is /).
inline std::string DosPathOf(std::string_view hostPath) {
  std::string dos = "C:";
  for (char c : hostPath) dos += (c == '/') ? '\\' : c;
  return dos;
}

// A program with its arguments and environment ("NAME=value" texts), made
// ready before a fork: the child may only make system calls until it execs.
class ChildCommand {
 public:
  ChildCommand(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment)
      : program_(program), arguments_(arguments), environment_(environment) {
    argv_.push_back(program_.data());
    for (std::string& text : arguments_) argv_.push_back(text.data());
    argv_.push_back(nullptr);
    for (std::string& text : environment_) envp_.push_back(text.data());
    envp_.push_back(nullptr);
  }
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  // In the child: standard input, output and error on /dev/null (so the
  // programs run headless), into directory (when given), then the exec.
  // beforeExec (async-signal-safe) runs last, a tracer's stop say.
  [[noreturn]] void Exec(const std::string& directory, void (*beforeExec)() = nullptr) const {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    if (beforeExec != nullptr) beforeExec();
    execve(program_.c_str(), argv_.data(), envp_.data());
    _exit(127);
  }

 private:
  std::string program_;
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Copies every file of one folder into another (not recursive).
inline bool CopyFolderFiles(const std::string& from, const std::string& to) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
    if (!entry.is_regular_file()) continue;
    std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return !error;
}

// ---------------------------------------------------------------------------
// System calls that transfer data, as the kernel counts them for this
// process (/proc/self/io: syscr counts read, pread, readv ...; syscw write,
// pwrite, writev ...). Memory-mapped access counts nothing there, which is
// the point for LMDB. Reading the counter is one pread itself; the sampler
// takes that off again.
// ---------------------------------------------------------------------------

class IoCallSampler {
 public:
  IoCallSampler() { fd_ = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC); }
  ~IoCallSampler() {
    if (fd_ >= 0) ::close(fd_);
  }
  IoCallSampler(const IoCallSampler&) = delete;
  IoCallSampler& operator=(const IoCallSampler&) = delete;

  struct Counts {
    uint64_t reads = 0;
    uint64_t writes = 0;
  };

  // Calls made by the process so far, less those of the sampler itself.
  Counts Now() {
    Counts counts;
    if (fd_ < 0) return counts;
    char text[512];
    ssize_t got = ::pread(fd_, text, sizeof text - 1, 0);
    ++samples_;
    if (got <= 0) return counts;
    text[got] = '\0';
    counts.reads = Field(text, "syscr:");
    counts.writes = Field(text, "syscw:");
    counts.reads -= std::min(counts.reads, samples_);
    return counts;
  }

 private:
  static uint64_t Field(const char* text, const char* name) {
    const char* at = std::strstr(text, name);
    if (at == nullptr) return 0;
    return std::strtoull(at + std::strlen(name), nullptr, 10);
  }
  int fd_ = -1;
  uint64_t samples_ = 0;
};

}  // namespace kaliven::bench

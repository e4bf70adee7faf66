// The file services on Linux.
//
// Handles are file descriptors, opened close-on-exec. Every handle this
// object hands out is in its handle table; calls on any other descriptor
// fail with 6 (invalid handle), so that a stray number never closes or
// writes the terminal.
//
// Region locks. DOS region locks (function 5Ch) belong to the handle that
// took them: another handle of the same file conflicts even inside one
// process, and closing a handle drops its locks and no others. Classic POSIX
// record locks (F_SETLK) are broken for this by design: they belong to the
// process, so a second handle of the same process never conflicts, and
// closing *any* descriptor of the file drops *all* the process's locks on it
// (opening and closing KALIVEN.DIA for a flush would silently unlock the
// database). Open-file-description locks (F_OFD_SETLK) belong to the open
// file description instead, which is exactly DOS's handle (a handle
// duplicated with function 45h shares its locks, as in DOS). The kernel
// merges overlapping locks of one description and unlocks any sub-range,
// while DOS refuses both; so each description keeps the list of regions it
// holds, and the DOS rules are checked against that list before the kernel
// is asked.
//
// The open test and the rewrite (OpenForRewrite, BeginRewrite,
// FinishRewrite). DOS sharing told the engine "another process has this file
// open" before it overwrote a screen; Linux has no sharing modes. A write
// lease (F_SETLEASE, F_WRLCK) is the kernel's own answer to the same
// question: it is granted only while no other descriptor of the file is open
// anywhere, this process's other handles included. While the lease is held,
// another open of the file blocks (up to /proc/sys/fs/lease-break-time
// seconds) until the holder releases it, and the holder is told by a signal;
// so the new contents are written through the descriptor holding the lease
// (truncate, write), and a reader that opens the screen meanwhile sees the
// complete new screen once it gets in. The break signal is SIGIO, whose
// default action ends the process: a do-nothing handler is installed for it
// before the first lease is taken (where the program has not set its own).
//
// Leases are not always to be had: only the file's owner (or a holder of
// CAP_LEASE) may take one (EACCES), and network file systems such as NFS
// refuse them (EINVAL). Then the open test looks through /proc/*/fd for a
// descriptor of the same device and inode (this sees the processes the
// program may inspect: the same user's, or all for root), and probes
// flock(LOCK_EX | LOCK_NB), since some BBS packages hold a shared flock on a
// screen while they show it. Without a lease nothing stops a reader from
// opening the file during the copy, so the new contents go to a temporary
// file in the same folder, which is renamed over the destination at the end
// with the destination's mode (and owner, where allowed): a reader sees the
// old screen or the new one, never a mix.
#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/drives.h"
#include "platform/exit_cleanup.h"
#include "platform/host_resolution.h"

namespace kaliven::platform {

namespace {

std::atomic<bool> leasesDisabled{false};
std::atomic<bool> lastRewriteUsedLease{false};

// ---------------------------------------------------------------------------
// The handle table.
// ---------------------------------------------------------------------------

struct Region {
  uint32_t offset;
  uint32_t length;
};

// One open file description: shared by a handle and its duplicates.
struct Description {
  std::vector<Region> locks;
  // Opened read-only: its region locks are read locks (see LockRegion). Kept
  // here so that a lock call asks the kernel nothing but the lock.
  bool readOnly = false;
};

// A handle opened by OpenForRewrite.
struct Rewrite {
  bool leased = false;
  bool begun = false;
  bool created = false;   // CreateForRewrite: a new file, put in place without replacing
  std::string hostPath;   // the destination (a symbolic link's target, resolved)
  std::string tempPath;   // the fallback's temporary file, once begun
  int cleanupSlot = -1;   // the temporary file's registration for removal at exit
  struct stat original{}; // mode and owner to carry over in the fallback
};

struct HandleState {
  std::shared_ptr<Description> description;
  std::shared_ptr<Rewrite> rewrite;  // null for ordinary handles
};

// ---------------------------------------------------------------------------
// The SIGIO handler for lease breaks.
// ---------------------------------------------------------------------------

void IgnoreLeaseBreak(int) {}

void EnsureLeaseBreakHandled() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current{};
    sigaction(SIGIO, nullptr, &current);
    if (current.sa_handler == SIG_DFL) {
      struct sigaction action{};
      action.sa_handler = IgnoreLeaseBreak;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(SIGIO, &action, nullptr);
    }
  });
}

// True when a descriptor other than ownFd, in any process we may inspect,
// refers to the file (device, inode).
bool OpenElsewhere(dev_t device, ino_t inode, int ownFd) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  std::string self = std::to_string(getpid());
  bool found = false;
  while (!found) {
    dirent* process = readdir(proc);
    if (process == nullptr) break;
    std::string pid = process->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string fdDirectory = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdDirectory.c_str());
    if (fds == nullptr) continue;
    while (dirent* fd = readdir(fds)) {
      std::string number = fd->d_name;
      if (number == "." || number == "..") continue;
      if (pid == self && number == std::to_string(ownFd)) continue;
      struct stat info{};
      if (stat((fdDirectory + "/" + number).c_str(), &info) == 0 && info.st_dev == device &&
          info.st_ino == inode) {
        found = true;
        break;
      }
    }
    closedir(fds);
  }
  closedir(proc);
  return found;
}

uint64_t NextUniqueSeed();

// Creates a new temporary file ".kaliven-" + 6 hex digits in hostDirectory
// (with its trailing slash), with the mode a new file gets (0666 less the
// umask); path receives its name. The name is a host name only, so it
// works in folders whose DOS path leaves no room for another name.
int CreateTemporaryBeside(const std::string& hostDirectory, std::string& path) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[16];
    snprintf(name, sizeof name, ".kaliven-%06X", static_cast<unsigned>(NextUniqueSeed() & 0xFFFFFFu));
    path = hostDirectory + name;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string HostFolderOf(const std::string& hostPath) { return hostPath.substr(0, hostPath.rfind('/') + 1); }

uint64_t NextUniqueSeed() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  // splitmix64 finaliser
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

// ---------------------------------------------------------------------------
// The file system.
// ---------------------------------------------------------------------------

class PosixFiles : public FileSystem {
 public:
  uint16_t Open(std::string_view dosPath, Access access, Sharing sharing, Handle& out) override;
  uint16_t Create(std::string_view dosPath, Handle& out) override;
  uint16_t CreateUnique(std::string_view dosDirectory, std::string& dosName, Handle& out) override;
  uint16_t Close(Handle handle) override;
  uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) override;
  uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) override;
  uint16_t Seek(Handle handle, int64_t offset, SeekFrom from, int64_t& position) override;
  uint16_t ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) override;
  uint16_t WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count, uint32_t& written) override;
  uint16_t Size(Handle handle, uint64_t& size) override;
  uint16_t Truncate(Handle handle, uint64_t size) override;
  uint16_t Commit(Handle handle) override;
  uint16_t CommitData(Handle handle) override;
  std::unique_ptr<MappedFile> MapForReading(Handle handle) override;
  uint16_t Duplicate(Handle handle, Handle& out) override;
  uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) override;
  uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) override;
  uint16_t Delete(std::string_view dosPath) override;
  uint16_t Rename(std::string_view fromDosPath, std::string_view toDosPath) override;
  uint16_t Replace(std::string_view fromDosPath, std::string_view toDosPath) override;
  uint16_t GetAttributes(std::string_view dosPath, uint8_t& attributes) override;
  ExtendedError LastError() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
  }
  uint16_t OpenForRewrite(std::string_view dosPath, Handle& out) override;
  uint16_t CreateForRewrite(std::string_view dosPath, Handle& out) override;
  uint16_t BeginRewrite(Handle handle) override;
  uint16_t FinishRewrite(Handle handle) override;

 private:
  // Failure helpers: keep the extended error, return its code.
  uint16_t Fail(uint16_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = ExtendedErrorForCode(code);
    return code;
  }
  uint16_t FailErrno(int errnoValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = ExtendedErrorFromErrno(errnoValue);
    return lastError_.code;
  }
  uint16_t FailWith(uint16_t code, ExtendedError extended) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = extended;
    return code;
  }

  bool Known(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.count(handle) != 0;
  }
  void Register(Handle handle, std::shared_ptr<Description> description, std::shared_ptr<Rewrite> rewrite = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_[handle] = HandleState{std::move(description), std::move(rewrite)};
  }
  std::shared_ptr<Rewrite> RewriteOf(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second.rewrite;
  }

  // Resolves dosPath for an operation on an existing file: 0, or the DOS
  // error (2 when the file is missing).
  uint16_t ResolveExisting(std::string_view dosPath, std::string& hostPath);
  uint16_t ResolveRenameEnds(std::string_view fromDosPath, std::string_view toDosPath, std::string& fromHost,
                             HostResolution& to, std::optional<DosPath>& toParsed);
  // Opens hostPath with flags and applies the DOS rules (no directories; the
  // read-only attribute refuses writing, for root too).
  uint16_t OpenHost(const std::string& hostPath, int flags, bool writing, Handle& out);
  uint16_t CloseRewrite(Handle handle, const std::shared_ptr<Rewrite>& rewrite, bool commit);
  // True when a handle of this object holds a lease on the file at hostPath.
  bool LeasedHere(const std::string& hostPath);

  mutable std::mutex mutex_;
  std::map<Handle, HandleState> handles_;
  ExtendedError lastError_;
};

// ---- Opening and closing ----------------------------------------------------

uint16_t PosixFiles::ResolveExisting(std::string_view dosPath, std::string& hostPath) {
  HostResolution resolution = ResolveDosPath(dosPath);
  if (resolution.error != 0) return Fail(resolution.error);
  if (!resolution.exists) return Fail(dos::kFileNotFound);
  hostPath = resolution.hostPath;
  return dos::kOk;
}

uint16_t PosixFiles::OpenHost(const std::string& hostPath, int flags, bool writing, Handle& out) {
  // Without O_NONBLOCK the open of a FIFO (or of some devices) waits for a
  // peer that may never come, and an unattended run would hang there.
  int fd = ::open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && errno == EWOULDBLOCK) {
    // Only a lease gives this: another process is rewriting the file. Wait
    // for it, as every reader of a screen does.
    fd = ::open(hostPath.c_str(), flags | O_CLOEXEC, 0666);
  }
  if (fd < 0) return FailErrno(errno);
  struct stat info{};
  if (fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return FailErrno(error);
  }
  // Only regular files hold screens, records, logs or the configuration: a
  // device or a pipe would be read for ever (/dev/zero) or never answer.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Fail((flags & O_CREAT) != 0 ? dos::kAccessDenied : dos::kFileNotFound);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Root passes every permission check, so the read-only attribute (the
  // owner's write bit) is checked here, as DOS would for anyone.
  if (S_ISDIR(info.st_mode) || (writing && (info.st_mode & S_IWUSR) == 0)) {
    ::close(fd);
    return Fail(dos::kAccessDenied);
  }
  out = fd;
  auto description = std::make_shared<Description>();
  description->readOnly = (flags & O_ACCMODE) == O_RDONLY;
  Register(fd, std::move(description));
  return dos::kOk;
}

bool PosixFiles::LeasedHere(const std::string& hostPath) {
  struct stat info{};
  if (stat(hostPath.c_str(), &info) != 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [handle, state] : handles_) {
    if (state.rewrite && state.rewrite->leased && state.rewrite->original.st_dev == info.st_dev &&
        state.rewrite->original.st_ino == info.st_ino) {
      return true;
    }
  }
  return false;
}

uint16_t PosixFiles::Open(std::string_view dosPath, Access access, Sharing sharing, Handle& out) {
  out = kNoHandle;
  // Linux has no sharing modes; the mode is checked and otherwise has no
  // effect (the open test of OpenForRewrite stands in for it).
  if (static_cast<uint8_t>(access) > 2 || static_cast<uint8_t>(sharing) > 4) return Fail(dos::kInvalidAccessCode);
  std::string hostPath;
  if (uint16_t result = ResolveExisting(dosPath, hostPath); result != 0) return result;
  if (LeasedHere(hostPath)) {
    // This process rewrites the file under a lease: a second open would
    // break our own lease and wait out the kernel's break time. DOS would
    // refuse it as a sharing violation, and so do we, at once.
    return FailWith(dos::kAccessDenied, ExtendedErrorForCode(dos::kSharingViolation));
  }
  int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  return OpenHost(hostPath, flags, access != Access::Read, out);
}

uint16_t PosixFiles::Create(std::string_view dosPath, Handle& out) {
  out = kNoHandle;
  HostResolution resolution = ResolveDosPath(dosPath);
  if (resolution.error != 0) return Fail(resolution.error);
  if (resolution.exists && LeasedHere(resolution.hostPath)) {
    return FailWith(dos::kAccessDenied, ExtendedErrorForCode(dos::kSharingViolation));
  }
  // Truncated only after the read-only check, so a read-only file survives.
  if (uint16_t result = OpenHost(resolution.hostPath, O_RDWR | O_CREAT, true, out); result != 0) return result;
  if (ftruncate(out, 0) != 0) {
    int error = errno;
    Close(out);
    out = kNoHandle;
    return FailErrno(error);
  }
  return dos::kOk;
}

uint16_t PosixFiles::CreateUnique(std::string_view dosDirectory, std::string& dosName, Handle& out) {
  out = kNoHandle;
  std::string directory(dosDirectory);
  const bool needsSeparator =
      !directory.empty() && directory.back() != '\\' && directory.back() != '/' && directory.back() != ':';
  HostResolution resolution = ResolveDosPath(directory.empty() ? std::string_view(".") : std::string_view(directory));
  if (resolution.error != 0) return Fail(resolution.error);
  struct stat info{};
  if (stat(resolution.hostPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Fail(dos::kPathNotFound);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[9];
    snprintf(name, sizeof name, "%08X", static_cast<unsigned>(NextUniqueSeed() & 0xFFFFFFFFu));
    std::string hostPath = resolution.hostPath + (resolution.hostPath.back() == '/' ? "" : "/") + name;
    int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // a clash: draw another name
      return FailErrno(errno);
    }
    out = fd;
    Register(fd, std::make_shared<Description>());
    dosName = directory;
    if (needsSeparator) dosName.push_back('\\');
    dosName.append(name);
    return dos::kOk;
  }
  return Fail(dos::kFileExists);
}

uint16_t PosixFiles::Close(Handle handle) {
  if (std::shared_ptr<Rewrite> rewrite = RewriteOf(handle)) return CloseRewrite(handle, rewrite, false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handles_.erase(handle) == 0) {
      lastError_ = ExtendedErrorForCode(dos::kInvalidHandle);
      return dos::kInvalidHandle;
    }
  }
  // The kernel drops the description's locks when its last descriptor closes.
  if (::close(handle) != 0 && errno != EINTR) return FailErrno(errno);
  return dos::kOk;
}

// ---- Transfers ----------------------------------------------------------------

uint16_t PosixFiles::Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::read(handle, bytes + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return dos::kOk;
}

uint16_t PosixFiles::Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  if (count == 0) {
    // DOS: a write of no bytes sets the file's end at the position.
    off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0 || ftruncate(handle, position) != 0) return FailErrno(errno);
    return dos::kOk;
  }
  const char* bytes = static_cast<const char*>(buffer);
  while (written < count) {
    ssize_t n = ::write(handle, bytes + written, count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno(errno);  // written says how much arrived before
    }
    written += static_cast<uint32_t>(n);
  }
  return dos::kOk;
}

uint16_t PosixFiles::Seek(Handle handle, int64_t offset, SeekFrom from, int64_t& position) {
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  off_t result = lseek(handle, static_cast<off_t>(offset), whence);
  if (result < 0) return errno == EINVAL ? Fail(dos::kInvalidFunction) : FailErrno(errno);
  position = result;
  return dos::kOk;
}

uint16_t PosixFiles::ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::pread(handle, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return dos::kOk;
}

uint16_t PosixFiles::WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count,
                             uint32_t& written) {
  written = 0;
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  const char* bytes = static_cast<const char*>(buffer);
  while (written < count) {
    ssize_t n = ::pwrite(handle, bytes + written, count - written, static_cast<off_t>(offset + written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno(errno);
    }
    written += static_cast<uint32_t>(n);
  }
  return dos::kOk;
}

uint16_t PosixFiles::Size(Handle handle, uint64_t& size) {
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  struct stat info{};
  if (fstat(handle, &info) != 0) return FailErrno(errno);
  size = static_cast<uint64_t>(info.st_size);
  return dos::kOk;
}

uint16_t PosixFiles::Truncate(Handle handle, uint64_t size) {
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  if (ftruncate(handle, static_cast<off_t>(size)) != 0) return FailErrno(errno);
  return dos::kOk;
}

uint16_t PosixFiles::Commit(Handle handle) {
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  if (fsync(handle) != 0) return FailErrno(errno);
  return dos::kOk;
}

uint16_t PosixFiles::CommitData(Handle handle) {
  if (!Known(handle)) return Fail(dos::kInvalidHandle);
  if (fdatasync(handle) != 0) return FailErrno(errno);
  return dos::kOk;
}

namespace {

// File systems whose pages are the file: a map sees every write of every
// process on this machine. Network and user-space file systems (NFS, SMB,
// FUSE) are left out: their maps may lag behind another machine's writes.
bool KeepsMapsCoherent(int fd) {
  struct statfs info{};
  if (fstatfs(fd, &info) != 0) return false;
  switch (static_cast<uint64_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0xCA451A4E:  // bcachefs
    case 0x4D44:      // vfat
    case 0x2011BAB0:  // exfat
    case 0x7366746E:  // ntfs3
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<MappedFile> PosixFiles::MapForReading(Handle handle) {
  if (!Known(handle) || !KeepsMapsCoherent(handle)) return nullptr;
  return MappedFile::Map(handle);
}

uint16_t PosixFiles::Duplicate(Handle handle, Handle& out) {
  out = kNoHandle;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    lastError_ = ExtendedErrorForCode(dos::kInvalidHandle);
    return dos::kInvalidHandle;
  }
  int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = ExtendedErrorFromErrno(errno);
    return lastError_.code;
  }
  // Same description, so the same locks, as a duplicated DOS handle.
  handles_[fd] = HandleState{it->second.description, nullptr};
  out = fd;
  return dos::kOk;
}

// ---- Region locks -------------------------------------------------------------

namespace {

bool Overlaps(const Region& a, uint32_t offset, uint32_t length) {
  uint64_t aEnd = static_cast<uint64_t>(a.offset) + a.length;
  uint64_t bEnd = static_cast<uint64_t>(offset) + length;
  return a.offset < bEnd && offset < aEnd;
}

int SetOfdLock(int fd, short type, uint32_t offset, uint32_t length) {
  struct flock request{};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  request.l_pid = 0;  // required for OFD locks
  return fcntl(fd, F_OFD_SETLK, &request);
}

}  // namespace

// A region of length 0 locks nothing: the kernel would read length 0 as "to
// the end of the file and beyond", so it is never passed on. Locking or
// unlocking it succeeds.
uint16_t PosixFiles::LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    lastError_ = ExtendedErrorForCode(dos::kInvalidHandle);
    return dos::kInvalidHandle;
  }
  if (length == 0) return dos::kOk;
  std::vector<Region>& held = it->second.description->locks;
  for (const Region& region : held) {
    if (Overlaps(region, offset, length)) {
      lastError_ = ExtendedErrorForCode(dos::kLockViolation);
      return dos::kLockViolation;
    }
  }
  // Linux grants a write lock only on a descriptor opened for writing; DOS
  // locks regions of read-only handles too. A read-only handle takes a read
  // lock instead: it still conflicts with every other handle's lock that
  // guards a change (those handles can write), and two read-only handles
  // that overlap cannot change anything between them.
  const short type = it->second.description->readOnly ? F_RDLCK : F_WRLCK;
  if (SetOfdLock(handle, type, offset, length) != 0) {
    int error = errno;
    lastError_ = (error == EAGAIN || error == EACCES) ? ExtendedErrorForCode(dos::kLockViolation)
                                                      : ExtendedErrorFromErrno(error);
    return lastError_.code;
  }
  held.push_back({offset, length});
  return dos::kOk;
}

uint16_t PosixFiles::UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    lastError_ = ExtendedErrorForCode(dos::kInvalidHandle);
    return dos::kInvalidHandle;
  }
  if (length == 0) return dos::kOk;
  std::vector<Region>& held = it->second.description->locks;
  for (auto region = held.begin(); region != held.end(); ++region) {
    if (region->offset != offset || region->length != length) continue;
    if (SetOfdLock(handle, F_UNLCK, offset, length) != 0) {
      lastError_ = ExtendedErrorFromErrno(errno);
      return lastError_.code;
    }
    held.erase(region);
    return dos::kOk;
  }
  lastError_ = ExtendedErrorForCode(dos::kLockViolation);
  return dos::kLockViolation;
}

// ---- Names ----------------------------------------------------------------------

uint16_t PosixFiles::Delete(std::string_view dosPath) {
  std::string hostPath;
  if (uint16_t result = ResolveExisting(dosPath, hostPath); result != 0) return result;
  struct stat info{};
  if (stat(hostPath.c_str(), &info) != 0) return FailErrno(errno);
  // DOS deletes neither directories nor read-only files.
  if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) return Fail(dos::kAccessDenied);
  if (unlink(hostPath.c_str()) != 0) return FailErrno(errno);
  return dos::kOk;
}

// Both ends of a rename: the existing source, the target as it resolves
// (and as parsed), refused with 17 when they lie on different drives.
uint16_t PosixFiles::ResolveRenameEnds(std::string_view fromDosPath, std::string_view toDosPath, std::string& fromHost,
                                       HostResolution& to, std::optional<DosPath>& toParsed) {
  if (uint16_t result = ResolveExisting(fromDosPath, fromHost); result != 0) return result;
  to = ResolveDosPath(toDosPath);
  if (to.error != 0) return Fail(to.error);
  DosPath here = CurrentDosPath().value_or(DosPath{});
  std::optional<DosPath> fromParsed = ParseDosPath(fromDosPath, here);
  toParsed = ParseDosPath(toDosPath, here);
  if (fromParsed && toParsed && fromParsed->drive != toParsed->drive) return Fail(dos::kNotSameDevice);
  return dos::kOk;
}

uint16_t PosixFiles::Rename(std::string_view fromDosPath, std::string_view toDosPath) {
  std::string fromHost;
  HostResolution to;
  std::optional<DosPath> toParsed;
  if (uint16_t result = ResolveRenameEnds(fromDosPath, toDosPath, fromHost, to, toParsed); result != 0) return result;
  std::string toHost = to.hostPath;
  if (to.exists) {
    struct stat fromInfo{};
    struct stat toInfo{};
    bool same = stat(fromHost.c_str(), &fromInfo) == 0 && stat(toHost.c_str(), &toInfo) == 0 &&
                fromInfo.st_dev == toInfo.st_dev && fromInfo.st_ino == toInfo.st_ino;
    // DOS never renames over another file. The same file under another case
    // of its name takes the name as given.
    if (!same || !toParsed || toParsed->components.empty()) return Fail(dos::kAccessDenied);
    toHost = toHost.substr(0, toHost.rfind('/') + 1) + toParsed->components.back();
    if (toHost == fromHost) return dos::kOk;
    if (::rename(fromHost.c_str(), toHost.c_str()) != 0) return FailErrno(errno);
    return dos::kOk;
  }
  if (renameat2(AT_FDCWD, fromHost.c_str(), AT_FDCWD, toHost.c_str(), RENAME_NOREPLACE) == 0) return dos::kOk;
  if (errno != EINVAL && errno != ENOSYS) return errno == EEXIST ? Fail(dos::kAccessDenied) : FailErrno(errno);
  // A file system without RENAME_NOREPLACE: checked above, so rename plainly.
  if (::rename(fromHost.c_str(), toHost.c_str()) != 0) return FailErrno(errno);
  return dos::kOk;
}

uint16_t PosixFiles::Replace(std::string_view fromDosPath, std::string_view toDosPath) {
  std::string fromHost;
  HostResolution to;
  std::optional<DosPath> toParsed;
  if (uint16_t result = ResolveRenameEnds(fromDosPath, toDosPath, fromHost, to, toParsed); result != 0) return result;
  if (to.exists) {
    struct stat info{};
    if (stat(to.hostPath.c_str(), &info) != 0) return FailErrno(errno);
    if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) return Fail(dos::kAccessDenied);
  }
  if (::rename(fromHost.c_str(), to.hostPath.c_str()) != 0) return FailErrno(errno);
  return dos::kOk;
}

uint16_t PosixFiles::GetAttributes(std::string_view dosPath, uint8_t& attributes) {
  attributes = 0;
  std::string hostPath;
  if (uint16_t result = ResolveExisting(dosPath, hostPath); result != 0) return result;
  struct stat info{};
  if (stat(hostPath.c_str(), &info) != 0) return FailErrno(errno);
  if (S_ISDIR(info.st_mode)) {
    attributes = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes = kAttrArchive;
  } else {
    attributes = kAttrSystem;  // devices, pipes, sockets
  }
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return dos::kOk;
}

// ---- The open test and the rewrite ------------------------------------------

uint16_t PosixFiles::OpenForRewrite(std::string_view dosPath, Handle& out) {
  out = kNoHandle;
  std::string hostPath;
  if (uint16_t result = ResolveExisting(dosPath, hostPath); result != 0) return result;
  if (LeasedHere(hostPath)) return FailWith(dos::kAccessDenied, ExtendedErrorForCode(dos::kSharingViolation));
  Handle fd = kNoHandle;
  if (uint16_t result = OpenHost(hostPath, O_RDWR, true, fd); result != 0) return result;
  const ExtendedError sharingViolation = ExtendedErrorForCode(dos::kSharingViolation);

  auto rewrite = std::make_shared<Rewrite>();
  // Without a lease the new screen is renamed into place: over a symbolic
  // link's target, so that the link stays a link (sysops link one screen
  // into several BBS packages' folders).
  rewrite->hostPath = hostPath;
  if (char* target = realpath(hostPath.c_str(), nullptr)) {
    rewrite->hostPath = target;
    free(target);
  }
  fstat(fd, &rewrite->original);

  bool leased = false;
  if (!leasesDisabled) {
    EnsureLeaseBreakHandled();
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
      leased = true;
    } else if (errno == EAGAIN) {
      // Some other descriptor of the file is open: the sharing violation.
      Close(fd);
      return FailWith(dos::kAccessDenied, sharingViolation);
    }
    // EACCES (not the owner, no CAP_LEASE), EINVAL (no leases here): fall back.
  }
  if (!leased) {
    bool busy = OpenElsewhere(rewrite->original.st_dev, rewrite->original.st_ino, fd);
    if (!busy) {
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
      } else {
        flock(fd, LOCK_UN);
      }
    }
    if (busy) {
      Close(fd);
      return FailWith(dos::kAccessDenied, sharingViolation);
    }
  }
  rewrite->leased = leased;
  lastRewriteUsedLease = leased;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_[fd].rewrite = rewrite;
  }
  out = fd;
  return dos::kOk;
}

uint16_t PosixFiles::BeginRewrite(Handle handle) {
  std::shared_ptr<Rewrite> rewrite = RewriteOf(handle);
  if (!rewrite) {
    if (!Known(handle)) return Fail(dos::kInvalidHandle);
    return FileSystem::BeginRewrite(handle);  // an ordinary handle: truncate
  }
  if (rewrite->begun) return Fail(dos::kInvalidFunction);
  if (rewrite->leased) {
    // Through the descriptor that holds the lease: any other open would
    // break it.
    if (ftruncate(handle, 0) != 0 || lseek(handle, 0, SEEK_SET) != 0) return FailErrno(errno);
    rewrite->begun = true;
    return dos::kOk;
  }
  std::string pattern;
  int temp = CreateTemporaryBeside(HostFolderOf(rewrite->hostPath), pattern);
  if (temp < 0) return FailErrno(errno);
  // The handle number stays the caller's: it now writes the temporary file.
  if (dup2(temp, handle) < 0) {
    int error = errno;
    ::close(temp);
    unlink(pattern.c_str());
    return FailErrno(error);
  }
  ::close(temp);
  fcntl(handle, F_SETFD, FD_CLOEXEC);
  rewrite->tempPath = pattern;
  rewrite->cleanupSlot = RemoveOnExit(pattern);
  rewrite->begun = true;
  return dos::kOk;
}

uint16_t PosixFiles::CreateForRewrite(std::string_view dosPath, Handle& out) {
  out = kNoHandle;
  HostResolution resolution = ResolveDosPath(dosPath);
  if (resolution.error != 0) return Fail(resolution.error);
  if (resolution.exists) return Fail(dos::kAccessDenied);  // only a file that is not there yet
  auto rewrite = std::make_shared<Rewrite>();
  rewrite->created = true;
  rewrite->begun = true;
  rewrite->hostPath = resolution.hostPath;
  int fd = CreateTemporaryBeside(HostFolderOf(rewrite->hostPath), rewrite->tempPath);
  if (fd < 0) return FailErrno(errno);
  rewrite->cleanupSlot = RemoveOnExit(rewrite->tempPath);
  Register(fd, std::make_shared<Description>(), rewrite);
  out = fd;
  return dos::kOk;
}

uint16_t PosixFiles::FinishRewrite(Handle handle) {
  std::shared_ptr<Rewrite> rewrite = RewriteOf(handle);
  if (!rewrite) return Close(handle);
  return CloseRewrite(handle, rewrite, true);
}

uint16_t PosixFiles::CloseRewrite(Handle handle, const std::shared_ptr<Rewrite>& rewrite, bool commit) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.erase(handle);
  }
  if (rewrite->leased || !rewrite->begun) {
    // Closing releases the lease; waiting readers then open the new file.
    if (::close(handle) != 0 && errno != EINTR) return FailErrno(errno);
    return dos::kOk;
  }
  if (!commit) {
    ::close(handle);
    unlink(rewrite->tempPath.c_str());
    ForgetOnExit(rewrite->cleanupSlot);
    return dos::kOk;
  }
  // The temporary file takes the destination's mode and, where allowed, its
  // owner, reaches the disk, and replaces the destination in one rename. A
  // new file keeps the mode it was created with, and is put in place only
  // where no file of its name appeared meanwhile.
  int error = 0;
  if (!rewrite->created) {
    if (fchmod(handle, rewrite->original.st_mode & 07777) != 0) error = errno;
    if (fchown(handle, rewrite->original.st_uid, rewrite->original.st_gid) != 0) {
      // Not permitted for an ordinary user with another owner: keep ours.
    }
  }
  if (error == 0 && fsync(handle) != 0) error = errno;
  if (::close(handle) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && rewrite->created) {
    if (renameat2(AT_FDCWD, rewrite->tempPath.c_str(), AT_FDCWD, rewrite->hostPath.c_str(), RENAME_NOREPLACE) != 0) {
      error = errno;
      struct stat existing{};
      if ((error == EINVAL || error == ENOSYS) && lstat(rewrite->hostPath.c_str(), &existing) != 0) {
        // A file system without RENAME_NOREPLACE: checked just now.
        error = ::rename(rewrite->tempPath.c_str(), rewrite->hostPath.c_str()) == 0 ? 0 : errno;
      }
    }
  } else if (error == 0 && ::rename(rewrite->tempPath.c_str(), rewrite->hostPath.c_str()) != 0) {
    error = errno;
  }
  ForgetOnExit(rewrite->cleanupSlot);
  if (error != 0) {
    unlink(rewrite->tempPath.c_str());
    if (error == EEXIST) return FailWith(dos::kAccessDenied, ExtendedErrorForCode(dos::kFileExists));
    return FailErrno(error);
  }
  return dos::kOk;
}

PosixFiles realFiles;
std::atomic<FileSystem*> installedFiles{nullptr};

}  // namespace

FileSystem& RealFiles() { return realFiles; }
FileSystem& Files() {
  FileSystem* installed = installedFiles.load();
  return installed ? *installed : realFiles;
}
void SetFiles(FileSystem* fileSystem) { installedFiles.store(fileSystem); }

void SetLeasesDisabledForTesting(bool disabled) { leasesDisabled = disabled; }
bool LastRewriteUsedLease() { return lastRewriteUsedLease; }

}  // namespace kaliven::platform

// The per-node activity log.
//
// File: StartDirectory + "MORVLOG." + three digits of the node number. Text
// lines, each at most 80 characters and ended by CR LF, only ever appended
// to except by PurgeLog. The purge works in StartDirectory + "MORVTEMP" +
// the same digits.
//
// Node numbers above 999 do not fit three digits: the name takes the low
// three decimal digits (NodeNumber % 1000). They only occur before the
// rotation database has refused the node, for the start markers.
//
// Appending: the editor and the engine of one node, and tests, may append
// at the same moment. Every line is written with one Write at the end of the
// file while the writer holds a region lock on a fixed byte far past any log
// size (kAppendLockOffset), so lines of several processes never overwrite or
// tear one another. A lock that stays refused for about a second is given
// up and the line written all the same.
//
// Purging: the newest lines are written to the work file, which is flushed
// to disk and then renamed over the log in one step. A failure at any step
// removes the work file and leaves the old log whole.
#include "common/activity_log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "common/site_config.h"
#include "common/text_file_reader.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

using platform::Files;
using platform::Handle;
namespace dos = platform::dos;

constexpr std::size_t kLogLineLength = 80;
constexpr uint32_t kAppendLockOffset = 0x7FFFFFFF;
constexpr int kAppendLockAttempts = 100;
constexpr uint32_t kAppendLockWaitMs = 10;

std::string NodeDigits() {
  unsigned node = NodeNumber % 1000u;
  return {static_cast<char>('0' + node / 100), static_cast<char>('0' + node / 10 % 10),
          static_cast<char>('0' + node % 10)};
}

// The last two decimal digits of a non-negative value.
std::string TwoDigits(int value) {
  unsigned last = static_cast<unsigned>(value) % 100;
  return {static_cast<char>('0' + last / 10), static_cast<char>('0' + last % 10)};
}

// Appends bytes at the end of the open log as one write, under the append lock.
void AppendUnderLock(Handle handle, const std::string& bytes) {
  bool locked = false;
  for (int attempt = 0; attempt < kAppendLockAttempts; ++attempt) {
    if (Files().LockRegion(handle, kAppendLockOffset, 1) == dos::kOk) {
      locked = true;
      break;
    }
    platform::CurrentClock().SleepMs(kAppendLockWaitMs);
  }
  int64_t position = 0;
  uint32_t written = 0;
  if (Files().Seek(handle, 0, platform::SeekFrom::End, position) == dos::kOk) {
    Files().Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  }
  if (locked) Files().UnlockRegion(handle, kAppendLockOffset, 1);
}

// Headless (cron, a BBS event) the console lines go to standard output,
// which such callers often discard. Errors and refusals ("!  ") and database
// errors ("@  ") also go to standard error, so that the failure still
// reaches the sysop (cron mails it) even where the log cannot be written.
void MirrorErrorLine(std::string_view text) {
  if (text.empty() || (text.front() != '!' && text.front() != '@') || !platform::Headless()) return;
  std::string line(text.substr(0, kLogLineLength));
  line += '\n';
  const char* bytes = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    left -= static_cast<size_t>(written);
  }
}

// Buffered writer of the work file; remembers the first failure.
class WorkFileWriter {
 public:
  explicit WorkFileWriter(Handle handle) : handle_(handle) {}
  void WriteLine(const std::string& line) {
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= 32768) Flush();
  }
  bool Flush() {
    if (ok_ && !buffer_.empty()) {
      uint32_t written = 0;
      ok_ = Files().Write(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), written) == dos::kOk &&
            written == buffer_.size();
    }
    buffer_.clear();
    return ok_;
  }

 private:
  Handle handle_;
  std::string buffer_;
  bool ok_ = true;
};

// Counts the lines of the log the way the purge does: 1 plus one for every
// line read, at least one line read. Nothing when the log cannot be read.
std::optional<int64_t> CountLogLines(const std::string& logName) {
  TextFileReader reader;
  if (reader.Open(logName) != dos::kOk) return std::nullopt;
  int64_t count = 1;
  std::string line;
  do {
    if (!reader.ReadLine(line, 0)) return std::nullopt;
    ++count;
  } while (!reader.AtEnd());
  return count;
}

// Writes the log without its first skip lines (each cut to 80 characters)
// to the work file and renames that over the log. False, with the log as it
// was and no work file, when any step fails.
bool ReplaceLogWithNewestLines(const std::string& logName, const std::string& workName, int64_t skip) {
  Handle work = platform::kNoHandle;
  if (Files().Create(workName, work) != dos::kOk) {
    Files().Delete(workName);
    return false;
  }
  bool ok = true;
  {
    TextFileReader reader;
    ok = reader.Open(logName) == dos::kOk;
    WorkFileWriter writer(work);
    std::string line;
    for (int64_t i = 0; ok && i < skip; ++i) ok = reader.ReadLine(line, 0);
    if (ok) {
      do {
        ok = reader.ReadLine(line, kLogLineLength);
        if (ok) writer.WriteLine(line);
      } while (ok && !reader.AtEnd());
    }
    ok = ok && !reader.Failed() && writer.Flush();
  }
  ok = ok && Files().Commit(work) == dos::kOk;
  ok = Files().Close(work) == dos::kOk && ok;
  ok = ok && Files().Replace(workName, logName) == dos::kOk;
  if (!ok) Files().Delete(workName);
  return ok;
}

}  // namespace

std::string LogFileBaseName() { return "MORVLOG." + NodeDigits(); }

std::string LogFileName() { return StartDirectory + LogFileBaseName(); }

std::string PurgeWorkFileName() { return StartDirectory + "MORVTEMP" + NodeDigits(); }

std::string LogDate() {
  platform::LocalDateTime now = platform::CurrentClock().Now();
  return TwoDigits(now.month) + "/" + TwoDigits(now.day) + "/" + TwoDigits(now.year);
}

std::string LogTime() {
  platform::LocalDateTime now = platform::CurrentClock().Now();
  int hour = now.hour % 12 == 0 ? 12 : now.hour % 12;
  return TwoDigits(hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second) +
         (now.hour < 12 ? " am" : " pm");
}

void WriteLog(std::string_view text) {
  MirrorErrorLine(text);
  std::string line(text.substr(0, kLogLineLength));
  line += "\r\n";
  const std::string name = LogFileName();
  Handle handle = platform::kNoHandle;
  uint16_t error = Files().Open(name, platform::Access::Write, platform::Sharing::DenyNone, handle);
  // Only a log that is not there is created: any other refusal (a sharing
  // conflict, a read-only log) must not empty the file.
  if (error == dos::kFileNotFound) error = Files().Create(name, handle);
  if (error != dos::kOk) return;
  AppendUnderLock(handle, line);
  Files().Close(handle);
}

void PurgeLog() {
  const std::string logName = LogFileName();
  platform::ConsoleWriteLine();
  platform::ConsoleWriteLine("Counting lines in " + logName + " before PURGE");
  WriteLog("   Inital log size check for PURGE.");

  // At least one line is always kept; smaller counts cannot be met.
  const int32_t wanted = std::max<int32_t>(Settings.PurgeLineCount, 1);
  std::optional<int64_t> count = CountLogLines(logName);
  if (!count || *count < wanted) return;

  platform::ConsoleWriteLine("Purging " + logName + " to " + std::to_string(wanted) + " lines.");
  platform::ConsoleWriteLine();
  WriteLog("   Purging " + logName + " down to desired length.");
  if (!ReplaceLogWithNewestLines(logName, PurgeWorkFileName(), *count - wanted)) {
    WriteLog("!  PURGE of MORVLOG." + NodeDigits() + " failed; the log is kept whole.");
  }
}

}  // namespace kaliven

/*
 * Deletes registered files when the process exits or is ended by a signal, and in the signal case
 * also appends a prepared line to a file. Normal code fills static slots and note buffers under a
 * mutex; the exit function and the signal handlers read them without it, so atomic flags tell them
 * which buffers are complete. On a signal the cleanup comes first, then the handler that was
 * installed earlier, then the signal is raised again.
 */
#include "platform/exit_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kaliven::platform {

namespace {

constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kNoteLength = 128;

struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};

Slot slots[kSlots];
std::atomic<bool> notePresent{false};
char notePath[PATH_MAX];
char noteLine[kNoteLength];
// Set before the cleanup starts, so a second signal, or an earlier handler that also calls
// RunSignalCleanup, does not append the note twice.
volatile sig_atomic_t cleanedUp = 0;
struct sigaction previousActions[kSignalCount];
std::mutex registrationMutex;
bool handlersInstalled = false;

// Continues after partial writes and after EINTR. Any other error drops the rest, as a signal
// handler has nobody to report it to.
void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// The note with "#" replaced by the signal's number, CR LF at the end.
void AppendNote(int signalNumber) {
  if (!notePresent.load()) return;
  // At most 127 characters come from the note, and a "#" adds up to 8 digits only while length is
  // below 128, so with CR LF the 16 spare bytes are enough.
  char text[kNoteLength + 16];
  size_t length = 0;
  for (const char* c = noteLine; *c != '\0' && length < kNoteLength; ++c) {
    if (*c != '#') {
      text[length++] = *c;
      continue;
    }
    char digits[8];
    int count = 0;
    unsigned value = static_cast<unsigned>(signalNumber);
    // Digits come out lowest first and are copied backwards: 15 is stored as '5', '1' and appended
    // as "15". Done by hand because snprintf is not async-signal-safe.
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 8);
    while (count > 0) text[length++] = digits[--count];
  }
  text[length++] = '\r';
  text[length++] = '\n';
  // Without O_CREAT a missing file stays missing. O_NOFOLLOW refuses a symbolic link as the last
  // component, and O_NONBLOCK keeps a FIFO without a reader from hanging the handler.
  int fd = open(notePath, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  WriteAll(fd, text, length);
  close(fd);
}

void RemoveRegisteredFiles() {
  for (Slot& slot : slots) {
    if (slot.used.load()) unlink(slot.path);
  }
}

void OnEndingSignal(int signalNumber) {
  const int savedErrno = errno;
  RunSignalCleanup(signalNumber);
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] != signalNumber) continue;
    const struct sigaction& previous = previousActions[i];
    // A handler that was there first (the terminal's restores the terminal)
    // still runs; it ends the process itself by re-raising the signal.
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signalNumber);
    }
  }
  errno = savedErrno;
  // SA_RESETHAND put the default action back: the signal ends the process
  // with the status a shell expects once this handler returns.
  raise(signalNumber);
}

void AtExit() { RemoveRegisteredFiles(); }

// Called with registrationMutex held.
void InstallHandlersOnce() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  std::atexit(AtExit);
  for (size_t i = 0; i < kSignalCount; ++i) {
    // The old action is saved before the new handler goes in, since OnEndingSignal may run at once
    // and reads it.
    sigaction(kSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action{};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(kSignals[i], &action, nullptr);
  }
}

}  // namespace

int RemoveOnExit(std::string_view hostPath) {
  // One byte of the slot is kept for the closing zero, so the longest accepted path has PATH_MAX -
  // 1 characters.
  if (hostPath.empty() || hostPath.size() >= PATH_MAX) return -1;
  std::lock_guard<std::mutex> lock(registrationMutex);
  InstallHandlersOnce();
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used.load()) continue;
    std::memcpy(slots[i].path, hostPath.data(), hostPath.size());
    slots[i].path[hostPath.size()] = '\0';
    slots[i].used.store(true);  // the path is complete before a handler may see it
    return i;
  }
  return -1;
}

void ForgetOnExit(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  std::lock_guard<std::mutex> lock(registrationMutex);
  // Only the flag is cleared; the old path stays in the slot until the next registration
  // overwrites it.
  slots[slot].used.store(false);
}

void SetSignalEndingNote(std::string_view hostPath, std::string_view line) {
  std::lock_guard<std::mutex> lock(registrationMutex);
  // Withdrawn before the buffers change, so a signal arriving midway finds no note instead of a
  // half-written one. An empty or too long path leaves it withdrawn.
  notePresent.store(false);
  if (hostPath.empty() || hostPath.size() >= PATH_MAX) return;
  InstallHandlersOnce();
  std::memcpy(notePath, hostPath.data(), hostPath.size());
  notePath[hostPath.size()] = '\0';
  // A longer line is cut to 127 characters.
  const size_t length = line.size() < kNoteLength - 1 ? line.size() : kNoteLength - 1;
  std::memcpy(noteLine, line.data(), length);
  noteLine[length] = '\0';
  notePresent.store(true);
}

void RunSignalCleanup(int signalNumber) {
  if (cleanedUp != 0) return;
  cleanedUp = 1;
  RemoveRegisteredFiles();
  AppendNote(signalNumber);
}

}  // namespace kaliven::platform

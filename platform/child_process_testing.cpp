/*
 * Forks a child and joins it to the parent by two pipes, one for each direction, that carry single
 * bytes. Each process closes the pipe ends it does not use; otherwise Receive could not see the
 * end of the pipe when the other side goes.
 */
#include "platform/child_process_testing.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kaliven::platform::testing {

void ChildProcess::Channel::Send(char message) {
  while (write(out_, &message, 1) < 0 && errno == EINTR) {
  }
}

// A 0 that was sent looks the same as a closed pipe, so messages need another value.
char ChildProcess::Channel::Receive() {
  char message = 0;
  ssize_t n;
  while ((n = read(in_, &message, 1)) < 0 && errno == EINTR) {
  }
  return n == 1 ? message : 0;
}

namespace {

// A child that kept the parent's descriptors would share their open file
// descriptions: the parent's close would then release neither its locks nor
// its lease.
void CloseInheritedDescriptors(int keepIn, int keepOut) {
  std::vector<int> open;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(fds)) {
      if (entry->d_name[0] == '.') continue;
      int fd = std::atoi(entry->d_name);
      // The listing's own descriptor is left out because closedir closes it.
      if (fd > 2 && fd != keepIn && fd != keepOut && fd != dirfd(fds)) open.push_back(fd);
    }
    closedir(fds);
  }
  for (int fd : open) close(fd);
}

}  // namespace

void ChildProcess::Channel::Close() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  in_ = out_ = -1;
}

ChildProcess::ChildProcess(std::function<int(Channel&)> body) {
  int toChild[2];
  int toParent[2];
  if (pipe(toChild) != 0 || pipe(toParent) != 0) std::abort();
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    close(toChild[1]);
    close(toParent[0]);
    CloseInheritedDescriptors(toChild[0], toParent[1]);
    Channel channel(toChild[0], toParent[1]);
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(body(channel));
  }
  close(toChild[0]);
  close(toParent[1]);
  channel_ = Channel(toParent[0], toChild[1]);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
  channel_.Close();
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Marks the child as reaped, so the destructor sends no signal to a number the system may have
  // reused.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kaliven::platform::testing

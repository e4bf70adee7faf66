// Programs started side by side from one test thread.
//
// A forked child of a multi-threaded test may only make async-signal-safe
// calls before exec (another thread may hold the allocator's lock at the
// fork), so everything the child needs (arguments, environment, folder) is
// built before the fork and the child only changes folder, redirects and
// execs. Output is collected by Wait, from the starting thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kaliven::test {

class SpawnedProcess {
 public:
  SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory, const std::map<std::string, std::string>& setEnv,
                 const std::vector<std::string>& unsetEnv = {}, const ChildIdentity& identity = {}) {
    envText_ = ChildEnvironment(setEnv, unsetEnv);
    for (std::string& text : envText_) envp_.push_back(text.data());
    envp_.push_back(nullptr);
    program_ = program;
    directory_ = workingDirectory;
    argText_ = arguments;
    argv_.push_back(program_.data());
    for (std::string& text : argText_) argv_.push_back(text.data());
    argv_.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
      if (!identity.Assume()) _exit(126);
      if (chdir(directory_.c_str()) != 0) _exit(127);
      dup2(devNull, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      execve(program_.c_str(), argv_.data(), envp_.data());
      _exit(127);
    }
    close(devNull);
    close(out[1]);
    fd_ = out[0];
  }
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;
  ~SpawnedProcess() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // Reads what is there without waiting (call often when running many).
  void Drain() {
    char buffer[4096];
    while (fd_ >= 0) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 0) <= 0) return;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return;
      }
      result_.output.append(buffer, static_cast<size_t>(n));
    }
  }
  bool OutputEnded() const { return fd_ < 0; }
  pid_t pid() const { return pid_; }

  ProcessResult Wait(int timeoutSeconds = 120) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!OutputEnded() && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 50};
      poll(&ready, 1, 50);
      Drain();
    }
    if (!OutputEnded()) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.exitCode = 128 + WTERMSIG(status);
    return result_;
  }

 private:
  std::string program_;
  std::string directory_;
  std::vector<std::string> envText_;
  std::vector<char*> envp_;
  std::vector<std::string> argText_;
  std::vector<char*> argv_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool waited_ = false;
  ProcessResult result_;
};

}  // namespace kaliven::test

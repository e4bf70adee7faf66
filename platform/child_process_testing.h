// A forked child for tests of sharing between processes: the body runs in
// the child and talks to the test through one byte messages both ways.
// The child closes every descriptor it inherited at the fork except standard
// input, output and error, so it shares no open file description (and no
// lock or lease) with the test.
#pragma once

#include <sys/types.h>

#include <functional>

namespace kaliven::platform::testing {

class ChildProcess {
 public:
  class Channel {
   public:
    Channel(int in, int out) : in_(in), out_(out) {}
    void Send(char message);
    char Receive();  // 0 when the other side has gone
    void Close();

   private:
    int in_;
    int out_;
  };

  // Forks; the child runs body and exits with its result (never returns).
  explicit ChildProcess(std::function<int(Channel&)> body);
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  Channel& channel() { return channel_; }
  void Send(char message) { channel_.Send(message); }
  char Receive() { return channel_.Receive(); }
  // Waits for the child: its exit code, or 128 + signal.
  int Wait();

 private:
  pid_t pid_ = -1;
  Channel channel_{-1, -1};
};

}  // namespace kaliven::platform::testing

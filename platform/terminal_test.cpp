// The terminal as a real pseudo-terminal: a child process takes it over,
// draws and ends in one of the ways a program ends; the test reads what
// arrived and checks the terminal's mode afterwards.
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace kaliven::platform {
namespace {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    termios mode{};
    tcgetattr(slave_, &mode);
    mode.c_lflag |= ICANON | ECHO;
    tcsetattr(slave_, TCSANOW, &mode);
  }
  ~PseudoTerminal() {
    close(master_);
    close(slave_);
  }

  // Runs body in a child whose standard input and output are the terminal.
  pid_t Spawn(const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      close(master_);
      SetHeadlessForTesting(std::nullopt);  // decided by standard output: a terminal
      SetUtf8OutputForTesting(true);
      SetPlainOutputForTesting({});
      body();
      std::exit(0);
    }
    return pid;
  }

  // Reads what arrived until until returns true or five seconds pass.
  bool ReadUntil(const std::function<bool(const std::string&)>& until) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!until(output_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Drain(50);
    }
    return true;
  }
  void Drain(int waitMs) {
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return;
      output_.append(buffer, static_cast<size_t>(count));
      waitMs = 0;
    }
  }
  void Type(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string output_;
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Draws a box corner line and shows it.
void DrawAndPresent() {
  StartTerminal(TerminalOptions{.alternateScreen = false});
  Screen().Fill(' ', 0x07);
  Screen().PutText(3, 5, "\xD5\xCD\xB8", 0x1F);
  Screen().cursorVisible = false;
  Present();
}

const std::string kBoxGlyphs = "\xE2\x95\x92\xE2\x95\x90\xE2\x95\x95";  // U+2552 U+2550 U+2555

TEST(Terminal, RestoredOnEveryWayOut) {
  struct WayOut {
    const char* name;
    int exitCode;  // -1: ended by signal
    int signal;
  };
  const WayOut ways[] = {{"normal end", 0, 0}, {"exit code 10", 10, 0}, {"SIGTERM", -1, SIGTERM},
                         {"SIGINT", -1, SIGINT}, {"SIGHUP", -1, SIGHUP}};
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    PseudoTerminal terminal;
    const termios original = terminal.Mode();
    pid_t child = terminal.Spawn([&] {
      DrawAndPresent();
      if (way.signal == 0) std::exit(way.exitCode);
      for (;;) pause();
    });
    ASSERT_TRUE(terminal.ReadUntil([](const std::string& out) { return out.find(kBoxGlyphs) != std::string::npos; }))
        << terminal.output();
    if (way.signal != 0) {
      EXPECT_EQ(terminal.Mode().c_lflag & (ECHO | ICANON), 0u) << "keys as typed while running";
      kill(child, way.signal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (way.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), way.signal) << "the signal is re-raised";
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), way.exitCode);
    }
    terminal.Drain(0);
    EXPECT_TRUE(SameMode(terminal.Mode(), original));
    const std::string& out = terminal.output();
    const size_t drawn = out.find(kBoxGlyphs);
    EXPECT_NE(out.find("\x1b[?25h", drawn), std::string::npos) << "cursor shown again";
    EXPECT_NE(out.find("\x1b[26;1H", drawn), std::string::npos) << "cursor below the last screen";
    EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  }
}

TEST(Terminal, KeysAndMouseFromTheTerminal) {
  PseudoTerminal terminal;
  pid_t child = terminal.Spawn([] {
    StartTerminal();
    auto report = [](const std::string& text) {
      std::string line = "<" + text + ">";
      (void)!write(STDOUT_FILENO, line.data(), line.size());
    };
    report("ready");
    for (int i = 0; i < 3; ++i) {
      std::optional<InputEvent> event = ReadInput(5000, true);
      if (!event) {
        report("none");
      } else if (event->kind == InputEvent::Kind::kKey) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", event->key);
        report(text);
      } else {
        report("mouse " + std::to_string(event->row) + "," + std::to_string(event->column));
      }
    }
  });
  auto arrived = [&](const char* text) {
    return terminal.ReadUntil([text](const std::string& out) { return out.find(text) != std::string::npos; });
  };
  ASSERT_TRUE(arrived("<ready>"));
  EXPECT_NE(terminal.output().find("\x1b[?1000h\x1b[?1006h"), std::string::npos) << "mouse reports asked for";
  terminal.Type("\x1bOP");
  EXPECT_TRUE(arrived("<3B00>")) << terminal.output();
  terminal.Type("\x1b");  // a lone Esc: told apart by the short wait
  EXPECT_TRUE(arrived("<011B>")) << terminal.output();
  terminal.Type("\x1b[<0;7;4M");
  EXPECT_TRUE(arrived("<mouse 4,7>")) << terminal.output();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kaliven::platform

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

#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace kaliven::platform {
namespace {

class PseudoTerminal {
 public:
  explicit PseudoTerminal(int rows = 30, int columns = 100, std::string term = "xterm") : term_(std::move(term)) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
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
    std::fflush(stdout);  // nothing of the test's own buffered output in the child's
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      close(master_);
      setenv("TERM", term_.c_str(), 1);  // as the terminal says it is, whatever the test runs under
      SetHeadlessForTesting(std::nullopt);  // decided by standard output and TERM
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
  // The window changes size: the kernel tells the terminal's foreground
  // processes with SIGWINCH.
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Waits for the child to end and reads what it sent last; its status.
  int WaitForExit(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    Drain(0);
    return status;
  }
  bool Arrived(const std::string& text) {
    return ReadUntil([&text](const std::string& out) { return out.find(text) != std::string::npos; });
  }

  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }
  const std::string& output() const { return output_; }

 private:
  std::string term_;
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

// Reports an event on the terminal as "<text>", so the test can read it
// between the presenter's output.
void Report(const std::string& text) {
  std::string line = "<" + text + ">";
  (void)!write(STDOUT_FILENO, line.data(), line.size());
}

void ReportNextKey() {
  std::optional<uint16_t> key = ReadKey(5000);
  char text[8];
  std::snprintf(text, sizeof text, "%04X", key.value_or(0));
  Report(key ? text : "none");
}

TEST(Terminal, DumbOrUnknownTerminalGetsPlainLines) {
  for (const char* term : {"dumb", "no-such-terminal", ""}) {
    SCOPED_TRACE(term);
    PseudoTerminal terminal(25, 80, term);
    pid_t child = terminal.Spawn([] {
      const bool started = StartTerminal();
      ConsoleWriteLine(started ? "started" : "plain console line");
      Screen().PutText(3, 5, "\xD5\xCD\xB8", 0x1F);
      Present();
      Report(Headless() ? "headless" : "drawn");
    });
    ASSERT_TRUE(terminal.Arrived("<headless>")) << terminal.output();
    terminal.WaitForExit(child);
    EXPECT_NE(terminal.output().find("plain console line"), std::string::npos) << terminal.output();
    EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos) << "no escape sequence at all";
  }
}

// On a terminal of exactly 25 rows the cursor goes below the lowest row in
// use at the end, so the prompt does not scroll the screen's top line away.
TEST(Terminal, LastScreenStaysWholeOnA25RowTerminal) {
  PseudoTerminal terminal(25, 80);
  pid_t child = terminal.Spawn([] { DrawAndPresent(); });
  ASSERT_TRUE(terminal.Arrived(kBoxGlyphs));
  terminal.WaitForExit(child);
  const std::string& out = terminal.output();
  const size_t restored = out.rfind("\x1b[?25h");
  ASSERT_NE(restored, std::string::npos);
  EXPECT_EQ(out.substr(restored), "\x1b[?25h\x1b[4;1H") << "cursor under row 3, the lowest in use";
  EXPECT_EQ(out.find('\n', restored), std::string::npos) << "no line end that would scroll: " << testing::PrintToString(out.substr(restored));
}

// Too small at first: one message, keys still read; made large enough
// while the program waits for a key: the whole screen at once.
TEST(Terminal, ScreenComesBackWhenTheWindowIsMadeLargeEnough) {
  PseudoTerminal terminal(20, 70);
  pid_t child = terminal.Spawn([] {
    DrawAndPresent();
    Report("drawn");
    ReportNextKey();
    ReportNextKey();
  });
  ASSERT_TRUE(terminal.Arrived("<drawn>")) << terminal.output();
  EXPECT_NE(terminal.output().find("KALIVEN needs a terminal of at least 80 x 25; this one is 70 x 20."),
            std::string::npos)
      << terminal.output();
  EXPECT_EQ(terminal.output().find(kBoxGlyphs), std::string::npos) << "no clipped screen";
  terminal.Type("\x1bOP");
  EXPECT_TRUE(terminal.Arrived("<3B00>")) << "keys go on working";

  terminal.Resize(25, 80);
  EXPECT_TRUE(terminal.Arrived(kBoxGlyphs)) << "drawn while still waiting for the key";
  terminal.Type("x");
  EXPECT_TRUE(terminal.Arrived("<2D78>")) << terminal.output();
  const int status = terminal.WaitForExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Terminal, NumericKeypadModeAsNumLock) {
  PseudoTerminal terminal(25, 80);
  pid_t child = terminal.Spawn([] {
    DrawAndPresent();
    const bool before = SetNumericKeypad(false);  // NumLock off
    Report(before ? "was on" : "was off");
    ReportNextKey();
    SetNumericKeypad(true);
    Report(NumericKeypad() ? "on" : "off");
    ReportNextKey();
    SetNumericKeypad(false);
    Present();
    Report("left off");
  });
  ASSERT_TRUE(terminal.Arrived("<was on>")) << terminal.output();
  terminal.Type("\x1bOw");  // keypad 7 in application mode
  ASSERT_TRUE(terminal.Arrived("<4700>")) << "Home, as without NumLock: " << terminal.output();
  EXPECT_NE(terminal.output().find("\x1b="), std::string::npos) << "application mode asked for";
  ASSERT_TRUE(terminal.Arrived("<on>"));
  terminal.Type("\x1bOw");  // a terminal that still sends the application form (GNU screen does)
  ASSERT_TRUE(terminal.Arrived("<4737>")) << "the keypad's 7: " << terminal.output();
  EXPECT_NE(terminal.output().find("\x1b>"), std::string::npos) << "numeric mode asked for";
  terminal.WaitForExit(child);
  const std::string& out = terminal.output();
  const size_t leftOff = out.find("<left off>");
  ASSERT_NE(leftOff, std::string::npos);
  EXPECT_NE(out.find("\x1b>", leftOff), std::string::npos) << "numeric mode again at the end";
}

TEST(Terminal, NoKeypadModesWhereTheTerminalHasNone) {
  PseudoTerminal terminal(25, 80, "linux");
  pid_t child = terminal.Spawn([] {
    DrawAndPresent();
    SetNumericKeypad(false);
    Present();
    Report("done");
  });
  ASSERT_TRUE(terminal.Arrived("<done>"));
  terminal.WaitForExit(child);
  EXPECT_EQ(terminal.output().find("\x1b="), std::string::npos);
  EXPECT_EQ(terminal.output().find("\x1b>"), std::string::npos);
}

TEST(Terminal, CharacterSetChoice) {
  struct Case {
    const char* charsetVariable;
    const char* codeset;
    const char* localeName;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, "ANSI_X3.4-1968", "C", true},       // LANG=C over SSH to a UTF-8 terminal
      {nullptr, "ANSI_X3.4-1968", nullptr, true},
      {nullptr, "UTF-8", "en_US.UTF-8", true},
      {nullptr, "ISO-8859-1", "de_DE", true},
      {nullptr, "IBM437", "en_US.IBM437", false},    // a locale of code page 437
      {nullptr, "ANSI_X3.4-1968", "en_US.CP437", false},  // not installed: its name tells
      {"CP437", "UTF-8", "en_US.UTF-8", false},      // the sysop asks for it
      {"cp437", nullptr, nullptr, false},
      {"IBM437", nullptr, nullptr, false},
      {"UTF-8", "IBM437", "en_US.IBM437", true},
      {"utf8", "IBM437", nullptr, true},
      {"", "IBM437", nullptr, false},
      {"KOI8-R", "UTF-8", nullptr, true},            // no other character sets: the rest decides
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8OutputFor(c.charsetVariable, c.codeset, c.localeName), c.utf8)
        << (c.charsetVariable ? c.charsetVariable : "-") << " " << (c.codeset ? c.codeset : "-") << " "
        << (c.localeName ? c.localeName : "-");
  }
}

}  // namespace
}  // namespace kaliven::platform

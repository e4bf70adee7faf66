// The engine in a real terminal: tmux at a given size, its screen read with
// capture-pane, the raw bytes the program sent read with pipe-pane.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine_site.h"
#include "tests/support/test_support.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string FindTmux() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/tmux";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Quoted for the shell that tmux runs the pane's command with.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// One tmux server of its own (its own socket, no configuration file) with
// one window, in which a program runs once the test opens the gate; the
// window stays after the program ends and shows "<exit n>".
class TmuxWindow {
 public:
  TmuxWindow(int columns, int rows, const std::string& directory, const std::map<std::string, std::string>& env,
             const std::vector<std::string>& unsetEnv, const std::string& program)
      : tmux_(FindTmux()) {
    static int windows = 0;
    socket_ = "kaliven-test-" + std::to_string(getpid()) + "-" + std::to_string(++windows);
    gate_ = gateDir_ / "go";
    std::string command = "while [ ! -e " + Quoted(gate_) + " ]; do sleep 0.02; done; cd " + Quoted(directory) +
                          " && env";
    for (const std::string& name : unsetEnv) command += " -u " + name;
    for (const auto& [name, value] : env) command += " " + Quoted(name + "=" + value);
    command += " " + Quoted(program) + "; printf '<exit %d>' $?; sleep 120";
    ProcessResult started = Tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows),
                                  command});
    if (started.exitCode != 0) ADD_FAILURE() << "tmux new-session: " << started.output;
  }
  ~TmuxWindow() { Tmux({"kill-server"}); }
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  // The raw bytes the program sends go to file from now on.
  void PipeOutputTo(const std::string& file) { Tmux({"pipe-pane", "-o", "cat > " + Quoted(file)}); }
  void Start() { WriteFile(gate_, ""); }

  std::string Capture() { return Tmux({"capture-pane", "-p"}).output; }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::stringstream text(Capture());
    std::string row;
    while (std::getline(text, row)) rows.push_back(row);
    return rows;
  }
  // Waits (up to 20 s) until the window shows text; the last capture.
  std::string WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string shown = Capture();
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      shown = Capture();
    }
    return shown;
  }
  void Resize(int columns, int rows) {
    Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }
  void SendKeys(const std::string& keys) { Tmux({"send-keys", keys}); }

 private:
  ProcessResult Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-L", socket_, "-f", "/dev/null"});
    ProcessOptions options;
    options.timeoutSeconds = 30;
    return RunProcess(tmux_, arguments, options);
  }

  std::string tmux_;
  std::string socket_;
  TempDir gateDir_;
  std::string gate_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindTmux().empty()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
  }
};

const char kNoDatabase[] = "KALIVEN.DAT was not found. Please run MORVDATA.";

TEST_F(TerminalTest, SmallWindowGetsOneMessageUntilMadeLargeEnough) {
  TempDir site;
  TmuxWindow window(70, 20, site.path(), {{"LANG", "C.UTF-8"}}, {"LC_ALL"}, ProgramPath("kaliven"));
  window.Start();
  std::string shown = window.WaitFor("KALIVEN needs");
  std::vector<std::string> rows = window.Rows();
  ASSERT_FALSE(rows.empty()) << shown;
  EXPECT_EQ(rows[0], "KALIVEN needs a terminal of at least 80 x 25; this one is 70 x 20.");
  EXPECT_THAT(shown, Not(HasSubstr("PRESS ANY KEY"))) << "no clipped screen";

  window.Resize(80, 25);
  shown = window.WaitFor("PRESS ANY KEY TO CONTINUE.");
  EXPECT_THAT(shown, HasSubstr(kNoDatabase));
  EXPECT_THAT(shown, Not(HasSubstr("KALIVEN needs")));
  window.SendKeys("Enter");
  EXPECT_THAT(window.WaitFor("<exit 90>"), HasSubstr("<exit 90>"));
}

// LANG=C is what an SSH session to a UTF-8 terminal often has: frames and
// the banner still arrive as UTF-8, and the banner is still on the top row
// after the engine ended.
TEST_F(TerminalTest, LangCStillShowsFramesAndTheBanner) {
  TempDir site;
  TmuxWindow noDatabase(80, 25, site.path(), {{"LANG", "C"}}, {"LC_ALL", "LC_CTYPE"}, ProgramPath("kaliven"));
  noDatabase.Start();
  std::string shown = noDatabase.WaitFor("PRESS ANY KEY");
  EXPECT_THAT(shown, HasSubstr("\u2552\u2550\u2550\u2550")) << shown;  // the notice's top frame
  EXPECT_THAT(shown, HasSubstr("\u2502      " + std::string(kNoDatabase)));
  noDatabase.SendKeys("Enter");
  noDatabase.WaitFor("<exit 90>");

  EngineSite withDatabase;
  ASSERT_TRUE(withDatabase.WriteDatabase({}));
  TmuxWindow run(80, 25, withDatabase.path(),
                 {{"LANG", "C"}, {"MORVNODE", "1"}, {"KALIVEN_TEST_FAKE_CLOCK", "2026-01-07 12:00:00"}},
                 {"LC_ALL", "LC_CTYPE", "WCNODEID"}, ProgramPath("kaliven"));
  run.Start();
  shown = run.WaitFor("<exit 0>");
  std::vector<std::string> rows = run.Rows();
  ASSERT_GE(rows.size(), 10u) << shown;
  EXPECT_EQ(rows[0].rfind(" \u2550\u2550\u2550\u2550", 0), 0u) << "the banner's top line stays on top:\n" << shown;
  EXPECT_THAT(rows[2], HasSubstr("\u2588\u2588")) << shown;
  EXPECT_THAT(rows[8], HasSubstr("THE ANSI SCREEN ROTATION UTILITY")) << shown;
}

TEST_F(TerminalTest, DumbTerminalGetsThePlainLines) {
  TempDir site;
  TmuxWindow window(80, 25, site.path(), {{"TERM", "dumb"}}, {}, ProgramPath("kaliven"));
  window.Start();
  const std::string shown = window.WaitFor("<exit 90>");
  EXPECT_THAT(shown, HasSubstr("ERROR: " + std::string(kNoDatabase))) << shown;
  EXPECT_THAT(shown, HasSubstr("<exit 90>")) << "ends without waiting for a key";
  EXPECT_THAT(shown, Not(HasSubstr("PRESS ANY KEY")));
  EXPECT_THAT(shown, Not(HasSubstr("\u2550")));
}

// A terminal that speaks code page 437 (the sysop says so with
// KALIVEN_CHARSET=CP437) receives the box characters as their PC bytes.
TEST_F(TerminalTest, CodePage437WhenAskedFor) {
  TempDir site;
  TempDir capture;
  const std::string raw = capture / "raw";
  TmuxWindow window(80, 25, site.path(), {{"LANG", "C.UTF-8"}, {"KALIVEN_CHARSET", "CP437"}}, {"LC_ALL"},
                    ProgramPath("kaliven"));
  window.PipeOutputTo(raw);
  window.Start();
  window.WaitFor("PRESS ANY KEY");
  window.SendKeys("Enter");
  window.WaitFor("<exit 90>");
  const std::string bytes = ReadFile(raw);
  EXPECT_THAT(bytes, HasSubstr("\xD5\xCD\xCD\xCD")) << "╒═══ as code page 437";
  EXPECT_THAT(bytes, HasSubstr("KALIVEN.DAT was not found."));
  EXPECT_THAT(bytes, Not(HasSubstr("\xE2\x95"))) << "no UTF-8 box characters";
}

}  // namespace
}  // namespace kaliven::test

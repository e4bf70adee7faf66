// The engine in a real terminal: tmux at a given size, its screen read with
// capture-pane, the raw bytes the program sent read with pipe-pane.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/engine_site.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
  }
};

// The engine, started once the gate file exists; the pane shows
// "EXIT=<code>" after it, without a line end that would scroll the screen.
std::string GatedEngine(const std::string& gate) {
  return "while [ ! -e " + gate + " ]; do sleep 0.02; done; " + ProgramPath("kaliven") +
         "; printf 'EXIT=%d' $?; exec sleep 600";
}

std::string Engine() { return ProgramPath("kaliven") + "; printf 'EXIT=%d' $?; exec sleep 600"; }

// The environment of an SSH login with LANG=C: no other locale variable.
std::map<std::string, std::string> LocaleC() { return {{"LANG", "C"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}}; }

const char kNoDatabase[] = "KALIVEN.DAT was not found. Please run MORVDATA.";

TEST_F(TerminalTest, SmallWindowGetsOneMessageUntilMadeLargeEnough) {
  TempDir site;
  TmuxSession window(Engine(), {site.path(), LocaleC(), 20, 70});
  ASSERT_TRUE(window.WaitForText(1, 1, "KALIVEN needs a terminal of at least 80 x 25; this one is 70 x 20."))
      << window.Capture().Dump();
  EXPECT_EQ(window.Capture().Text(2, 1, 70), std::string(70, ' ')) << "one line, no clipped screen";

  window.Resize(25, 80);
  ASSERT_TRUE(window.WaitForAnywhere("PRESS ANY KEY TO CONTINUE.")) << window.Capture().Dump();
  EXPECT_THAT(window.Capture().Dump(), HasSubstr(kNoDatabase));
  EXPECT_THAT(window.Capture().Dump(), Not(HasSubstr("KALIVEN needs")));
  window.Keys({"Enter"});
  EXPECT_TRUE(window.WaitForAnywhere("EXIT=90")) << window.Capture().Dump();
}

// The editor polls for keys itself (its inactivity timer): a resize still
// brings the screen back at once, with what was typed meanwhile.
TEST_F(TerminalTest, EditorComesBackWithWhatWasTypedWhileTooSmall) {
  TempDir site;
  WriteFile(site / "KALIVEN.CFG", "LOG ON\r\n");
  std::map<std::string, std::string> env = LocaleC();
  env["MORVNODE"] = "1";
  TmuxSession window(ProgramPath("morvdata") + "; printf 'EXIT=%d' $?; exec sleep 600", {site.path(), env});
  ASSERT_TRUE(window.WaitForAnywhere("Destination Screen Name :")) << window.Capture().Dump();
  window.Resize(20, 70);
  ASSERT_TRUE(window.WaitForText(1, 1, "KALIVEN needs a terminal of at least 80 x 25; this one is 70 x 20."))
      << window.Capture().Dump();
  window.Type("logon");
  window.Resize(25, 80);
  EXPECT_TRUE(window.WaitForAnywhere("Destination Screen Name : LOGON")) << window.Capture().Dump();
  window.Keys({"Escape"});
  EXPECT_TRUE(window.WaitForAnywhere("EXIT=0")) << window.Capture().Dump();
}

// LANG=C is what an SSH session to a UTF-8 terminal often has: frames and
// the banner still arrive as UTF-8, and the banner is still on the top row
// after the engine ended.
TEST_F(TerminalTest, LangCStillShowsFramesAndTheBanner) {
  TempDir empty;
  TmuxSession noDatabase(Engine(), {empty.path(), LocaleC()});
  ASSERT_TRUE(noDatabase.WaitForText(12, 9, "\xB3      " + std::string(kNoDatabase))) << noDatabase.Capture().Dump();
  EXPECT_EQ(noDatabase.Capture().Text(10, 9, 4), "\u2552\u2550\u2550\u2550") << "the notice's top frame";
  noDatabase.Keys({"Enter"});
  EXPECT_TRUE(noDatabase.WaitForAnywhere("EXIT=90"));

  EngineSite site;
  ASSERT_TRUE(site.WriteDatabase({}));
  std::map<std::string, std::string> env = LocaleC();
  env["MORVNODE"] = "1";
  env["WCNODEID"] = "";
  env["KALIVEN_TEST_FAKE_CLOCK"] = "2026-01-07 12:00:00";
  TmuxSession run(Engine(), {site.path(), env});
  ASSERT_TRUE(run.WaitForAnywhere("EXIT=0")) << run.Capture().Dump();
  const PaneScreen shown = run.Capture();
  EXPECT_EQ(shown.Text(1, 1, 5), " \u2550\u2550\u2550\u2550") << "the banner's top line stays on top:\n"
                                                                 << shown.Dump();
  EXPECT_EQ(shown.Text(3, 3, 2), "\u2588\u2588");
  EXPECT_EQ(shown.Text(9, 25, 32), "THE ANSI SCREEN ROTATION UTILITY");
}

TEST_F(TerminalTest, DumbTerminalGetsThePlainLines) {
  TempDir site;
  TmuxSession window(Engine(), {site.path(), {{"TERM", "dumb"}}});
  ASSERT_TRUE(window.WaitForAnywhere("EXIT=90")) << "ends without waiting for a key:\n" << window.Capture().Dump();
  const std::string shown = window.Capture().Dump();
  EXPECT_THAT(shown, HasSubstr("ERROR: " + std::string(kNoDatabase))) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("PRESS ANY KEY")));
  EXPECT_THAT(shown, Not(HasSubstr("\u2550")));
}

// A terminal that speaks code page 437 (the sysop says so with
// KALIVEN_CHARSET=CP437) receives the box characters as their PC bytes.
TEST_F(TerminalTest, CodePage437WhenAskedFor) {
  TempDir site;
  TempDir capture;
  const std::string gate = capture / "go";
  const std::string raw = capture / "raw";
  std::map<std::string, std::string> env = {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"KALIVEN_CHARSET", "CP437"}};
  TmuxSession window(GatedEngine(gate), {site.path(), env});
  window.PipeOutputTo(raw);
  WriteFile(gate, "");
  ASSERT_TRUE(window.WaitForAnywhere("PRESS ANY KEY")) << window.Capture().Dump();
  window.Keys({"Enter"});
  ASSERT_TRUE(window.WaitForAnywhere("EXIT=90"));
  const std::string bytes = ReadFile(raw);
  EXPECT_THAT(bytes, HasSubstr("\xD5\xCD\xCD\xCD")) << "╒═══ as code page 437";
  EXPECT_THAT(bytes, HasSubstr("KALIVEN.DAT was not found."));
  EXPECT_THAT(bytes, Not(HasSubstr("\xE2\x95"))) << "no UTF-8 box characters";
}

}  // namespace
}  // namespace kaliven::test

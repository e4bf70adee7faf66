/*
 * Checks what a notice box looks like, how long it stays and what it leaves behind. A notice
 * blocks its caller, so a test first arms the fake clock with a hook; at the first sleep the hook
 * copies the screen and can push the key or mouse press that lets the notice return. The test then
 * compares that copy, the screen after the box has gone, the time slept, the plain output or the
 * log. The last test forks a real process instead, because there the headless decision must come
 * from standard output itself.
 */
#include "common/notice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "common/site_config.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using platform::Cell;
using platform::Screen;
using platform::TextScreen;

// A fake clock that lets the test look at the screen (and type) while a
// notice waits: the first sleep runs the hook.
class WatchingClock : public platform::FakeClock {
 public:
  std::function<void()> onFirstSleep;
  // The hook is moved out and the member cleared before the call, so a sleep inside the hook
  // cannot run it again and the next notice needs it armed anew. The base sleep comes last, so
  // input pushed by the hook is queued before the notice goes on.
  void SleepMs(uint32_t milliseconds) override {
    if (onFirstSleep) {
      auto hook = std::move(onFirstSleep);
      onFirstSleep = nullptr;
      hook();
    }
    FakeClock::SleepMs(milliseconds);
  }
};

struct FatalExit {
  int code;
};
// ShowFatalNotice aborts when its exit function returns, so a test gets control back only through
// an exception. Throwing also keeps the [[noreturn]] promise and carries the exit code to the
// catch.
[[noreturn]] void ThrowingExit(int code) { throw FatalExit{code}; }

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::SetHeadlessForTesting(false);
    platform::SetMonochromeForTesting(false);
    platform::SetPlainOutputForTesting([this](std::string_view text) { plain_ += text; });
    platform::ResetScreenForTesting();
    platform::ClearInputForTesting();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        // Adjacent cells, diagonals included, differ in character, so a box restored one cell off
        // is noticed. Row 1, column 1 gets 'a' + 4 = 'e' with attribute 2.
        Screen().Put(row, column, static_cast<uint8_t>('a' + (row * 3 + column) % 26), static_cast<uint8_t>(row + column));
      }
    }
    before_ = Screen();
    // Sends the log to the temporary directory; with node 1 it is the MORVLOG.001 that the fatal
    // tests read.
    StartDirectory = test::DosPathOf(dir_.path()) + "\\";
    NodeNumber = 1;
  }
  // The clock and the output function refer to members of this fixture, so both must be unset
  // before it is destroyed, or later tests would reach a dead object.
  void TearDown() override {
    platform::SetTestInputExpected(false);
    platform::ClearInputForTesting();
    platform::SetPlainOutputForTesting({});
    platform::SetHeadlessForTesting(std::nullopt);
    platform::SetClock(nullptr);
    SetNoticeExitFunctionForTesting(nullptr);
    platform::ResetScreenForTesting();
  }

  // Runs the notice; snapshot_ holds the screen as it stood while waiting.
  void WatchAndThen(const std::function<void()>& type) {
    // The hook runs after this method has returned, so it holds its own copy of type; a captured
    // reference would dangle. The snapshot comes before the input, while the box still stands.
    clock_.onFirstSleep = [this, type] {
      snapshot_ = Screen();
      type();
    };
  }

  void ExpectScreenAsBefore() {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        // A failed ASSERT leaves only this helper, at the first wrong cell; the calling test goes
        // on.
        ASSERT_EQ(Screen().At(row, column), before_.At(row, column)) << row << "," << column;
      }
    }
  }

  // Frame, title and shadow of a box with frame rows 10 and bottomFrame.
  void ExpectBox(const TextScreen& s, int bottomFrame, const std::string& title) {
    EXPECT_EQ(s.At(10, 9), (Cell{0xD5, 0x1F}));
    EXPECT_EQ(s.At(10, 71), (Cell{0xB8, 0x1F}));
    EXPECT_EQ(s.At(bottomFrame, 9), (Cell{0xD4, 0x1F}));
    EXPECT_EQ(s.At(bottomFrame, 71), (Cell{0xBE, 0x1F}));
    for (int column = 10; column <= 70; ++column) {
      EXPECT_EQ(s.At(bottomFrame, column), (Cell{0xCD, 0x1F})) << column;
    }
    for (int row = 11; row < bottomFrame; ++row) {
      EXPECT_EQ(s.At(row, 9), (Cell{0xB3, 0x1F})) << row;
      EXPECT_EQ(s.At(row, 71), (Cell{0xB3, 0x1F})) << row;
    }
    // Title centred in the top frame line, frame line characters around it.
    const int start = 10 + (61 - static_cast<int>(title.size())) / 2;
    // For " ERROR " (7 characters) start is 10 + 54 / 2 = 37: the title fills columns 37 to 43,
    // with frame line at 36 and 44.
    EXPECT_EQ(s.RowText(10, start, static_cast<int>(title.size())), title);
    EXPECT_EQ(s.At(10, start).attr, 0x2F);
    EXPECT_EQ(s.At(10, start - 1), (Cell{0xCD, 0x1F}));
    EXPECT_EQ(s.At(10, start + static_cast<int>(title.size())), (Cell{0xCD, 0x1F}));
    // Shadow: characters kept, attribute 01h.
    for (int row = 11; row <= bottomFrame + 1; ++row) {
      // The shadow is the frame moved one row down and two columns right, so frame columns 9 to 71
      // cast it on 11 to 73.
      for (int column : {72, 73}) EXPECT_EQ(s.At(row, column), (Cell{before_.At(row, column).ch, 0x01}));
    }
    for (int column = 11; column <= 71; ++column) {
      EXPECT_EQ(s.At(bottomFrame + 1, column), (Cell{before_.At(bottomFrame + 1, column).ch, 0x01})) << column;
    }
    // These two cells lie just outside the shadow's ends and must be untouched.
    EXPECT_EQ(s.At(bottomFrame + 1, 10), before_.At(bottomFrame + 1, 10));
    EXPECT_EQ(s.At(10, 72), before_.At(10, 72));
  }

  // Reads columns 10 to 70, one more than the field of 60, so a centred text has an extra blank at
  // its right end.
  std::string InteriorRow(const TextScreen& s, int row) { return s.RowText(row, 10, 61); }

  WatchingClock clock_;
  test::TempDir dir_;
  TextScreen before_;
  TextScreen snapshot_;
  std::string plain_;
};

TEST_F(NoticeTest, WaitingNoticeShowsTheBoxUntilAKey) {
  platform::SetTestInputExpected(true);
  WatchAndThen([] { platform::PushTestKey(platform::keys::kEnter); });
  ShowNotice(" ERROR ", "KALIVEN.DAT was not found. Please run MORVDATA.", true);

  ExpectBox(snapshot_, 16, " ERROR ");
  EXPECT_EQ(InteriorRow(snapshot_, 11), std::string(61, ' '));
  // The text has 47 characters: (60 - 47) / 2 = 6 blanks before it and 7 after, plus the spare
  // 61st column, makes 8.
  EXPECT_EQ(InteriorRow(snapshot_, 12), std::string(6, ' ') + "KALIVEN.DAT was not found. Please run MORVDATA." +
                                            std::string(8, ' '));
  EXPECT_EQ(InteriorRow(snapshot_, 13), std::string(61, ' '));
  EXPECT_EQ(InteriorRow(snapshot_, 14), std::string(17, ' ') + "PRESS ANY KEY TO CONTINUE." + std::string(18, ' '));
  EXPECT_EQ(InteriorRow(snapshot_, 15), std::string(61, ' '));
  EXPECT_EQ(snapshot_.At(12, 20).attr, 0x1F);
  ExpectScreenAsBefore();
  EXPECT_FALSE(platform::KeyPressed()) << "the key was read";
  EXPECT_EQ(plain_, "") << "on a terminal nothing goes to standard output";
}

TEST_F(NoticeTest, MouseButtonEndsTheWait) {
  platform::SetTestInputExpected(true);
  WatchAndThen([] { platform::PushTestMouse(3, 3); });
  ShowNotice(" ERROR ", "x", true);
  ExpectScreenAsBefore();
}

TEST_F(NoticeTest, TimedNoticePausesTwoSecondsAndLeavesKeysForLater) {
  // The timed notice sleeps without reading input, so this key neither shortens the pause nor gets
  // lost.
  WatchAndThen([] { platform::PushTestKey(platform::keys::kF1); });
  ShowNotice(" COPY PASS #2 ", "Making another pass at copying files.", false);

  EXPECT_EQ(clock_.TotalSleptMs(), 2000u);
  ExpectBox(snapshot_, 14, " COPY PASS #2 ");
  EXPECT_EQ(InteriorRow(snapshot_, 12),
            std::string(11, ' ') + "Making another pass at copying files." + std::string(13, ' '));
  EXPECT_EQ(snapshot_.RowText(12, 10, 60).substr(48), std::string(12, ' ')) << "12 blanks after the text";
  EXPECT_EQ(InteriorRow(snapshot_, 13), std::string(61, ' '));
  ExpectScreenAsBefore();
  EXPECT_EQ(platform::ReadKey(0), platform::keys::kF1) << "the key typed meanwhile is still there";
}

TEST_F(NoticeTest, TextsOfSixtyOrMoreAreWrittenUnchanged) {
  const std::string sixty(60, 'x');
  WatchAndThen([] {});
  ShowNotice(" T ", sixty, false);
  // A text of exactly 60 fills the field and leaves only the spare column blank.
  EXPECT_EQ(InteriorRow(snapshot_, 12), sixty + " ");
  EXPECT_EQ(CentreInSixty(sixty + "yz"), sixty + "yz");
  EXPECT_EQ(CentreInSixty(""), std::string(60, ' '));
}

TEST_F(NoticeTest, HeadlessNoticePrintsItsTextAndStillPauses) {
  platform::SetHeadlessForTesting(true);
  ShowNotice(" COPY PASS #2 ", "Making another pass at copying files.", false);
  EXPECT_EQ(clock_.TotalSleptMs(), 2000u);
  ShowNotice(" ERROR ", "KALIVEN.DAT was not found. Please run MORVDATA.", true);
  EXPECT_EQ(clock_.TotalSleptMs(), 2000u) << "no wait for a key that cannot come";
  // The exact comparison also shows that the lines written inside the box are not echoed a second
  // time, and that the titles lose their outer blanks.
  EXPECT_EQ(plain_,
            "COPY PASS #2: Making another pass at copying files.\n"
            "ERROR: KALIVEN.DAT was not found. Please run MORVDATA.\n");
  ExpectScreenAsBefore();
}

TEST_F(NoticeTest, FatalNoticeLogsTheCentredTextClearsTheWindowAndEnds) {
  struct Case {
    std::string text;
    std::string logged;  // after "!  "
  };
  const std::string seventyFive = std::string(60, 'L') + std::string(15, 'R');
  // The text is cut to 60 first, then trimmed, then centred. Of 75 characters the 15 R are lost
  // and the 60 L need no padding; the stray blanks and line end of the second case vanish, leaving
  // 26 characters with 17 blanks on each side.
  const Case cases[] = {
      {"KALIVEN.CFG was not found.", std::string(17, ' ') + "KALIVEN.CFG was not found." + std::string(17, ' ')},
      {" \t  KALIVEN.CFG was not found.\r\n", std::string(17, ' ') + "KALIVEN.CFG was not found." + std::string(17, ' ')},
      {seventyFive, std::string(60, 'L')},
  };
  SetNoticeExitFunctionForTesting(ThrowingExit);
  for (const Case& c : cases) {
    // The log is compared as a whole below, so a line from the previous case must not remain.
    std::remove((dir_ / "MORVLOG.001").c_str());
    platform::Window status({13, 2, 22, 79}, platform::WindowStyle{});
    ASSERT_TRUE(status.Open());
    platform::ConsoleWriteLine("Building list of files to copy.");
    platform::SetTestInputExpected(true);
    // Armed in each pass, since the first sleep of a notice uses the hook up.
    WatchAndThen([] { platform::PushTestKey(platform::keys::kSpace); });
    int code = -1;
    try {
      ShowFatalNotice(" INITIALIZATION ERROR ", c.text);
    } catch (const FatalExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(code, 10);
    EXPECT_EQ(test::ReadFile(dir_ / "MORVLOG.001"), "!  " + c.logged + "\r\n");
    EXPECT_EQ(InteriorRow(snapshot_, 12).substr(0, 60), c.logged);
    EXPECT_EQ(InteriorRow(snapshot_, 14), std::string(17, ' ') + "Press Any Key To Continue" + std::string(19, ' '));
    // The status window beneath the box is cleared, the cursor at its top left.
    for (int row = 13; row <= 22; ++row) EXPECT_EQ(Screen().RowText(row, 2, 78), std::string(78, ' ')) << row;
    EXPECT_EQ(Screen().At(13, 2).attr, 0x1F);
    // The cursor goes to 1,1 counted from the status window's interior, which is row 13, column 2
    // of the screen.
    EXPECT_EQ(Screen().cursorRow, 13);
    EXPECT_EQ(Screen().cursorColumn, 2);
    status.Close();
  }
}

TEST_F(NoticeTest, FatalNoticeEndsTheProgramWithCodeTen) {
  platform::SetHeadlessForTesting(true);
  // The call runs in a child process with the default exit function. The log it writes stays on
  // disk, so the parent can read it afterwards.
  EXPECT_EXIT(ShowFatalNotice(" ERROR ", "KALIVEN.CFG was not found."), ::testing::ExitedWithCode(10), "");
  EXPECT_EQ(test::ReadFile(dir_ / "MORVLOG.001"),
            "!  " + std::string(17, ' ') + "KALIVEN.CFG was not found." + std::string(17, ' ') + "\r\n");
}

// As a process with standard input from /dev/null and standard output to a
// pipe, a waiting notice prints its title and text and ends at once.
TEST(NoticeProcess, HeadlessWaitingNoticeDoesNotWait) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    platform::SetHeadlessForTesting(std::nullopt);  // decided by standard output: a pipe
    platform::SetPlainOutputForTesting({});
    platform::SetClock(nullptr);
    ShowNotice(" ERROR ", "KALIVEN.DAT was not found. Please run MORVDATA.", true);
    // Leaves without exit handlers and without flushing stdio buffers copied by the fork, so
    // pending output of the test runner cannot reach the pipe.
    _exit(0);
  }
  // While the parent held a write end, read would never report the end of the output.
  close(out[1]);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd fd{out[0], POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline && poll(&fd, 1, 100) >= 0) {
    // A closed pipe with no data left may report POLLHUP alone; it must reach read, whose 0 ends
    // the loop. Without it the loop would spin until the deadline.
    if ((fd.revents & (POLLIN | POLLHUP)) == 0) continue;
    char buffer[512];
    ssize_t count = read(out[0], buffer, sizeof buffer);
    if (count <= 0) break;
    output.append(buffer, static_cast<size_t>(count));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) usleep(1000);
  if (std::chrono::steady_clock::now() >= deadline) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the notice waited";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(output, "ERROR: KALIVEN.DAT was not found. Please run MORVDATA.\n");
}

}  // namespace
}  // namespace kaliven

// Notice boxes over the screen: drawn as windows of the shared colour set,
// written through the console that the box takes while it is shown.
#include "common/notice.h"

#include <cstdlib>
#include <string>

#include "common/activity_log.h"
#include "common/colours.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace kaliven {

namespace {

constexpr size_t kFieldWidth = 60;
constexpr size_t kMaxStringLength = 255;  // the callers' strings of 255
constexpr uint32_t kTimedPauseMs = 2000;
constexpr int kInteriorTop = 11;
constexpr int kInteriorLeft = 10;
constexpr int kInteriorRight = 70;
constexpr int kShortInteriorBottom = 13;  // notice without waiting
constexpr int kTallInteriorBottom = 15;   // notice that waits, fatal notice

[[noreturn]] void DefaultExit(int exitCode) { std::exit(exitCode); }
NoticeExitFunction exitFunction = nullptr;

std::string_view Cut(std::string_view text, size_t length) { return text.substr(0, std::min(text.size(), length)); }

// Blanks and control characters (up to 20h) removed from both ends.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<uint8_t>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// Headless report of a notice: one plain line, "TITLE: text".
void PrintPlain(std::string_view title, std::string_view text) {
  std::string_view trimmedTitle = TrimControls(title);
  std::string line(trimmedTitle);
  if (!line.empty()) line += ": ";
  line += TrimControls(text);
  platform::WritePlainLine(line);
}

platform::Window MakeBox(std::string_view title, int interiorBottom) {
  return platform::Window({kInteriorTop, kInteriorLeft, interiorBottom, kInteriorRight}, SharedWindowStyle(),
                          {platform::WindowHeader{std::string(title), platform::HeaderPlace::kTopCentre}});
}

// Waits for a key or a mouse button press and discards it. Headless no key
// can come, so the notice does not wait.
void WaitForKeyOrMouse() {
  if (platform::Headless()) return;
  platform::ReadInput(platform::kNoTimeout, true);
}

}  // namespace

std::string CentreInSixty(std::string_view text) {
  if (text.size() >= kFieldWidth) return std::string(text);
  std::string field(kFieldWidth, ' ');
  field.replace((kFieldWidth - text.size()) / 2, text.size(), text);
  return field;
}

void ShowNotice(std::string_view title, std::string_view text, bool wait) {
  title = Cut(title, kMaxStringLength);
  text = Cut(text, kMaxStringLength);
  if (platform::Headless()) PrintPlain(title, text);
  {
    platform::ScopedPlainEchoOff plainEchoOff;
    platform::Window box = MakeBox(title, wait ? kTallInteriorBottom : kShortInteriorBottom);
    box.Open();
    platform::ConsoleWriteLine();
    platform::ConsoleWriteLine(CentreInSixty(text));
    if (wait) {
      platform::ConsoleWriteLine();
      platform::ConsoleWriteLine(CentreInSixty("PRESS ANY KEY TO CONTINUE."));
    }
    platform::Present();
    if (wait) {
      WaitForKeyOrMouse();
    } else {
      // Keys typed meanwhile stay queued for later readers.
      platform::CurrentClock().SleepMs(kTimedPauseMs);
    }
    box.Close();
  }
  platform::Present();
}

void ShowFatalNotice(std::string_view title, std::string_view text) {
  title = Cut(title, kFieldWidth);
  text = Cut(text, kFieldWidth);
  const std::string centred = CentreInSixty(TrimControls(text));
  if (platform::Headless()) PrintPlain(title, centred);
  {
    platform::ScopedPlainEchoOff plainEchoOff;
    platform::Window box = MakeBox(title, kTallInteriorBottom);
    box.Open();
    platform::ConsoleWriteLine();
    platform::ConsoleWriteLine(centred);
    platform::ConsoleWriteLine();
    platform::ConsoleWriteLine(CentreInSixty("Press Any Key To Continue"));
    platform::Present();
    WaitForKeyOrMouse();
    box.Close();
  }
  // The window the box lay over is cleared with blanks in the current text
  // attribute, the cursor to its top left.
  platform::Screen().FillArea(platform::ConsoleArea(), ' ', platform::TextAttribute());
  platform::ConsoleGoTo(1, 1);
  platform::Present();
  WriteLog("!  " + centred);
  (exitFunction != nullptr ? exitFunction : DefaultExit)(10);
  std::abort();  // an exit function that returned
}

void SetNoticeExitFunctionForTesting(NoticeExitFunction function) { exitFunction = function; }

}  // namespace kaliven

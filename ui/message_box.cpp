/*
 * Shows one message in a framed box and holds it until a key arrives, or writes it as a plain line
 * when headless. The tone sounds in both cases. If the box cannot open, the call returns without
 * waiting.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <string>

#include "platform/error_tone.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace kaliven::ui {

void ShowMessageBox(std::string_view title, std::string_view text, const platform::WindowStyle& style) {
  platform::SoundErrorTone();
  if (platform::Headless()) {
    platform::WritePlainLine(std::string(title) + ": " + std::string(text));
    return;
  }
  // One line of text, at least wide enough for the title, centred on the screen.
  const int width = std::clamp(static_cast<int>(std::max(text.size(), title.size() + 2)) + 2, 20, 76);
  const int left = (platform::TextScreen::kColumns - width) / 2 + 1;
  platform::Window box({11, left, 13, left + width - 1}, style, {{std::string(title), platform::HeaderPlace::kTopCentre}});
  if (!box.Open()) return;
  platform::ScopedPlainEchoOff quiet;
  std::string line(text.substr(0, static_cast<size_t>(width)));
  platform::ConsoleGoTo(2, (width - static_cast<int>(line.size())) / 2 + 1);
  platform::ConsoleWrite(line);
  platform::ReadInput(platform::kNoTimeout, true);
  box.Close();
}

void ShowToolkitError(int error, std::string_view message) {
  ShowMessageBox(" ERROR #" + std::to_string(error) + " ", message);
}

}  // namespace kaliven::ui

// The drive prompt that starts every screen selection: a small window
// " READING DIRECTORY TREE " that asks for a drive letter.
//
// A key that names no drive the sysop can select is passed over and the
// prompt is shown again; Esc leaves it with nothing chosen.
#pragma once

#include <optional>
#include <string_view>

#include "platform/window.h"
#include "ui/command_processor.h"

namespace kaliven {

class DrivePrompt {
 public:
  DrivePrompt();
  // Opens the window, writes prompt and waits for a drive letter (upper
  // case), read through keys. nullopt after Esc (the window is then closed)
  // or when no key can come.
  std::optional<char> Ask(std::string_view prompt, ui::CommandProcessor& keys);
  // The window's console, still open after a letter was chosen.
  void WriteLine(std::string_view text = {});
  void Close();

 private:
  platform::Window window_;
};

// True when letter names a drive of the drive table whose folder can be read.
bool DriveCanBeSelected(char letter);

}  // namespace kaliven

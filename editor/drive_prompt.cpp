/*
 * Asks for a drive letter in a small window. Ask repeats the prompt until a key passes
 * DriveCanBeSelected; a chosen letter leaves the window open for WriteLine until Close is called,
 * while quitting closes it at once.
 */
#include "editor/drive_prompt.h"

#include <cctype>
#include <string>

#include "common/colours.h"
#include "platform/directory.h"
#include "platform/screen.h"
#include "ui/commands.h"

namespace kaliven {

namespace {
constexpr platform::ScreenArea kPromptInterior{11, 10, 13, 70};
}

bool DriveCanBeSelected(char letter) {
  // The casts matter: the <cctype> functions are undefined for negative char values.
  return std::isalpha(static_cast<unsigned char>(letter)) &&
         platform::DriveReady(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

DrivePrompt::DrivePrompt()
    : window_(kPromptInterior, SharedWindowStyle(),
              {platform::WindowHeader{" READING DIRECTORY TREE ", platform::HeaderPlace::kTopCentre}}) {}

std::optional<char> DrivePrompt::Ask(std::string_view prompt, ui::CommandProcessor& keys) {
  if (!window_.IsOpen()) window_.Open();
  for (;;) {
    window_.Clear();
    platform::ConsoleWriteLine();
    platform::ConsoleWrite(prompt);
    std::optional<uint16_t> key = keys.GetKey();
    // No key at all counts as quitting, or the loop would never end once input has run out.
    if (!key || keys.CommandForKey(*key) == ui::kCmdQuit) {
      Close();
      return std::nullopt;
    }
    // Only the low byte is tested as a letter.
    const char letter = static_cast<char>(*key & 0xFF);
    if (DriveCanBeSelected(letter)) return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  }
}

void DrivePrompt::WriteLine(std::string_view text) { platform::ConsoleWriteLine(text); }

void DrivePrompt::Close() {
  if (window_.IsOpen()) window_.Close();
  platform::Present();
}

}  // namespace kaliven

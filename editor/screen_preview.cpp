/*
 * Shows one file line by line on the whole text screen and then puts the editor's display back.
 * The extension selects a line writer once, and both the reading loop and the closing prompt go
 * through it. A file that is absent or cannot be opened ends the preview before the screen is
 * touched; a read error comes later and still passes through the restoring steps.
 */
#include "editor/screen_preview.h"

#include <string>

#include "common/text_file_reader.h"
#include "common/file_checks.h"
#include "editor/banner_screens.h"
#include "editor/bbs_colour_codes.h"
#include "editor/set_definition_screen.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/ansi_console.h"

namespace kaliven {

namespace {

// A screen line as the engine copies it.
constexpr size_t kScreenLineLength = 255;

std::string ReasonOf(uint16_t error) {
  switch (error) {
    case platform::dos::kAccessDenied: return "access denied";
    case platform::dos::kSharingViolation: return "in use by another program";
    case platform::dos::kFileNotFound: return "not found";
    default: return "error " + std::to_string(error);
  }
}

// The end of a preview that ran to the end of the file.
void WaitAtTheEnd(const std::function<void(std::string_view)>& writeLine) {
  writeLine("");
  writeLine(" PRESS ANY KEY TO CONTINUE ");
  writeLine("");
  platform::Present();
  platform::ReadInput(platform::kNoTimeout, true);
}

}  // namespace

void PreviewScreen(const std::string& directory, const std::string& name, ui::CommandProcessor& keys) {
  std::string path = directory;
  // A root such as "C:\" already ends in a backslash and is left alone; "C:\BBS" gets one, so
  // "A.ANS" becomes "C:\BBS\A.ANS".
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  if (!FileThere(path)) return;

  TextFileReader reader;
  if (uint16_t error = reader.Open(path); error != 0) {
    EditorErrorHook(error, "Cannot open " + name + ": " + ReasonOf(error));
    return;
  }
  // The preview takes the whole screen; the caller's console comes back after.
  const platform::ScreenArea callersArea = platform::ConsoleArea();
  platform::SetConsoleArea(platform::TextScreen::kWholeScreen);
  platform::ClearConsole();
  const bool bbsScreen = platform::NameExtension(name) == "BBS";
  ui::AnsiConsole ansi(platform::Screen());

  // Both writers hold references, to keys or to the local ansi, so writeLine must not outlive this
  // call.
  std::function<void(std::string_view)> writeLine;
  if (bbsScreen) {
    writeLine = [&keys](std::string_view line) {
      WriteBbsLine(line, [&keys] { keys.GetKey(); });
      platform::ConsoleWriteLine();
    };
  } else {
    writeLine = [&ansi](std::string_view line) {
      ansi.Write(line);
      ansi.Write("\r\n");
    };
  }

  bool stopped = false;
  std::string line;
  while (!reader.AtEnd()) {
    if (!reader.ReadLine(line, kScreenLineLength)) break;
    writeLine(line);
    platform::Present();
    // Checked after each line, so at least one line is shown. Reading the key takes it out of the
    // queue; otherwise the list that follows would receive it.
    if (platform::KeyPressed()) {
      platform::ReadKey(0);
      stopped = true;
      break;
    }
  }
  if (reader.Failed()) {
    // Taken before Close, so that closing cannot affect the number reported.
    const uint16_t error = platform::Files().LastError().code;
    reader.Close();
    EditorErrorHook(error, "Cannot read " + name + ": " + ReasonOf(error));
  } else if (!stopped) {
    if (!bbsScreen) ansi.Write("\x1b[0m");  // the prompt readable whatever colours the screen left
    WaitAtTheEnd(writeLine);
  }
  reader.Close();
  PaintBackground();
  PaintBanner();
  platform::SetConsoleArea(callersArea);
  platform::Present();
}

}  // namespace kaliven

// morvdata: the definition editor, in which the sysop creates, browses,
// changes and deletes rotation sets. Run it in a terminal in the directory
// that holds KALIVEN.CFG (and KALIVEN.DAT, which it creates when missing).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/command_line.h"
#include "common/program_descriptions.h"
#include "common/test_clock_hook.h"
#include "editor/editor_run.h"
#include "editor/inactivity_blanker.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

bool endedByEsc = false;
bool onTerminal = false;

// The editor works on the terminal's alternate screen, which goes when it
// ends. A run that ends otherwise than by Esc ("Invalid NodeId Number ...",
// "Error initializing entry screen: ...") repeats its last console lines on
// the normal screen, so the sysop can read why. Registered before the
// terminal starts, so it runs after the terminal is restored.
void RepeatEndingMessages() {
  if (endedByEsc || !onTerminal) return;
  for (const std::string& line : kaliven::platform::RecentScreenConsoleLines()) {
    const std::string text = kaliven::platform::Cp437ToUtf8(line) + "\n";
    ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    (void)written;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: --help and --version never start the editor.
  kaliven::HandleCommandLine(argc, argv, kaliven::kEditorProgram);
  kaliven::platform::LoadDriveTableFromWorkingDirectory();
  kaliven::InstallTestClockFromEnvironment();
  kaliven::InstallInactivityTimeFromEnvironment();
  std::atexit(RepeatEndingMessages);
  kaliven::platform::TerminalOptions options;
  options.alternateScreen = true;  // the sysop's terminal comes back as it was
  options.mouse = true;            // a button press ends a waiting notice
  onTerminal = kaliven::platform::StartTerminal(options);
  const int code = kaliven::EditorRun();
  endedByEsc = code == 0;
  std::exit(code);
}

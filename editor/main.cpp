// morvdata: the definition editor, in which the sysop creates, browses,
// changes and deletes rotation sets. Run it in a terminal in the directory
// that holds KALIVEN.CFG (and KALIVEN.DAT, which it creates when missing).
#include <cstdlib>

#include "common/test_clock_hook.h"
#include "editor/editor_run.h"
#include "editor/inactivity_blanker.h"
#include "platform/drives.h"
#include "platform/terminal.h"

int main() {
  kaliven::platform::LoadDriveTableFromWorkingDirectory();
  kaliven::InstallTestClockFromEnvironment();
  kaliven::InstallInactivityTimeFromEnvironment();
  kaliven::platform::TerminalOptions options;
  options.alternateScreen = true;  // the sysop's terminal comes back as it was
  options.mouse = true;            // a button press ends a waiting notice
  kaliven::platform::StartTerminal(options);
  std::exit(kaliven::EditorRun());
}

// prundex: packs the rotation database of the current directory.
// Exit code 0 when the database was rebuilt, 10 when the store reported an
// error (shown on the screen, or printed when headless).
#include "pack/pack_crash_hook.h"
#include "pack/pack_run.h"
#include "platform/screen.h"
#include "platform/terminal.h"

int main() {
  kaliven::InstallPackCrashHookFromEnvironment();
  kaliven::InstallFreeSpaceHookFromEnvironment();
  kaliven::platform::TerminalOptions options;
  options.alternateScreen = false;  // the last screen stays visible
  options.mouse = false;
  kaliven::platform::StartTerminal(options);
  int exitCode = kaliven::PackRun();
  kaliven::platform::Present();
  kaliven::platform::RestoreTerminal();
  return exitCode;
}

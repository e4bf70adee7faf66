// kaliven: the rotation engine. Takes no arguments; run it from cron or a
// BBS event in the directory that holds KALIVEN.DAT and KALIVEN.CFG.
#include <cstdlib>

#include "engine/engine_run.h"
#include "common/test_clock_hook.h"
#include "engine/test_fault_hook.h"
#include "platform/drives.h"
#include "platform/terminal.h"

int main() {
  kaliven::platform::LoadDriveTableFromWorkingDirectory();
  kaliven::InstallTestClockFromEnvironment();
  kaliven::InstallFaultHooksFromEnvironment();
  kaliven::platform::TerminalOptions options;
  options.alternateScreen = false;  // the last screen stays visible
  options.mouse = false;
  kaliven::platform::StartTerminal(options);
  int code = kaliven::EngineRun();
  std::exit(code);
}

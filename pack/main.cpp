// prundex: packs the rotation database of the current directory.
// Exit code 0 when the database was rebuilt, 10 when the store reported an
// error (shown on the screen, or printed when headless), 2 for an argument
// it does not take (it takes none but --help and --version).
#include "common/command_line.h"
#include "common/program_descriptions.h"
#include "pack/pack_crash_hook.h"
#include "pack/pack_run.h"
#include "platform/screen.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // Before anything else: --help must never pack the database.
  kaliven::HandleCommandLine(argc, argv, kaliven::kPackProgram);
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

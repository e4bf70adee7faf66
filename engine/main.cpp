// kaliven: the rotation engine. Without arguments it runs (from cron, a
// systemd timer or a BBS event, in the directory that holds KALIVEN.DAT and
// KALIVEN.CFG); --plan shows what a run would do and writes nothing.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/program_descriptions.h"
#include "common/test_clock_hook.h"
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/plan_run.h"
#include "engine/test_fault_hook.h"
#include "platform/drives.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // The command line comes first: --help, --version and a refused argument
  // end here, before any file or the terminal is touched.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const kaliven::EngineCommand command = kaliven::ParseEngineCommand(arguments);
  switch (command.action) {
    case kaliven::EngineCommand::Help:
      kaliven::ExitWithHelp(kaliven::kEngineProgram);
    case kaliven::EngineCommand::Version:
      kaliven::ExitWithVersion(kaliven::kEngineProgram);
    case kaliven::EngineCommand::Refuse:
      kaliven::ExitWithUsageError(kaliven::kEngineProgram, command.problem);
    case kaliven::EngineCommand::Run:
    case kaliven::EngineCommand::Plan:
      break;
  }

  kaliven::platform::LoadDriveTableFromWorkingDirectory();
  kaliven::InstallTestClockFromEnvironment();
  kaliven::InstallFaultHooksFromEnvironment();
  if (command.action == kaliven::EngineCommand::Plan) std::exit(kaliven::RunPlan(command));

  kaliven::platform::TerminalOptions options;
  options.alternateScreen = false;  // the last screen stays visible
  options.mouse = false;
  kaliven::platform::StartTerminal(options);
  int code = kaliven::EngineRun();
  std::exit(code);
}

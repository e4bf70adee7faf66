// The command line of the suite's programs.
//
// Without arguments a program runs as it always has. --help and --version
// print to standard output and end the program with exit code 0; any other
// argument is refused with a usage line on standard error and exit code 2.
// A program's main looks at its arguments first, before it reads the drive
// table, starts the terminal or opens any file, so that a sysop's first
// reflex (prundex --help) never does live work.
#pragma once

#include <string>
#include <string_view>

namespace kaliven {

struct ProgramInfo {
  std::string_view name;     // "prundex"
  std::string_view usage;    // what follows the name on the usage line: "[--help | --version]"
  std::string_view summary;  // what the program does, one or two lines
  std::string_view details;  // the rest of --help: options, environment, files, exit codes
};

constexpr int kUsageExitCode = 2;

// The suite's version ("1.0.0"), one for all three programs.
std::string_view SuiteVersion();

std::string HelpText(const ProgramInfo& program);
std::string VersionText(const ProgramInfo& program);
// "name: problem" and the usage line. Control characters of an argument
// quoted in problem are shown as "?", so that a stray escape sequence
// cannot rearrange the sysop's terminal.
std::string UsageErrorText(const ProgramInfo& program, std::string_view problem);
// problem text for an argument the program does not know.
std::string UnknownArgumentProblem(std::string_view argument);

[[noreturn]] void ExitWithHelp(const ProgramInfo& program);
[[noreturn]] void ExitWithVersion(const ProgramInfo& program);
[[noreturn]] void ExitWithUsageError(const ProgramInfo& program, std::string_view problem);

// For a program with no options of its own (prundex, morvdata): returns
// when there are no arguments; --help and --version (the first argument
// decides) print and exit 0, anything else exits 2.
void HandleCommandLine(int argc, char** argv, const ProgramInfo& program);

}  // namespace kaliven

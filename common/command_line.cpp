/*
 * Builds the help, version and error texts as plain strings and, in separate functions, prints one
 * of them and ends the process. The text builders have no side effects, so they can be called and
 * compared without exiting. The Exit functions all pass through PrintAndExit, where the writing
 * and exiting happen.
 */
#include "common/command_line.h"

#include <cstdio>
#include <cstdlib>

#ifndef KALIVEN_VERSION
#error "KALIVEN_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace kaliven {

namespace {

[[noreturn]] void PrintAndExit(std::FILE* stream, const std::string& text, int exitCode) {
  // Written by length, so a "%" or a zero byte in the text is output as it stands.
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  std::exit(exitCode);
}

std::string UsageLine(const ProgramInfo& program) {
  return "Usage: " + std::string(program.name) + " " + std::string(program.usage) + "\n";
}

}  // namespace

std::string_view SuiteVersion() { return KALIVEN_VERSION; }

std::string HelpText(const ProgramInfo& program) {
  std::string text = UsageLine(program);
  text += std::string(program.summary);
  if (!program.details.empty()) text += "\n" + std::string(program.details);
  text += "\n  --help     show this help and exit\n  --version  show the version and exit\n";
  text += "\nSee " + std::string(program.name) + "(1) for the whole story.\n";
  return text;
}

std::string VersionText(const ProgramInfo& program) {
  return std::string(program.name) + " (KALIVEN) " + std::string(SuiteVersion()) + "\n";
}

std::string UsageErrorText(const ProgramInfo& program, std::string_view problem) {
  std::string shown;
  for (char c : problem) {
    // Where char is signed, a byte such as 0xC3 is -61 and would count as below 0x20. As unsigned
    // it is 195 and passes, so UTF-8 letters survive.
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return std::string(program.name) + ": " + shown + "\n" + UsageLine(program);
}

std::string UnknownArgumentProblem(std::string_view argument) {
  return "unknown argument '" + std::string(argument) + "'";
}

void ExitWithHelp(const ProgramInfo& program) { PrintAndExit(stdout, HelpText(program), 0); }

void ExitWithVersion(const ProgramInfo& program) { PrintAndExit(stdout, VersionText(program), 0); }

void ExitWithUsageError(const ProgramInfo& program, std::string_view problem) {
  PrintAndExit(stderr, UsageErrorText(program, problem), kUsageExitCode);
}

void HandleCommandLine(int argc, char** argv, const ProgramInfo& program) {
  // Also covers an argc of 0, so argv[1] is read only when an argument exists.
  if (argc <= 1) return;
  const std::string_view first = argv[1];
  if (first == "--help") ExitWithHelp(program);
  if (first == "--version") ExitWithVersion(program);
  // Reached only for other arguments, because the two calls above never return.
  ExitWithUsageError(program, UnknownArgumentProblem(first));
}

}  // namespace kaliven

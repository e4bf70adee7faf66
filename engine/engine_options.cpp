/*
 * Turns the argument list into one EngineCommand, or into a refusal with the text for the usage
 * message. ParseEngineCommand walks the arguments once, returns early for help, version or the
 * first problem, and checks after the loop that --at and --json came with --plan. The value of
 * --at goes through ParsePlanMoment, which tests the layout before it reads a digit.
 */
#include "engine/engine_options.h"

#include <cctype>

#include "common/command_line.h"
#include "common/day_number.h"

namespace kaliven {

namespace {

constexpr std::string_view kAtOption = "--at";

// The decimal number of text[from, from + length), or -1 when any of it is
// no digit.
int DigitsAt(std::string_view text, size_t from, size_t length) {
  // Callers ask for at most four digits, so value cannot overflow; the range must lie inside text,
  // since it is not checked here.
  int value = 0;
  for (size_t i = from; i < from + length; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

EngineCommand Refusal(std::string problem) {
  EngineCommand command;
  command.action = EngineCommand::Refuse;
  command.problem = std::move(problem);
  return command;
}

}  // namespace

std::optional<platform::LocalDateTime> ParsePlanMoment(std::string_view text) {
  // 0123456789012345
  // YYYY-MM-DD HH:MM
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':') {
    return std::nullopt;
  }
  platform::LocalDateTime moment;
  moment.year = DigitsAt(text, 0, 4);
  moment.month = DigitsAt(text, 5, 2);
  moment.day = DigitsAt(text, 8, 2);
  moment.hour = DigitsAt(text, 11, 2);
  moment.minute = DigitsAt(text, 14, 2);
  if (moment.hour < 0 || moment.hour > 23 || moment.minute < 0 || moment.minute > 59) return std::nullopt;
  // Hours and minutes catch their own -1 above; a -1 for year, month or day goes on to
  // DayNumberOf, as does a date such as 2026-02-29.
  if (DayNumberOf(moment.year, moment.month, moment.day) == kNoDate) return std::nullopt;
  return moment;
}

EngineCommand ParseEngineCommand(const std::vector<std::string_view>& arguments) {
  EngineCommand command;
  bool plan = false;
  bool atGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Returning here drops what came before, so --plan --help gives help, while --bogus --help has
    // already been refused.
    if (argument == "--help") return {EngineCommand::Help, std::nullopt, false, ""};
    if (argument == "--version") return {EngineCommand::Version, std::nullopt, false, ""};
    if (argument == "--plan") {
      plan = true;
    } else if (argument == "--json") {
      command.json = true;
    } else if (argument == kAtOption || argument.starts_with("--at=")) {
      std::string_view value;
      if (argument == kAtOption) {
        if (i + 1 == arguments.size()) return Refusal("--at needs a moment: --at \"YYYY-MM-DD HH:MM\"");
        // The next argument is taken as the value whatever it looks like, so --at --plan is
        // refused as no moment.
        value = arguments[++i];
      } else {
        value = argument.substr(kAtOption.size() + 1);
      }
      if (atGiven) return Refusal("--at given twice");
      atGiven = true;
      command.at = ParsePlanMoment(value);
      if (!command.at) {
        return Refusal("'" + std::string(value) + "' is no moment of 1900 to 2078 in the form \"YYYY-MM-DD HH:MM\"");
      }
    } else {
      return Refusal(UnknownArgumentProblem(argument));
    }
  }
  // Waits for the end of the line because --plan may stand after --at or --json.
  if (!plan && (atGiven || command.json)) return Refusal("--at and --json go with --plan");
  command.action = plan ? EngineCommand::Plan : EngineCommand::Run;
  return command;
}

}  // namespace kaliven

// The engine's command line:
//
//   kaliven                                    a run (rotates the screens)
//   kaliven --plan [--at "YYYY-MM-DD HH:MM"] [--json]
//                                              what a run would rotate, at
//                                              that moment or now; nothing
//                                              is written
//   kaliven --help | --version
//
// The arguments are read in order; --help and --version act where they
// stand, an argument the engine does not know refuses the whole line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace kaliven {

struct EngineCommand {
  enum Action { Run, Plan, Help, Version, Refuse } action = Run;
  std::optional<platform::LocalDateTime> at;  // Plan: the moment asked for (else the clock's)
  bool json = false;                          // Plan: for scripts
  std::string problem;                        // Refuse: what is wrong, for the usage message
};

EngineCommand ParseEngineCommand(const std::vector<std::string_view>& arguments);

// "YYYY-MM-DD HH:MM" of a date the rotation sets can hold (1900 to 2078);
// nothing for any other text.
std::optional<platform::LocalDateTime> ParsePlanMoment(std::string_view text);

}  // namespace kaliven

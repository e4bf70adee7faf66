// What --help says of each of the three programs (command_line.h), in one
// place beside the manual pages' summaries.
#pragma once

#include "common/command_line.h"

namespace kaliven {

extern const ProgramInfo kEngineProgram;  // kaliven
extern const ProgramInfo kEditorProgram;  // morvdata
extern const ProgramInfo kPackProgram;    // prundex

}  // namespace kaliven

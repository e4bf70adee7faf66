// kaliven --plan: the start-up of a run up to the database, then the plan
// of phase 1 (rotation_plan.h) printed to standard output, for people or
// as JSON.
//
// A plan writes nothing: no log line, no temporary file, no probe file of
// the file-sharing check, no marker; it shows no notice and waits for no
// key. It stops where a run would stop, with the run's exit code and its
// reason on standard error: 10 (start directory without a DOS name that
// fits, or no KALIVEN.CFG), 20 (node number outside 1..250), 30 (the
// database cannot be opened or read), 90 (no KALIVEN.DAT).
#pragma once

#include "engine/engine_options.h"

namespace kaliven {

// Returns the exit code: 0 when the plan was printed.
int RunPlan(const EngineCommand& command);

}  // namespace kaliven

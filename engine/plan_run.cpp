/*
 * Carries out --plan from the start-up checks to the printed report. The order matters: the start
 * directory is captured before KALIVEN.CFG is looked for in it, the store is started before the
 * database is opened, and the plan is complete before both are closed. A failed step ends in Stop,
 * whose exit code RunPlan hands back to its caller.
 */
#include "engine/plan_run.h"

#include <cstdio>
#include <string>

#include "common/file_checks.h"
#include "common/rotation_database.h"
#include "common/site_config.h"
#include "engine/candidate_selection.h"
#include "engine/engine_run.h"
#include "engine/plan_report.h"
#include "engine/rotation_plan.h"
#include "store/store.h"

namespace kaliven {

namespace {

constexpr uint16_t kRepairLeftBehind = 10440;  // "No creating of dialog file in read only mode"

// Only prints and passes the code back, so the caller must return it. Standard error keeps the
// message out of a JSON report on standard output.
int Stop(int exitCode, const std::string& reason) {
  const std::string line = "kaliven: " + reason + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return exitCode;
}

std::string StoreErrorText(uint16_t error) {
  std::string text = "error " + std::to_string(error);
  if (std::string message = StoreMessage(error); !message.empty()) text += " (" + message + ")";
  return text;
}

int StopAtOpen(uint16_t error) {
  // Tested before the general case because an ordinary run cures it, with no rebuild.
  if (error == kRepairLeftBehind) {
    return Stop(30, "a program stopped in the middle of a change of the database and left its repair to the next "
                    "run; run kaliven (or morvdata) once, then plan again.");
  }
  std::string reason = "the database could not be opened: " + StoreErrorText(error) + ".";
  if (RebuildRepairs(error)) reason += " Run PRUNDEX to rebuild the database.";
  return Stop(30, reason);
}

}  // namespace

int RunPlan(const EngineCommand& command) {
  if (const char* problem = StartDirectoryProblem()) return Stop(10, problem);
  CaptureStartDirectory();
  // As a run: the generator first, so that a seeded plan draws what a run
  // seeded alike draws.
  SeedEngineRandom();
  DetermineNodeNumber();
  if (!RegularFileThere("KALIVEN.DAT")) return Stop(90, "KALIVEN.DAT was not found. Please run MORVDATA.");
  if (!RegularFileThere(StartDirectory + "KALIVEN.CFG")) return Stop(10, "KALIVEN.CFG was not found.");
  if (NodeNumber == 0 || NodeNumber > kHighestNodeNumber) {
    return Stop(20, "Invalid NodeId Number " + std::to_string(NodeNumber) + ".  Node number out of range");
  }

  NodeId = NodeNumber;
  StoreInit(kRotationDatabaseNetworkType, kExactlyEightPageBuffers, 0);
  if (!StoreOk) return Stop(30, "the record store could not start: " + StoreErrorText(StoreError) + ".");
  if (uint16_t error = OpenRotationDatabaseForReading(StartDirectory); error != 0) {
    // The store has started by now, so a failed open must shut it down too.
    StoreExit();
    return StopAtOpen(error);
  }
  // Read once, so that the report's heading and the decisions share one moment.
  const platform::LocalDateTime moment = command.at ? *command.at : platform::CurrentClock().Now();
  RotationPlan plan = PlanRotation(RotationDatabase, RotationSetCount(), moment, EngineRandom);
  plan.node = NodeNumber;
  plan.startDirectory = StartDirectory;
  // The plan holds its own strings and lists, so it can be rendered after the database is closed.
  CloseFileblock(RotationDatabase);
  StoreExit();

  const std::string report = command.json ? PlanJson(plan) : PlanText(plan);
  // Written by length, so a percent sign or a zero byte in a name has no effect.
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace kaliven

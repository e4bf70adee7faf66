// One run of the rotation engine kaliven on one node: start-up checks,
// screen, configuration, phase 1 (the candidate list), phase 2 (the copy
// passes) and the end of the run.
//
// Exit codes: 0 normal end, 1 temporary file not created (or no write
// permission in the start directory), 10 KALIVEN.CFG missing, 15
// KALIVEN.DAT missing when phase 1 starts, 20 node number outside 1..250,
// 30 database not opened, store not started or a key not re-added, 65
// candidate list not created, 90 KALIVEN.DAT missing at start-up, 99 file
// sharing (region locks) not working. Every ending but 0 writes a line to
// the node's log where it can be written (headless also to standard error),
// and so does an end by SIGINT, SIGTERM or SIGHUP.
#pragma once

namespace kaliven {

// The end-of-run steps: purge, dispose of the list, restore the attribute,
// delete the temporary file, the ending log line.
void FinishRun();

// Runs the engine; returns the exit code of a normal end (0 or 15). Fatal
// conditions end the process from inside with their own codes.
int EngineRun();

}  // namespace kaliven

// Phase 1 of an engine run: building the candidate list.
//
// Every live rotation set (at most 100 of them, in the data file's slot
// order) offers the screen it is due to show; a set that is active, on one of
// its weekdays and inside its date and time window competes for its
// destination file, where the highest priority wins and, on equal priority,
// the set met first keeps it. A sequential set that wins a place has its
// advanced marker (CurrentScreen alone) written back at once, under the
// database lock.
#pragma once

#include <cstdint>
#include <string>

namespace kaliven {

// Set by phase 1, read by phase 2 and the end of the run.
extern std::string TempFileName;  // the node's temporary file, "" until created

// Deletes the node's temporary file if it exists (and forgets it for the
// cleanup at exit and on signals).
void RemoveTemporaryFile();
extern int32_t CandidateCount;

enum class BuildResult { Done, DatabaseMissing };

// Seeds the engine's random generator (from the clock, or from the test
// hook KALIVEN_TEST_RANDOM_SEED when set). Called once at start-up.
void SeedEngineRandom();
// The generator's next value in 0..n-1 (0 for n <= 0).
int EngineRandom(int n);

BuildResult BuildCandidateList();

}  // namespace kaliven

// The random generator of the process: seeded once from the clock at
// start-up (DetermineNodeNumber, the editor's start), then used for the
// random node number and the engine's random screen choice.
#pragma once

#include <cstdint>

namespace kaliven {

// Seeds the generator from platform::CurrentClock() (and the process id, so
// that nodes started in the same hundredth of a second differ), unless it
// has been seeded already in this run.
void SeedProcessRandom();
// An integer 0..n-1, each equally likely; 0 when n is 0 or less. Seeds first
// if nobody has.
int ProcessRandom(int n);

// Test hooks: a fixed seed, or back to "not seeded yet".
void SeedProcessRandomForTesting(uint32_t seed);
void ResetProcessRandomForTesting();

}  // namespace kaliven

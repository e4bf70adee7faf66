/*
 * Keeps one generator for the process behind a flag: the first draw seeds it if nothing has, and
 * later seeding calls do nothing. A fixed test seed sets the same flag, so the clock does not
 * replace it.
 */
#include "common/process_random.h"

#include <unistd.h>

#include <random>

#include "platform/clock.h"

namespace kaliven {

namespace {

std::mt19937 generator;
bool seeded = false;

}  // namespace

void SeedProcessRandom() {
  if (seeded) return;
  platform::Clock& clock = platform::CurrentClock();
  platform::LocalDateTime now = clock.Now();
  std::seed_seq seed{static_cast<uint32_t>(now.year),   static_cast<uint32_t>(now.month),
                     static_cast<uint32_t>(now.day),    static_cast<uint32_t>(now.hour),
                     static_cast<uint32_t>(now.minute), static_cast<uint32_t>(now.second),
                     static_cast<uint32_t>(now.hundredths), static_cast<uint32_t>(clock.MonotonicMs()),
                     static_cast<uint32_t>(getpid())};
  generator.seed(seed);
  seeded = true;
}

int ProcessRandom(int n) {
  // Without this, n = 0 would ask for the invalid range 0 to -1.
  if (n <= 0) return 0;
  SeedProcessRandom();
  return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

void SeedProcessRandomForTesting(uint32_t seed) {
  generator.seed(seed);
  seeded = true;
}

// The generator keeps its state; the next draw reseeds it.
void ResetProcessRandomForTesting() { seeded = false; }

}  // namespace kaliven

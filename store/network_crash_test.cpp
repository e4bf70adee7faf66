// Stations as separate processes: one killed at random moments inside its
// locked save-mode changes, and many changing the same fileblock at once.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "platform/child_process_testing.h"
#include "store/check.h"
#include "store/network_testing.h"
#include "store/sequences_testing.h"

namespace kaliven::test {
namespace {

using platform::testing::ChildProcess;

// Only the presence of the variable counts: set to an empty string or to 0 it still selects the
// 1000 trials instead of 60.
bool LongTests() { return std::getenv("KALIVEN_LONG_TESTS") != nullptr; }

// Text("S%02d%03d", 3, 14) gives S03014. A format with one number, such as T%d, ignores b, and
// snprintf cuts a result longer than 31 characters.
std::string Text(const char* format, int a, int b = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// ---------------------------------------------------------------------------
// The killed station

class KilledStationTest : public NetworkStoreTest {};

// A station runs scripts of the programs' sequences (the editor's add,
// update and delete, the engine's marker write) and is killed at a random
// moment; the next station finds every set as it was before the sequence
// that was running or as that sequence left it.
TEST_F(KilledStationTest, AKilledStationLeavesTheStateBeforeOrAfterItsChange) {
  const std::string base = Dos("SETS");
  // The state the files are expected to hold. It is carried from trial to trial, since the sets
  // are built once and each station works on what the killed one before it left.
  SetModel model = InitialSets(40);
  BuildSets(base, model);
  const int trials = LongTests() ? 1000 : 60;
  // The seed fixes the numbers drawn, not where a kill lands. Later scripts are built from the
  // surviving state, so two runs can still differ.
  std::mt19937 random(20261222);
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<Sequence> script;
    // models[i] is the state after i sequences: 13 entries for 12 sequences, with the starting
    // state at 0.
    std::vector<SetModel> models{model};
    for (int i = 0; i < 12; ++i) {
      script.push_back(RandomSequence(random, models.back()));
      models.push_back(Applied(models.back(), script.back()));
    }
    const int steps = static_cast<int>(script.size());
    // Killed once it has reported so many sequences, a moment later:
    // anywhere in the next one, mostly (its calls, or the commit at its
    // unlock).
    const int killAfter = static_cast<int>(random() % static_cast<uint32_t>(steps));
    // Below 0.4 ms. With killAfter 0 the kill can already hit the open.
    const long delayNs = static_cast<long>(random() % 400000);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The script is complete before the fork, so the parent's models describe exactly what the
    // child runs. The child leaves by _exit only, which keeps it out of the parent's test code and
    // exit handlers.
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      NodeId = 1;
      Fileblock* fb = nullptr;
      OpenFileblock(fb, base, false, false, true, true);
      if (!StoreOk) _exit(2);
      for (const Sequence& sequence : script) {
        if (const int failed = RunSequence(fb, sequence); failed != 0) {
          std::fprintf(stderr, "station 1: call %d failed: store error %u\n", failed, StoreError);
          _exit(10 + failed);
        }
        // Reported only after the sequence has returned. A kill between the two leaves one more
        // sequence done than reported, which the check below allows for.
        const char byte = 's';
        if (write(pipeEnds[1], &byte, 1) != 1) _exit(3);
      }
      _exit(0);
    }
    // While the parent kept its own write end open, its reads would never meet the end of the pipe
    // and would block once the child is dead.
    close(pipeEnds[1]);
    int reported = 0;
    char byte = 0;
    while (reported < killAfter && read(pipeEnds[0], &byte, 1) == 1) ++reported;
    const timespec delay{0, delayNs};
    nanosleep(&delay, nullptr);
    kill(child, SIGKILL);
    // Bytes written before the kill stay in the pipe. Reading on after the child's end counts the
    // sequences that finished during the delay.
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipeEnds[0], &byte, 1) == 1) ++reported;
    close(pipeEnds[0]);
    // Exit code 0 is accepted too: the child may finish its whole script before the signal
    // arrives.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the station failed on its own: " << WEXITSTATUS(status);

    Fileblock* fb = OpenAs(2, true, "SETS");
    ASSERT_NE(fb, nullptr);
    const std::string seen = SeenSets(fb);
    CloseFileblock(fb);
    const auto faults = CheckFileblock(base);
    ASSERT_TRUE(faults.empty()) << faults.front();
    // With 5 sequences reported the files must show models[5] or models[6], nothing in between.
    // The state found becomes the start of the next trial.
    if (seen == ExpectedSets(models[static_cast<size_t>(reported)])) {
      model = models[static_cast<size_t>(reported)];
    } else {
      // After all 12 reports no sequence was left to be interrupted, and models has no entry 13 to
      // compare with.
      ASSERT_LT(reported, steps) << seen;
      ASSERT_EQ(seen, ExpectedSets(models[static_cast<size_t>(reported) + 1])) << "after " << reported << " sequences";
      model = models[static_cast<size_t>(reported) + 1];
    }
  }
}

// ---------------------------------------------------------------------------
// Many stations at once

// Sleeps a fiftieth of what it is asked: stations wait their lock steps in
// the same order, only sooner.
class QuickClock : public platform::FakeClock {
 public:
  // 1 ms becomes 20000 ns, so 123 ms last 2.46 ms. The product must stay below a full second of
  // nanoseconds, which holds for requests under 50000 ms. FakeClock is still told the full time.
  void SleepMs(uint32_t milliseconds) override {
    const timespec pause{0, static_cast<long>(milliseconds) * 20000};
    nanosleep(&pause, nullptr);
    FakeClock::SleepMs(milliseconds);
  }
};

// Even changes add a record under a key of their own, odd ones raise one shared counter. A lost
// insertion shows as a missing key or record, a lost update as a counter that is too low.
TEST_F(KilledStationTest, SixteenStationsLoseNoChange) {
  constexpr int kStations = 16;
  constexpr int kChanges = 200;
  CreateNet();
  {
    Fileblock* fb = OpenAs(1, true);
    LockFileblock(fb);
    int32_t n = 0;
    const auto counter = MakeRecord(kLength, "0");
    AddRecord(fb, n, counter.data());
    AddKey(fb, 1, n, "COUNT");
    UnlockFileblock(fb);
    ASSERT_STORE_OK();
    CloseFileblock(fb);
  }
  const std::string base = Dos("NET");
  std::vector<std::unique_ptr<ChildProcess>> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.push_back(std::make_unique<ChildProcess>([base, s](ChildProcess::Channel& channel) {
      QuickClock quick;
      platform::SetClock(&quick);
      NodeId = static_cast<uint16_t>(s + 1);
      Fileblock* fb = nullptr;
      // Error class 2 means another station is in the way, so the open is repeated; any other
      // error ends the station.
      do {
        OpenFileblock(fb, base, false, false, true, true);
      } while (!StoreOk && StoreErrorClass() == 2);
      if (!StoreOk) return 2;
      if (channel.Receive() != 'G') return 3;
      for (int i = 0; i < kChanges; ++i) {
        int32_t n = 0;
        if (i % 2 == 0) {
          const std::string key = Text("S%02d%03d", s, i);
          do {
            FindKey(fb, 1, n, key);  // a read between the changes of the others
          } while (!StoreOk && StoreErrorClass() == 2);
          // The key is this station's own and not added yet, so not found (10200) is the one right
          // answer.
          if (StoreError != 10200) return 4;
          LockRetrying(fb);
          if (!StoreOk) return 5;
          const auto record = MakeRecord(NetworkStoreTest::kLength, key);
          AddRecord(fb, n, record.data());
          if (StoreOk) AddKey(fb, 1, n, key);
          if (StoreOk) AddKey(fb, 2, n, Text("T%d", s));
          if (!StoreOk) return 6;
        } else {
          // The lock comes before the read: two stations reading 7 without it would both write 8,
          // and one increment would be lost.
          LockRetrying(fb);
          if (!StoreOk) return 7;
          FindKey(fb, 1, n, "COUNT");
          if (!StoreOk) return 8;
          std::vector<uint8_t> record(NetworkStoreTest::kLength);
          GetRecord(fb, n, record.data());
          if (!StoreOk) return 9;
          const int count = std::atoi(reinterpret_cast<const char*>(record.data() + 4));
          const auto next = MakeRecord(NetworkStoreTest::kLength, std::to_string(count + 1));
          PutRecord(fb, n, next.data(), true);
          if (!StoreOk) return 10;
        }
        UnlockRetrying(fb);
        if (!StoreOk) return 11;
      }
      return 0;
    }));
  }
  for (auto& station : stations) station->Send('G');
  // A code from 2 to 11 names the step at which the station gave up.
  for (int s = 0; s < kStations; ++s) EXPECT_EQ(stations[static_cast<size_t>(s)]->Wait(), 0) << "station " << s;

  Fileblock* fb = OpenAs(99, true);
  int32_t n = 0;
  FindKey(fb, 1, n, "COUNT");
  ASSERT_STORE_OK();
  std::vector<uint8_t> counter(kLength);
  GetRecord(fb, n, counter.data());
  // 16 stations with 100 odd changes each: 1600. The records come to 1601, the counter's own
  // included.
  EXPECT_EQ(std::atoi(reinterpret_cast<const char*>(counter.data() + 4)), kStations * kChanges / 2);
  EXPECT_EQ(UsedRecords(fb), 1 + kStations * kChanges / 2);
  int missing = 0;
  for (int s = 0; s < kStations; ++s) {
    for (int i = 0; i < kChanges; i += 2) {
      FindKey(fb, 1, n, Text("S%02d%03d", s, i));
      if (!StoreOk) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  CloseFileblock(fb);
  const auto faults = CheckFileblock(base);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
}  // namespace kaliven::test

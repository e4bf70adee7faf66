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

namespace kaliven::test {
namespace {

using platform::testing::ChildProcess;

bool LongTests() { return std::getenv("KALIVEN_LONG_TESTS") != nullptr; }

std::string Text(const char* format, int a, int b = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// ---------------------------------------------------------------------------
// The killed station

// What a caller can see, kept by the test for every step of a script.
struct Entry {
  int version = 0;
  bool record = false;
  bool key1 = false;
  bool key2 = false;
};
using Model = std::map<int, Entry>;

std::string RecordText(int id, int version) { return Text("R%d.%d", id, version); }
std::string Key1(int id) { return Text("K%d", id); }
std::string Key2(int id) { return Text("D%d", id % 4); }

std::string ContentsOf(const Model& model) {
  std::vector<std::vector<std::string>> lists(3);
  for (const auto& [id, entry] : model) {
    const std::string text = RecordText(id, entry.version);
    if (entry.record) lists[0].push_back(text);
    if (entry.key1) lists[1].push_back(Key1(id) + "=" + text);
    if (entry.key2) lists[2].push_back(Key2(id) + "=" + text);
  }
  return ContentsText(lists);
}

// One locked change: a new record with its keys, a record removed with its
// keys, or a record rewritten.
struct Change {
  enum Kind { Add, Remove, Rewrite } kind;
  int id;
  int version;  // Rewrite: the new version
};

// Runs one locked change on a station; step() is told when it is unlocked
// (0 when all is well).
int RunChange(Fileblock* fb, const Change& change, const std::function<void()>& step) {
  LockRetrying(fb);
  if (!StoreOk) return 10;
  int32_t n = 0;
  if (change.kind != Change::Add) {
    FindKey(fb, 1, n, Key1(change.id));
    if (!StoreOk) return 11;
  }
  auto record = MakeRecord(NetworkStoreTest::kLength, RecordText(change.id, change.version));
  switch (change.kind) {
    case Change::Add:
      AddRecord(fb, n, record.data());
      if (!StoreOk) return 12;
      AddKey(fb, 1, n, Key1(change.id));
      if (!StoreOk) return 13;
      AddKey(fb, 2, n, Key2(change.id));
      if (!StoreOk) return 14;
      break;
    case Change::Remove:
      DeleteKey(fb, 2, n, Key2(change.id));
      if (!StoreOk) return 15;
      DeleteKey(fb, 1, n, Key1(change.id));
      if (!StoreOk) return 16;
      DeleteRecord(fb, n);
      if (!StoreOk) return 17;
      break;
    case Change::Rewrite:
      PutRecord(fb, n, record.data(), true);
      if (!StoreOk) return 18;
      break;
  }
  UnlockRetrying(fb);
  if (!StoreOk) return 19;
  step();
  return 0;
}

// A script of changes from the model, and the contents after each step.
struct Script {
  std::vector<Change> changes;
  std::vector<std::string> states;  // states[i]: after i steps
  std::vector<Model> models;
};

Script MakeScript(const Model& start, std::mt19937& random, int& nextId, int count) {
  Script script;
  Model model = start;
  auto record = [&] {
    script.states.push_back(ContentsOf(model));
    script.models.push_back(model);
  };
  record();
  // A locked change is whole or not there at all: the states lie between
  // changes only.
  for (int i = 0; i < count; ++i) {
    const int what = static_cast<int>(random() % 10);
    if (model.empty() || (what < 5 && model.size() < 60)) {
      const int id = nextId++;
      script.changes.push_back({Change::Add, id, 0});
      model[id] = Entry{0, true, true, true};
      record();
      continue;
    }
    auto it = model.begin();
    std::advance(it, static_cast<long>(random() % model.size()));
    if (what < 7) {
      script.changes.push_back({Change::Remove, it->first, it->second.version});
      model.erase(it);
    } else {
      script.changes.push_back({Change::Rewrite, it->first, it->second.version + 1});
      ++it->second.version;
    }
    record();
  }
  return script;
}

class KilledStationTest : public NetworkStoreTest {};

TEST_F(KilledStationTest, AKilledStationLeavesTheStateBeforeOrAfterItsChange) {
  CreateNet();
  const int trials = LongTests() ? 1000 : 60;
  std::mt19937 random(20261222);
  Model model;
  int nextId = 1;
  const std::string base = Dos("NET");
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Script script = MakeScript(model, random, nextId, 12);
    const int steps = static_cast<int>(script.states.size()) - 1;
    // Killed once it has reported so many changes, a moment later: anywhere
    // in the next one, mostly (its calls, or the commit at its unlock).
    const int killAfter = static_cast<int>(random() % static_cast<uint32_t>(steps));
    const long delayNs = static_cast<long>(random() % 150000);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      NodeId = 1;
      Fileblock* fb = nullptr;
      OpenFileblock(fb, base, false, false, true, true);
      if (!StoreOk) _exit(2);
      auto step = [&] {
        const char byte = 's';
        if (write(pipeEnds[1], &byte, 1) != 1) _exit(3);
      };
      for (const Change& change : script.changes) {
        if (const int error = RunChange(fb, change, step); error != 0) {
          std::fprintf(stderr, "station 1: failure %d: store error %u\n", error, StoreError);
          _exit(error);
        }
      }
      _exit(0);
    }
    close(pipeEnds[1]);
    int reported = 0;
    char byte = 0;
    while (reported < killAfter && read(pipeEnds[0], &byte, 1) == 1) ++reported;
    const timespec delay{0, delayNs};
    nanosleep(&delay, nullptr);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipeEnds[0], &byte, 1) == 1) ++reported;
    close(pipeEnds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the station failed on its own: " << WEXITSTATUS(status);

    Fileblock* fb = OpenAs(2, true);
    ASSERT_NE(fb, nullptr);
    const std::string seen = VisibleContents(fb, kLength, 2);
    CloseFileblock(fb);
    const auto faults = CheckFileblock(base);
    ASSERT_TRUE(faults.empty()) << faults.front();
    if (seen == script.states[static_cast<size_t>(reported)]) {
      model = script.models[static_cast<size_t>(reported)];
    } else {
      ASSERT_LT(reported, steps) << seen << "\n" << script.states.back();
      ASSERT_EQ(seen, script.states[static_cast<size_t>(reported) + 1]) << "after " << reported << " steps";
      model = script.models[static_cast<size_t>(reported) + 1];
    }
  }
}

// ---------------------------------------------------------------------------
// Many stations at once

// Sleeps a fiftieth of what it is asked: stations wait their lock steps in
// the same order, only sooner.
class QuickClock : public platform::FakeClock {
 public:
  void SleepMs(uint32_t milliseconds) override {
    const timespec pause{0, static_cast<long>(milliseconds) * 20000};
    nanosleep(&pause, nullptr);
    FakeClock::SleepMs(milliseconds);
  }
};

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
          if (StoreError != 10200) return 4;
          LockRetrying(fb);
          if (!StoreOk) return 5;
          const auto record = MakeRecord(NetworkStoreTest::kLength, key);
          AddRecord(fb, n, record.data());
          if (StoreOk) AddKey(fb, 1, n, key);
          if (StoreOk) AddKey(fb, 2, n, Text("T%d", s));
          if (!StoreOk) return 6;
        } else {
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
  for (int s = 0; s < kStations; ++s) EXPECT_EQ(stations[static_cast<size_t>(s)]->Wait(), 0) << "station " << s;

  Fileblock* fb = OpenAs(99, true);
  int32_t n = 0;
  FindKey(fb, 1, n, "COUNT");
  ASSERT_STORE_OK();
  std::vector<uint8_t> counter(kLength);
  GetRecord(fb, n, counter.data());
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
